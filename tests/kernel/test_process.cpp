// The executable's path, the private temporary folder, the error mode and the clocks.
#include <windows.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "linux_only.h"

#include "kernel_helpers.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

// Asks the system for the path by a route other than GetModuleFileNameA, so the tests compare two
// separate answers. A failed or cut-off lookup leaves n at zero and gives an empty string, which
// the callers assert against first.
std::string host_executable() {
#ifdef _WIN32
    // The wide name, in the ANSI code page.
    WCHAR wide[4096];
    DWORD length = GetModuleFileNameW(nullptr, wide, 4096);
    char buffer[4096 * 2];
    // A length of 4096 means the name filled the array and was cut, so it counts as a failure too.
    int n = length > 0 && length < 4096 ? WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length),
                                                              buffer, sizeof buffer, nullptr, nullptr)
                                        : 0;
#else
    char buffer[4096];
    // readlink adds no terminator, so the string must be built from the returned count.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
#endif
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST(module_file_name, is_the_running_executable) {
    std::string expected = host_executable();
    ASSERT_FALSE(expected.empty());
    char buffer[MAX_PATH + 1];
    std::memset(buffer, '#', sizeof buffer);
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A name of MAX_PATH - 1 characters still fits with its terminator. From MAX_PATH characters
    // up it is cut, and the call returns the size it was given.
    if (expected.size() < MAX_PATH) {
        // Build folders have ASCII names, the same in both code pages.
        ASSERT_EQ(n, expected.size());
        EXPECT_EQ(std::string(buffer), expected);
    } else {
        EXPECT_EQ(n, static_cast<DWORD>(MAX_PATH));
    }
}

TEST(module_file_name, truncates_with_a_terminator_when_too_small) {
    ORVIK_LINUX_ONLY("Wine cuts the name without a terminator, as the platform did before Vista");
    std::string expected = host_executable();
    ASSERT_GT(expected.size(), 5u);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Size 5 holds four characters and the terminator, yet the return value is 5, the size and not
    // the length.
    EXPECT_EQ(std::string(buffer), expected.substr(0, 4));
    // The first byte past the stated size must keep its filler.
    EXPECT_EQ(buffer[5], '#');

    // Exactly one byte short of the terminator.
    std::string exact(expected.size() + 4, '#');
    // Here the size equals the name's length, so the last character gives way to the terminator.
    // The return value is the same number a complete copy would give, so the text has to be
    // checked as well.
    EXPECT_EQ(GetModuleFileNameA(nullptr, &exact[0], static_cast<DWORD>(expected.size())), expected.size());
    EXPECT_EQ(std::string(exact.c_str()), expected.substr(0, expected.size() - 1));

    // Size zero must write nothing: the buffer still starts with the character left by the
    // five-byte call.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 0), 0u);
    EXPECT_EQ(buffer[0], expected[0]);
}

// ---- The temporary folder ---------------------------------------------------------

#ifndef _WIN32  // Linux only: the private per-user folder under TMPDIR (mode 0700, no links) is our
                // layer's answer on a shared /tmp; the system gives the user's own folder from TMP

class temp_path : public ::testing::Test {
protected:
    temp_dir m_root;
    // Has no trailing slash, because lstat and symlink must act on the entry itself. Tests add the
    // slash that GetTempPathA returns.
    std::string own_folder() const { return m_root.path() + "/orvik-" + std::to_string(geteuid()); }
};

TEST_F(temp_path, private_folder_is_made_and_reused) {
    env_override tmp("TMPDIR", m_root.path().c_str());
    char buffer[MAX_PATH + 1];
    const std::string expected = own_folder() + "/";
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    struct stat st;
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
    ASSERT_EQ(lstat(own_folder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The second call finds the folder and gives the same answer.
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), n);
    EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(temp_path, buffer_too_small_gives_the_needed_size) {
    // The two extra slashes must not show up in the result, which has a single one before the
    // folder name.
    env_override tmp("TMPDIR", (m_root.path() + "//").c_str());
    const std::string expected = own_folder() + "/";
    char buffer[MAX_PATH];
    std::memset(buffer, '#', sizeof buffer);
    // Success returns the length without the terminator, a short buffer the size with it. For a
    // 30-character path, size 30 returns 31 and leaves the buffer alone, while size 31 returns 30.
    EXPECT_EQ(GetTempPathA(static_cast<DWORD>(expected.size()), buffer), expected.size() + 1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(GetTempPathA(0, nullptr), expected.size() + 1);
    EXPECT_EQ(GetTempPathA(static_cast<DWORD>(expected.size() + 1), buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(temp_path, name_comes_back_in_the_ansi_code_page) {
    std::string host_base = m_root.path() + "/" + u8"一時";
    ASSERT_EQ(mkdir(host_base.c_str(), 0700), 0);
    env_override tmp("TMPDIR", host_base.c_str());
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    // The plain literal has the compiler's execution character set, unlike the u8 one used to make
    // the folder. The length compared below is therefore in bytes, not characters.
    const std::string expected = m_root.path() + "/一時/orvik-" + std::to_string(geteuid()) + "/";
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(temp_path, refuses_a_planted_link) {
    std::string elsewhere = m_root.file("elsewhere");
    // The target is a 0700 folder of the same user, so the link itself is the only ground for
    // refusal.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), own_folder().c_str()), 0);
    env_override tmp("TMPDIR", m_root.path().c_str());
    char buffer[MAX_PATH + 1];
    SetLastError(0);
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(temp_path, refuses_a_folder_open_to_others_or_a_plain_file) {
    env_override tmp("TMPDIR", m_root.path().c_str());
    char buffer[MAX_PATH + 1];
    ASSERT_EQ(mkdir(own_folder().c_str(), 0700), 0);
    // The mode is set with chmod because the umask could strip bits from the one passed to mkdir.
    ASSERT_EQ(chmod(own_folder().c_str(), 0755), 0);
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
    ASSERT_EQ(chmod(own_folder().c_str(), 0770), 0);
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
    // The folder has to go first, since the plain file takes the same name.
    ASSERT_EQ(rmdir(own_folder().c_str()), 0);
    write_file(own_folder(), "");
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
}

TEST_F(temp_path, refuses_a_folder_of_another_user) {
    // The folder that user 65534 would use, made by someone else.
    if (!running_as_root())
        GTEST_SKIP() << "needs a folder owned by another user";
    // The other user must be able to reach the folder through the root, or the refusal could come
    // from the path and not from the owner.
    make_world_accessible(m_root.path());
    std::string theirs = m_root.path() + "/orvik-" + std::to_string(unprivileged_id);
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    const std::string root = m_root.path();
    int result = run_unprivileged([&] {
        setenv("TMPDIR", root.c_str(), 1);
        char buffer[MAX_PATH + 1];
        // 100 marks a call that succeeded, which keeps it apart from the expected error code.
        if (GetTempPathA(sizeof buffer, buffer) != 0)
            return 100;
        return static_cast<int>(GetLastError());
    });
    EXPECT_EQ(result, static_cast<int>(ERROR_ACCESS_DENIED));
}
#endif

// ---- Error mode and clocks ----------------------------------------------------------

TEST(error_mode, returns_the_previous_mode) {
    // Each call returns the mode set by the one before, so the last call both checks the second
    // mode and puts the original back.
    UINT original = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), static_cast<UINT>(SEM_FAILCRITICALERRORS));
    EXPECT_EQ(SetErrorMode(original), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
}

// timegm reads the fields as UTC whatever TZ says, so a local time comes out shifted by its zone
// offset. Years count from 1900 and months from zero: March 2024 becomes 124 and 2. Milliseconds
// are dropped, which matches the whole seconds of precise_now.
time_t seconds_of(const SYSTEMTIME& t) {
    struct tm parts {};
    parts.tm_year = t.wYear - 1900;
    parts.tm_mon = t.wMonth - 1;
    parts.tm_mday = t.wDay;
    parts.tm_hour = t.wHour;
    parts.tm_min = t.wMinute;
    parts.tm_sec = t.wSecond;
    return timegm(&parts);
}

// The precise clock's second. time() reads a coarse clock that can still be
// in the previous second when the precise one has passed it.
time_t precise_now() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(clocks, system_and_local_time) {
    // POSIX zone offsets count westward, so JST-9 is nine hours ahead of UTC, with no daylight
    // saving.
    env_override tz("TZ", "JST-9");
    // Both readings must fall between before and after, so the test holds even when a second ticks
    // over midway.
    time_t before = precise_now();
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    time_t after = precise_now();

    EXPECT_GE(seconds_of(utc), before);
    EXPECT_LE(seconds_of(utc), after);
#ifndef _WIN32  // our local time follows TZ; the system's follows its own zone setting
    EXPECT_GE(seconds_of(local), before + 9 * 3600);
    EXPECT_LE(seconds_of(local), after + 9 * 3600);
#endif
    EXPECT_LT(utc.wMilliseconds, 1000);
    struct tm parts;
    // The weekday is worked out again from the date. Both structures count it from Sunday as zero.
    time_t s = seconds_of(utc);
    gmtime_r(&s, &parts);
    EXPECT_EQ(utc.wDayOfWeek, parts.tm_wday);
#ifndef _WIN32  // our layer ignores a null destination; the system's needs one
    // Nothing to compare here: the test passes if the call returns.
    GetLocalTime(nullptr);
#endif
}

}  // namespace
