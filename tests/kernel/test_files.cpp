// Files, attributes and handles as the library sees them through the ANSI calls.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <string>

#include <gtest/gtest.h>

#include "linux_only.h"

#include "kernel_helpers.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

// Leaves out "." and ".." and returns a set, so the order in which the folder is read does not
// matter to a comparison. A folder that cannot be opened gives an empty set, just like an empty
// folder.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        }
        closedir(d);
    }
    return names;
}

#ifndef _WIN32
// lstat looks at the entry itself and does not follow it. A missing entry gives false as well.
bool is_symlink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
#endif

// Because lstat does not follow links, a link whose target is missing still counts as an existing
// entry. The link tests depend on this.
bool entry_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Shares reading and writing, so that several handles to one file can be open within a test. A
// failure comes back as INVALID_HANDLE_VALUE with the code still readable through GetLastError,
// and a valid handle belongs to the caller.
HANDLE open_for(const std::string& path, DWORD access, DWORD disposition,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, flags,
                       nullptr);
}

#ifndef _WIN32
// Binding is what creates the entry in the file system, and closing the descriptor does not remove
// it. The entry is therefore still there when the attributes are asked for.
void make_socket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket address holds only a short path. The strict comparison leaves room for the
    // terminating zero that the copy below includes.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}
#endif

// ---- Attribute words -------------------------------------------------------

struct attribute_case {
    // Becomes the last part of the test's name, so it may contain only letters, digits and
    // underscores and must be unique within its suite.
    const char* name;
    // Fills the fresh folder before the probe. It may do nothing, as for the missing entry.
    std::function<void(const temp_dir&)> make;
    const char* probe;  // relative to the folder
    // Compared as a whole word, so an extra bit fails the case as much as a missing one.
    // INVALID_FILE_ATTRIBUTES is the expected value for a failed lookup.
    DWORD expected;
};

class attributes : public ::testing::TestWithParam<attribute_case> {};

// Each case gets a folder of its own, so entries made for one cannot influence another.
TEST_P(attributes, word_from_host_type) {
    temp_dir dir;
    GetParam().make(dir);
    std::string probe = dir.file(GetParam().probe);
    EXPECT_EQ(GetFileAttributesA(probe.c_str()), GetParam().expected) << probe;
}

// These cases hold on both platforms. The lambda at the end gives the tests readable names, such
// as kernel/attributes.word_from_host_type/directory, in place of index numbers.
INSTANTIATE_TEST_SUITE_P(
    kernel, attributes,
    ::testing::Values(attribute_case{"directory",
                                     [](const temp_dir& d) { mkdir(d.file("sub").c_str(), 0755); }, "sub",
                                     FILE_ATTRIBUTE_DIRECTORY},
                      attribute_case{"directory_with_separator",
                                     [](const temp_dir& d) { mkdir(d.file("sub").c_str(), 0755); }, "sub\\",
                                     FILE_ATTRIBUTE_DIRECTORY},
                      attribute_case{"plain_file",
                                     [](const temp_dir& d) { write_file(d.file("a.txt"), "x"); }, "a.txt",
                                     FILE_ATTRIBUTE_ARCHIVE},
                      attribute_case{"backslash_path",
                                     [](const temp_dir& d) {
                                         // The folder has to exist before the file in it. The file
                                         // is made with a slash and looked up with a backslash, so
                                         // the lookup has to treat both as separators.
                                         mkdir(d.file("sub").c_str(), 0755);
                                         write_file(d.file("sub/a.txt"), "x");
                                     },
                                     "sub\\a.txt", FILE_ATTRIBUTE_ARCHIVE},
                      attribute_case{"missing", [](const temp_dir&) {}, "none", INVALID_FILE_ATTRIBUTES}),
    [](const ::testing::TestParamInfo<attribute_case>& info) { return std::string(info.param.name); });

#ifndef _WIN32  // Linux only: the words our layer gives for dot names, FIFOs, sockets and links
// A second suite on the same fixture needs a prefix of its own. The cases fix that a leading dot
// hides a file but not a folder, that FIFOs and sockets are system entries, and that a link shows
// the word of its target.
INSTANTIATE_TEST_SUITE_P(
    posix, attributes,
    ::testing::Values(attribute_case{"dot_directory",
                                     [](const temp_dir& d) { mkdir(d.file(".cfg").c_str(), 0755); }, ".cfg",
                                     FILE_ATTRIBUTE_DIRECTORY},
                      attribute_case{"dot_file",
                                     [](const temp_dir& d) { write_file(d.file(".hidden"), "x"); }, ".hidden",
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
                      attribute_case{"fifo", [](const temp_dir& d) { mkfifo(d.file("pipe").c_str(), 0644); },
                                     "pipe", FILE_ATTRIBUTE_SYSTEM},
                      attribute_case{"socket", [](const temp_dir& d) { make_socket(d.file("sock")); }, "sock",
                                     FILE_ATTRIBUTE_SYSTEM},
                      attribute_case{"link_to_file",
                                     [](const temp_dir& d) {
                                         write_file(d.file("a.txt"), "x");
                                         // The relative target is resolved from the folder that
                                         // holds the link, so it does not depend on the working
                                         // directory.
                                         symlink("a.txt", d.file("link").c_str());
                                     },
                                     "link", FILE_ATTRIBUTE_ARCHIVE}),
    [](const ::testing::TestParamInfo<attribute_case>& info) { return std::string(info.param.name); });
#endif

TEST(attributes_unprivileged, read_only_file) {
    temp_dir dir;
    // The check below may run as another user, who has to be able to reach the file through this
    // folder.
    make_world_accessible(dir.path());
    std::string path = dir.file("ro.txt");
    write_file(path, "x");
    chmod(path.c_str(), 0444);
    // The mask keeps the low seven bits, enough for the expected 0x20 | 0x01 = 0x21. A failed
    // lookup, whose word has all bits set, would show up as 0x7F. Root may write whatever the mode
    // says, hence the unprivileged run.
    int seen = run_unprivileged([&] { return static_cast<int>(GetFileAttributesA(path.c_str()) & 0x7F); });
    EXPECT_EQ(seen, static_cast<int>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
}

// ---- Error codes ------------------------------------------------------------

struct open_error_case {
    const char* name;
    std::function<void(const temp_dir&)> make;
    // Relative to the case's folder and written with either separator. It has to match the names
    // that `make` creates.
    const char* path;
    DWORD access;
    DWORD disposition;
    // Passed on as it is, so 0 here replaces the default attribute of open_for.
    DWORD flags;
    DWORD expected;
};

class open_errors : public ::testing::TestWithParam<open_error_case> {};

TEST_P(open_errors, code_after_refusal) {
    temp_dir dir;
    GetParam().make(dir);
    std::string path = dir.file(GetParam().path);
    // Clears whatever the preparation left behind, so the expected code can only come from the
    // open itself.
    SetLastError(0);
    HANDLE h = open_for(path, GetParam().access, GetParam().disposition, GetParam().flags);
    // Closes the handle if an open succeeds against expectation. It is built before the code is
    // read, so taking over a handle must not change the thread's error code.
    scoped_handle guard(h);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), GetParam().expected);
}

// Shared by the case tables below. The names "f" and "sub" made here are the ones that the cases
// use as paths.
auto nothing = [](const temp_dir&) {};
auto one_file = [](const temp_dir& d) { write_file(d.file("f"), "data"); };
auto one_folder = [](const temp_dir& d) { mkdir(d.file("sub").c_str(), 0755); };

// A missing last part gives ERROR_FILE_NOT_FOUND, but a missing part before it gives
// ERROR_PATH_NOT_FOUND, and a plain file used as a folder counts as the latter. The folder case
// asks for no access at all, so the missing backup flag is the reason for its refusal. Disposition
// 9 lies outside the defined values, which run from 1 to 5.
INSTANTIATE_TEST_SUITE_P(
    kernel, open_errors,
    ::testing::Values(open_error_case{"missing_file", nothing, "none.bmp", GENERIC_READ, OPEN_EXISTING, 0,
                                      ERROR_FILE_NOT_FOUND},
                      open_error_case{"missing_folder", nothing, "nodir/none.bmp", GENERIC_READ,
                                      OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
                      open_error_case{"missing_folder_backslash", nothing, "nodir\\none.bmp", GENERIC_READ,
                                      OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
                      open_error_case{"create_in_missing_folder", nothing, "nodir/new", GENERIC_WRITE,
                                      CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
                      open_error_case{"file_used_as_folder", one_file, "f/x", GENERIC_READ, OPEN_EXISTING, 0,
                                      ERROR_PATH_NOT_FOUND},
                      open_error_case{"create_new_existing", one_file, "f", GENERIC_WRITE, CREATE_NEW, 0,
                                      ERROR_FILE_EXISTS},
                      open_error_case{"truncate_missing", nothing, "none", GENERIC_WRITE, TRUNCATE_EXISTING,
                                      0, ERROR_FILE_NOT_FOUND},
                      open_error_case{"folder_without_backup_semantics", one_folder, "sub", 0, OPEN_EXISTING,
                                      0, ERROR_ACCESS_DENIED},
                      open_error_case{"unknown_disposition", one_file, "f", GENERIC_READ, 9, 0,
                                      ERROR_INVALID_PARAMETER}),
    [](const ::testing::TestParamInfo<open_error_case>& info) { return std::string(info.param.name); });

#ifndef _WIN32  // Linux only: Wine truncates without write access; the system opens a folder for writing
// Truncating needs write access, and asking for it without that is a bad argument rather than a
// denied one. The folder case does pass the backup flag, so it is the write access that is turned
// down.
INSTANTIATE_TEST_SUITE_P(
    posix, open_errors,
    ::testing::Values(open_error_case{"truncate_without_write", one_file, "f", GENERIC_READ,
                                      TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
                      open_error_case{"folder_for_writing", one_folder, "sub", GENERIC_WRITE, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED}),
    [](const ::testing::TestParamInfo<open_error_case>& info) { return std::string(info.param.name); });
#endif

TEST(open_errors_other, empty_null_and_malformed_paths) {
    SetLastError(0);
    // An empty path counts as a missing path, not as a missing file.
    EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    ORVIK_LINUX_ONLY("the codes for a null path and an unconvertible name are our layer's own");
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A lead byte with nothing after it is no character of the code page.
    EXPECT_EQ(CreateFileA("bad\x81", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // Differs from the code for a null path, so callers can tell a name that cannot be converted
    // from an argument that is absent.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Attribute lookups make the same distinction as opens. The two expected codes differ, so the
// second check cannot pass on a code left over from the first.
TEST(open_errors_other, missing_entry_and_missing_folder_for_attributes) {
    temp_dir dir;
    EXPECT_EQ(GetFileAttributesA(dir.file("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(dir.file("nodir/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

#ifndef _WIN32  // Linux only: a file the owner cannot read needs modes
TEST(open_errors_other, file_without_permission) {
    temp_dir dir;
    make_world_accessible(dir.path());
    std::string path = dir.file("secret");
    write_file(path, "data");
    // The owner may write but not read. Root would be able to read it all the same, so the open
    // has to run unprivileged.
    chmod(path.c_str(), 0200);
    int code = run_unprivileged([&] {
        HANDLE h = open_for(path, GENERIC_READ, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            // Marks an open that succeeded. It differs from the expected code, so the comparison
            // after the run fails.
            return 100;
        }
        // Has to be read here, in the same run as the failed open, because the code belongs to the
        // thread that made the call.
        return static_cast<int>(GetLastError());
    });
    EXPECT_EQ(code, static_cast<int>(ERROR_ACCESS_DENIED));
}
#endif

// ---- Opening, reading and writing -----------------------------------------------

TEST(handles, dispositions_and_their_codes) {
    // One file passes through the dispositions in turn, and each step relies on the contents the
    // previous one left. The inner blocks close each handle before the file is read back.
    temp_dir dir;
    std::string path = dir.file("f");

    // Must fail without creating anything, or CREATE_NEW in the next step would find the file and
    // fail.
    HANDLE h = open_for(path, GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);

    {
        scoped_handle created(open_for(path, GENERIC_WRITE, CREATE_NEW));
        ASSERT_TRUE(created.valid());
        // A successful creation resets the code. Otherwise the one from the failed open above
        // would still be visible here.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(created.get(), "hello", 5, &written, nullptr));
        EXPECT_EQ(written, 5u);
    }
    EXPECT_EQ(read_file(path), "hello");

    {
        scoped_handle opened(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
        ASSERT_TRUE(opened.valid());
        // The handle is valid although the code is not zero. With OPEN_ALWAYS and CREATE_ALWAYS
        // this code only tells that the file was there before, so success has to be judged by the
        // handle.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    // Opening an existing file with OPEN_ALWAYS keeps its contents, even with write access.
    EXPECT_EQ(read_file(path), "hello");

    {
        scoped_handle truncated(open_for(path, GENERIC_WRITE, TRUNCATE_EXISTING));
        ASSERT_TRUE(truncated.valid());
    }
    EXPECT_EQ(read_file(path), "");

    // Longer than the "new" written next, so a tail of old bytes would show if CREATE_ALWAYS did
    // not empty the file.
    write_file(path, "old contents");
    {
        scoped_handle replaced(open_for(path, GENERIC_WRITE, CREATE_ALWAYS));
        ASSERT_TRUE(replaced.valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(replaced.get(), "new", 3, &written, nullptr));
    }
    EXPECT_EQ(read_file(path), "new");

    std::string fresh = dir.file("g");
    {
        // OPEN_ALWAYS creates a missing file even when only read access is asked for, and the code
        // goes back to ERROR_SUCCESS.
        scoped_handle created(open_for(fresh, GENERIC_READ, OPEN_ALWAYS));
        ASSERT_TRUE(created.valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    }
    EXPECT_TRUE(entry_exists(fresh));
}

TEST(handles, never_look_like_failure_and_close_once) {
    temp_dir dir;
    write_file(dir.file("f"), "x");
    HANDLE a = open_for(dir.file("f"), GENERIC_READ, OPEN_EXISTING);
    HANDLE b = open_for(dir.file("f"), GENERIC_READ, OPEN_EXISTING);
    // Failure is reported as null by some calls and as INVALID_HANDLE_VALUE by others, so a real
    // handle must equal neither.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // Two opens of one file give two independent handles. Closing the first must leave the second
    // valid, as the later CloseHandle(b) confirms.
    EXPECT_NE(a, b);
    EXPECT_TRUE(CloseHandle(a));
    // A second close has to be recognised as an error and must not touch any other open handle.
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ORVIK_LINUX_ONLY("the system reuses a closed handle's value, and takes -1 for the process itself");
    // A closed handle stays dead even after others are opened.
    HANDLE c = open_for(dir.file("f"), GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(c, a);
    char byte;
    // Starts at a value that a one-byte read cannot give, so the check below shows that a refused
    // read sets the count to zero.
    DWORD got = 7;
    EXPECT_FALSE(ReadFile(a, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(CloseHandle(c));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(handles, read_to_the_end_and_refuse_the_wrong_direction) {
    temp_dir dir;
    std::string path = dir.file("f");
    // Multiplying by 7 and keeping one byte runs through all 256 values before repeating, because
    // 7 is odd. The data therefore holds zero bytes and line breaks, which would reveal any text
    // handling.
    std::string contents(200000, '\0');
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7);
    write_file(path, contents);

    scoped_handle reader(open_for(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(reader.valid());
    // Asks for ten bytes more than the file holds. A single call has to deliver the whole file and
    // report the true count instead of failing.
    std::string got(contents.size() + 10, '\0');
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(reader.get(), &got[0], static_cast<DWORD>(got.size()), &count, nullptr));
    ASSERT_EQ(count, contents.size());
    got.resize(count);
    EXPECT_EQ(got, contents);
    // At the end: success with nothing read.
    char byte;
    ASSERT_TRUE(ReadFile(reader.get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(count, 0u);

    // Starts at 5 to show that the refused write stores a zero here.
    DWORD written = 5;
    EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(written, 0u);

    // The file is empty, but the read must fail for lack of access and not succeed with zero bytes
    // as at the end of a file.
    scoped_handle writer(open_for(dir.file("w"), GENERIC_WRITE, CREATE_ALWAYS));
    ASSERT_TRUE(writer.valid());
    EXPECT_FALSE(ReadFile(writer.get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // With access 0 the handle serves only for queries such as size and times. It opens, yet
    // allows no reading.
    scoped_handle attributes_only(open_for(path, 0, OPEN_EXISTING));
    ASSERT_TRUE(attributes_only.valid());
    EXPECT_FALSE(ReadFile(attributes_only.get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// ---- Appending and byte-range locks --------------------------------------

struct write_position_case {
    const char* name;
    // The right to append decides where data goes only when the right to write data is absent.
    // GENERIC_WRITE contains both.
    DWORD access;
    const char* after;  // "hello" once "!" is written through a fresh handle
};

class write_position : public ::testing::TestWithParam<write_position_case> {};

TEST_P(write_position, append_right_alone_writes_at_the_end) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, "hello");
    {
        // A fresh handle starts at offset 0, so an ordinary write replaces the 'h' and an
        // appending one adds a sixth character.
        scoped_handle h(open_for(path, GetParam().access, OPEN_EXISTING));
        ASSERT_TRUE(h.valid());
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h.get(), "!", 1, &written, nullptr));
        EXPECT_EQ(written, 1u);
    }
    EXPECT_EQ(read_file(path), GetParam().after);
}

// The two results for "hello" are "!ello" and "hello!". The second case names both rights one by
// one and must behave like GENERIC_WRITE, while read access in the last case does not cancel
// appending.
INSTANTIATE_TEST_SUITE_P(
    handles, write_position,
    ::testing::Values(write_position_case{"generic_write", GENERIC_WRITE, "!ello"},
                      write_position_case{"write_and_append_data", FILE_WRITE_DATA | FILE_APPEND_DATA,
                                          "!ello"},
                      write_position_case{"append_data", FILE_APPEND_DATA, "hello!"},
                      write_position_case{"read_and_append_data", GENERIC_READ | FILE_APPEND_DATA, "hello!"}),
    [](const ::testing::TestParamInfo<write_position_case>& info) { return std::string(info.param.name); });

TEST(handles, appending_follows_a_file_another_handle_emptied) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, "0123456789");
    scoped_handle appender(open_for(path, GENERIC_READ | FILE_APPEND_DATA, OPEN_EXISTING));
    ASSERT_TRUE(appender.valid());
    DWORD written = 0;
    // Makes the file 11 bytes long. A position remembered from this write would put the next byte
    // at offset 11.
    ASSERT_TRUE(WriteFile(appender.get(), "a", 1, &written, nullptr));
    {
        // Possible while the appender is still open because open_for shares write access.
        scoped_handle emptier(open_for(path, GENERIC_WRITE, TRUNCATE_EXISTING));
        ASSERT_TRUE(emptier.valid());
    }
    // At the new end, not at the old offset with a hole of zero bytes before it.
    ASSERT_TRUE(WriteFile(appender.get(), "b", 1, &written, nullptr));
    EXPECT_EQ(read_file(path), "b");
}

// One byte far beyond the file's end, where no read or write ever reaches.
OVERLAPPED at(DWORD offset) {
    OVERLAPPED o;
    // Clears the whole structure, the event handle included, since these calls use no event.
    std::memset(&o, 0, sizeof o);
    o.Offset = offset;
    // The high half adds 2^32, so at(100) means byte 4294967396. Lock ranges may lie beyond the
    // end of the file, and here the file is empty.
    o.OffsetHigh = 1;
    return o;
}

TEST(locks, handles_exclude_each_other_and_unlock_names_the_range) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, "");
    scoped_handle a(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    scoped_handle b(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(b.valid());
    // Without the exclusive flag a lock is shared. Failing immediately matters because one thread
    // holds both handles, and a request that waited would never see the other lock released.
    const DWORD now = LOCKFILE_FAIL_IMMEDIATELY;
    const DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;

    OVERLAPPED o = at(100);
    // Takes one byte: the arguments after the flags are the reserved zero and then the low and
    // high halves of the length.
    ASSERT_TRUE(LockFileEx(a.get(), exclusive, 0, 1, 0, &o));
    // Another handle of the same process is refused, whatever the kind.
    EXPECT_FALSE(LockFileEx(b.get(), exclusive, 0, 1, 0, &o));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFileEx(b.get(), now, 0, 1, 0, &o));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    // A range beside it is free.
    OVERLAPPED next = at(101);
    EXPECT_TRUE(LockFileEx(b.get(), exclusive, 0, 1, 0, &next));

    // Shared locks overlap each other, not an exclusive one.
    OVERLAPPED s1 = at(300);
    OVERLAPPED s2 = at(305);
    // Covers bytes 300 to 309, and the next lock covers 305 to 314, so they share 305 to 309.
    EXPECT_TRUE(LockFileEx(a.get(), now, 0, 10, 0, &s1));
    EXPECT_TRUE(LockFileEx(b.get(), now, 0, 10, 0, &s2));
    // Byte 308 lies in both shared ranges, so an exclusive request for it has to fail.
    OVERLAPPED inside = at(308);
    EXPECT_FALSE(LockFileEx(b.get(), exclusive, 0, 1, 0, &inside));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));

    // An unlock names a locked range exactly.
    auto not_locked = [] {
        // Reads the code of the latest failure, so the lambda has to be called directly after the
        // unlock it judges.
        DWORD code = GetLastError();
#ifdef _WIN32
        // Wine answers with the code of a conflict instead.
        if (code == ERROR_LOCK_VIOLATION)
            return true;
#endif
        return code == ERROR_NOT_LOCKED;
    };
    // Starts at the locked byte but names two bytes instead of one, so it matches no lock and
    // leaves the existing one in force.
    EXPECT_FALSE(UnlockFileEx(a.get(), 0, 2, 0, &o));
    EXPECT_TRUE(not_locked());
    OVERLAPPED never = at(200);
    EXPECT_FALSE(UnlockFileEx(a.get(), 0, 1, 0, &never));
    EXPECT_TRUE(not_locked());
    EXPECT_FALSE(UnlockFileEx(b.get(), 0, 1, 0, &o));  // a's lock, not b's
    EXPECT_TRUE(not_locked());
    // Only now, with the same handle and the same range, does the unlock succeed. That b can then
    // lock the byte proves that the refused unlocks had not been the ones to free it.
    EXPECT_TRUE(UnlockFileEx(a.get(), 0, 1, 0, &o));
    EXPECT_TRUE(LockFileEx(b.get(), exclusive, 0, 1, 0, &o));
    // The byte is locked again, but through b, so a has nothing to unlock there.
    EXPECT_FALSE(UnlockFileEx(a.get(), 0, 1, 0, &o));
    EXPECT_TRUE(not_locked());
}

TEST(locks, closing_the_handle_releases_its_locks) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, "");
    scoped_handle a(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(a.valid());
    OVERLAPPED o = at(0);
    {
        scoped_handle b(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
        ASSERT_TRUE(b.valid());
        // Leaves out the immediate flag, because nothing holds the range and the call does not
        // have to wait.
        ASSERT_TRUE(LockFileEx(b.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o));
        // Shows that b's lock is really in force. Without this the later success would prove
        // nothing about closing.
        EXPECT_FALSE(LockFileEx(a.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o));
    }
    // Would wait for good if b's lock had outlived b.
    EXPECT_TRUE(LockFileEx(a.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o));
    EXPECT_TRUE(UnlockFileEx(a.get(), 0, 1, 0, &o));
}

TEST(locks, bad_arguments_are_refused) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, "");
    scoped_handle a(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(a.valid());
    OVERLAPPED o = at(0);
    // The argument after the flags is reserved and must be zero. The rest of the call is valid.
    EXPECT_FALSE(LockFileEx(a.get(), LOCKFILE_EXCLUSIVE_LOCK, 1, 1, 0, &o));  // reserved
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A number that was not returned by an open in this test, so it must be refused as a handle
    // before any locking takes place.
    EXPECT_FALSE(LockFileEx(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FFFFFF0)),
                            LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Nothing is locked here, yet the answer is ERROR_INVALID_PARAMETER and not ERROR_NOT_LOCKED,
    // so the reserved argument is checked first.
    EXPECT_FALSE(UnlockFileEx(a.get(), 1, 1, 0, &o));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32  // Linux only: fork
TEST(locks, another_process_waits_for_the_holder) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, "");
    // One pipe for each direction: the child reports that it holds the lock, and the parent later
    // tells it to leave. The order of events thus does not depend on timing.
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    // Empties the stdio buffers before the fork, so the child does not start with a copy of
    // pending output that could appear twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through _exit, so the destructor of `dir` and the exit handlers do not
    // run in it while the parent still needs the folder.
    if (pid == 0) {
        HANDLE h = open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        OVERLAPPED o = at(0);
        // Waits for the lock if it has to. An 'F' tells the parent of a failure, which then shows
        // in its check for 'L'.
        char c = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o) ? 'L' : 'F';
        // Blocking on the read keeps the process alive, and with it the handle and the lock, until
        // the parent has tested the conflict.
        if (write(to_parent[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1)
            _exit(2);
        // The lock goes with the process.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    scoped_handle mine(open_for(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(mine.valid());
    OVERLAPPED o = at(0);
    // Asked while the child is certainly still holding the lock, because its release byte has not
    // been sent.
    EXPECT_FALSE(LockFileEx(mine.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    // May wait, since the child needs a moment to exit after it gets the byte. The call returns
    // once the end of that process has released the lock.
    EXPECT_TRUE(LockFileEx(mine.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Status 2 would mean that the child could not write or read its byte.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
        close(fd);
}
#endif

#ifndef _WIN32  // Linux only: FIFOs
TEST(handles, fifo_without_writer_does_not_hang) {
    temp_dir dir;
    std::string path = dir.file("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // An ordinary blocking open of a FIFO for reading waits until someone opens it for writing.
    // Nobody does here, so this must return by itself.
    scoped_handle reader(open_for(path, GENERIC_READ, OPEN_EXISTING));
    ASSERT_TRUE(reader.valid());
    char byte;
    DWORD count = 9;
    // With no writer the FIFO is at its end, which counts as a successful read of nothing. The
    // count starts at 9 to show that it is set.
    EXPECT_TRUE(ReadFile(reader.get(), &byte, 1, &count, nullptr));
    EXPECT_EQ(count, 0u);
}

// A pipe whose writer has not written yet: ReadFile waits for the data, as a
// synchronous read does, instead of failing at once.
TEST(handles, pipe_read_waits_for_its_writer) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Opens the read end again by its descriptor path, which gives the layer a handle of its own.
    // The original descriptor stays open and is closed separately at the end.
    scoped_handle reader(open_for("/dev/fd/" + std::to_string(fds[0]), GENERIC_READ, OPEN_EXISTING));
    ASSERT_TRUE(reader.valid());
    std::atomic<pid_t> tid{0};
    std::atomic<bool> returned{false};
    BOOL ok = FALSE;
    char byte = 0;
    DWORD count = 9;
    std::thread t([&] {
        // Publishes the kernel's number for this thread, by which the main thread finds its entry
        // under /proc.
        tid = (pid_t)syscall(SYS_gettid);
        ok = ReadFile(reader.get(), &byte, 1, &count, nullptr);
        returned = true;
    });
    // The write comes only once the reader sleeps in the system, or has
    // already given up without it.
    for (;;) {
        if (returned) {
            break;
        }
        // Zero means that the thread has not yet stored its number, so there is no entry to look
        // up.
        pid_t id = tid;
        if (id != 0) {
            // While a thread is blocked in a system call, this file begins with the number of that
            // call. While it runs, the file holds a word instead, so the scan for a number fails
            // and the loop tries again.
            FILE* f = fopen(("/proc/self/task/" + std::to_string(id) + "/syscall").c_str(), "r");
            long number = -1;
            if (f != nullptr) {
                if (fscanf(f, "%ld", &number) != 1) {
                    number = -1;
                }
                fclose(f);
            }
            // Waiting for data may take the form of a poll or of a blocking read, and both show
            // that ReadFile has reached the system without returning.
            if (number == SYS_poll || number == SYS_ppoll || number == SYS_read) {
                break;
            }
        }
        std::this_thread::yield();
    }
    // Checked before the write, since afterwards a return would be expected.
    EXPECT_FALSE(returned) << "ReadFile gave up on an empty pipe with its writer open";
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    // The results are plain variables written by the other thread, so they may be compared only
    // after the join.
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(byte, 'x');
    close(fds[0]);
    close(fds[1]);
}
#endif

TEST(handles, size_and_times) {
    temp_dir dir;
    std::string path = dir.file("f");
    write_file(path, std::string(1234, 'q'));
    // 2011-06-01 09:15:02.5 UTC for the last write, a day earlier for the last access.
    struct timespec times[2] = {{1306919702 - 86400, 0}, {1306919702, 500000000}};
    // The first entry sets the access time and the second the write time. Different values reveal
    // an exchange of the two when they are read back.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    scoped_handle h(open_for(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(h.valid());
    LARGE_INTEGER size;
    // Not a possible size, so an untouched result would be noticed.
    size.QuadPart = -1;
    ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
    EXPECT_EQ(size.QuadPart, 1234);

    FILETIME creation{}, access{}, write{};
    ASSERT_TRUE(GetFileTime(h.get(), &creation, &access, &write));
    auto value = [](const FILETIME& t) {
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is not
        // defined.
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // File times count units of 100 ns from 1601, and 11644473600 is the number of seconds from
    // there to 1970. The half second adds 5000000 units, which gives 129513933025000000 and shows
    // that fractions of a second are kept.
    EXPECT_EQ(value(write), (1306919702ULL + 11644473600ULL) * 10000000ULL + 5000000ULL);
    EXPECT_EQ(value(access), (1306919702ULL - 86400ULL + 11644473600ULL) * 10000000ULL);
#ifndef _WIN32  // Wine has no creation time from the host and gives the write time
    // Made during this test, so long after the write time that was set.
    EXPECT_GT(value(creation), value(write));
#endif
    // Each destination may be null, even all of them at once, and the call still succeeds.
    EXPECT_TRUE(GetFileTime(h.get(), nullptr, nullptr, nullptr));

    ORVIK_LINUX_ONLY("our layer refuses a null destination; the system needs one");
    EXPECT_FALSE(GetFileSizeEx(h.get(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(handles, folder_opens_with_backup_semantics) {
    temp_dir dir;
    scoped_handle h(
        open_for(dir.path(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(h.valid());
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
    // Folders report size 0, whatever size the host has for the directory itself.
    EXPECT_EQ(size.QuadPart, 0);
    FILETIME write{};
    EXPECT_TRUE(GetFileTime(h.get(), nullptr, nullptr, &write));
    // The low half overflows about every 429 seconds, so the high half is nonzero for any date
    // beyond the first minutes of 1601. This shows only that a time was stored.
    EXPECT_NE(write.dwHighDateTime, 0u);
}

#ifndef _WIN32  // Linux only: a file the owner cannot read needs modes
TEST(handles, attributes_only_needs_no_read_permission) {
    temp_dir dir;
    make_world_accessible(dir.path());
    std::string path = dir.file("sealed");
    write_file(path, "12345");
    // No permission for anyone. A query-only open must succeed regardless, so it cannot ask the
    // host for read access.
    chmod(path.c_str(), 0);
    // The file exists, so OPEN_ALWAYS has nothing to create and must not demand more rights than
    // OPEN_EXISTING.
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS}) {
        int result = run_unprivileged([&] {
            HANDLE h = open_for(path, 0, disposition, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL);
            if (h == INVALID_HANDLE_VALUE)
                return 100 + static_cast<int>(GetLastError() & 0x1F);
            LARGE_INTEGER size;
            // The five bytes written above are the expected result, and 99 marks a handle that
            // opened but gave no size.
            int r = GetFileSizeEx(h, &size) ? static_cast<int>(size.QuadPart) : 99;
            CloseHandle(h);
            return r;
        });
        EXPECT_EQ(result, 5) << "disposition " << disposition;
    }
}
#endif

TEST(handles, local_file_time_applies_the_current_bias) {
    ORVIK_LINUX_ONLY("our layer's zone follows TZ; the system's its own setting");
    // 3600 seconds of 10000000 units of 100 ns each.
    const ULONGLONG hour = 36000000000ULL;
    FILETIME utc;
    const ULONGLONG base = 129513345020000000ULL;
    utc.dwLowDateTime = static_cast<DWORD>(base);
    utc.dwHighDateTime = static_cast<DWORD>(base >> 32);
    auto value = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    {
        // In this notation the number is what must be added to local time to reach UTC, so -9
        // means nine hours ahead and the result grows by nine hours.
        env_override tz("TZ", "JST-9");
        FILETIME local;
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(value(local), base + 9 * hour);
        // In place, as callers may do.
        FILETIME same = utc;
        ASSERT_TRUE(FileTimeToLocalFileTime(&same, &same));
        EXPECT_EQ(value(same), base + 9 * hour);
    }
    {
        // A zone without an offset has to return the value unchanged, which also shows that the
        // previous zone is not remembered.
        env_override tz("TZ", "UTC0");
        FILETIME local;
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(value(local), base);
    }
    {
        // Five hours behind UTC. Taking them from time zero would go below the start of the scale,
        // so the call must fail instead of wrapping to a huge value.
        env_override tz("TZ", "EST5");
        FILETIME zero{0, 0}, local;
        EXPECT_FALSE(FileTimeToLocalFileTime(&zero, &local));
        // The other end of the range, which has to be refused as well.
        FILETIME late{0xFFFFFFFFu, 0xFFFFFFFFu};
        EXPECT_FALSE(FileTimeToLocalFileTime(&late, &local));
    }
    // A null source is refused. The zone no longer matters here.
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &utc));
}

// ---- Copy, move, delete ---------------------------------------------------------

TEST(copy_file, creates_and_overwrites) {
    temp_dir dir;
    std::string from = dir.file("from"), to = dir.file("to");
    write_file(from, "short");
    // FALSE as the last argument allows overwriting, and here there is no target yet.
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ(read_file(to), "short");

    // Longer than the source, so the copy must also cut off the old tail: "short" has to be the
    // entire result.
    write_file(to, "a much longer old target");
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ(read_file(to), "short");
    EXPECT_EQ(read_file(from), "short");

    write_file(to, "kept");
    EXPECT_FALSE(CopyFileA(from.c_str(), to.c_str(), TRUE));
    // CopyFileA answers ERROR_FILE_EXISTS here, whereas MoveFileA reports ERROR_ALREADY_EXISTS for
    // an existing target.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(read_file(to), "kept");

    std::string empty = dir.file("empty"), copy = dir.file("copy");
    write_file(empty, "");
    // An empty source must still produce a target, and TRUE is no obstacle because the name is
    // free.
    ASSERT_TRUE(CopyFileA(empty.c_str(), copy.c_str(), TRUE));
    EXPECT_EQ(read_file(copy), "");
}

TEST(copy_file, refusals) {
    temp_dir dir;
    std::string from = dir.file("from");
    write_file(from, "data");
    mkdir(dir.file("sub").c_str(), 0755);

    // The missing targets have names of their own, t1 to t4, so the folder listing at the end
    // would reveal which refused copy left something behind.
    struct refusal {
        std::string from, to;
        DWORD code;
    } cases[] = {
        {dir.file("none"), dir.file("t1"), ERROR_FILE_NOT_FOUND},
        {dir.file("nodir/none"), dir.file("t2"), ERROR_PATH_NOT_FOUND},
        {dir.file("sub"), dir.file("t3"), ERROR_ACCESS_DENIED},
        {from, dir.file("sub"), ERROR_ACCESS_DENIED},
        {from, dir.file("nodir/t4"), ERROR_PATH_NOT_FOUND},
        // Onto itself: the source must survive.
        {from, from, ERROR_SHARING_VIOLATION},
    };
    for (const refusal& c : cases) {
        // Needed because neighbouring cases expect the same code, and a leftover value could pass
        // for a fresh one.
        SetLastError(0);
        EXPECT_FALSE(CopyFileA(c.from.c_str(), c.to.c_str(), FALSE)) << c.from << " -> " << c.to;
        EXPECT_EQ(GetLastError(), c.code) << c.from << " -> " << c.to;
    }
    // Overwriting empties the target first in a simple copy, which would destroy the data when
    // source and target are one file.
    EXPECT_EQ(read_file(from), "data");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"from", "sub"}));
}

#ifndef _WIN32  // Linux only: symbolic links
TEST(copy_file, does_not_write_through_a_link) {
    temp_dir dir;
    std::string from = dir.file("from"), target = dir.file("precious"), link = dir.file("to");
    write_file(from, "new");
    write_file(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // Opening the link for writing would follow it and overwrite the file it points to. The copy
    // is refused instead, and both the link and its target stay as they were.
    EXPECT_FALSE(CopyFileA(from.c_str(), link.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_TRUE(is_symlink(link));
}
#endif

TEST(copy_file, read_only_target_is_refused) {
    ORVIK_LINUX_ONLY("Wine run as root overwrites a read-only target");
    temp_dir dir;
    make_world_accessible(dir.path());
    std::string work = dir.file("work");
    mkdir(work.c_str(), 0777);
    // The mode given to mkdir is reduced by the process's umask, so it has to be set again to be
    // sure that others can write here.
    chmod(work.c_str(), 0777);
    std::string from = work + "/from", to = work + "/to";
    write_file(from, "new");
    write_file(to, "old");
    // The folder would allow the old entry to be removed and made anew, so the refusal must come
    // from the mode of the target itself.
    chmod(to.c_str(), 0444);
    int code = run_unprivileged([&] {
        if (CopyFileA(from.c_str(), to.c_str(), FALSE))
            return 100;
        return static_cast<int>(GetLastError());
    });
    EXPECT_EQ(code, static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(to), "old");
}

TEST(move_file, renames_and_refuses_an_existing_target) {
    temp_dir dir;
    std::string from = dir.file("from"), to = dir.file("to");
    write_file(from, "moved");
    ASSERT_TRUE(MoveFileA(from.c_str(), to.c_str()));
    EXPECT_FALSE(entry_exists(from));
    EXPECT_EQ(read_file(to), "moved");

    write_file(from, "second");
    // MoveFileA does not replace anything. Both files must keep their contents after the refusal.
    EXPECT_FALSE(MoveFileA(from.c_str(), to.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(read_file(from), "second");
    EXPECT_EQ(read_file(to), "moved");

    EXPECT_FALSE(MoveFileA(dir.file("none").c_str(), dir.file("x").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Here the source exists and the target's folder is missing, so the code speaks of the path
    // and the source has to stay.
    EXPECT_FALSE(MoveFileA(from.c_str(), dir.file("nodir/x").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(read_file(from), "second");

    // Folders can be moved too, by a rename within one file system.
    mkdir(dir.file("sub").c_str(), 0755);
    ASSERT_TRUE(MoveFileA(dir.file("sub").c_str(), dir.file("sub2").c_str()));
    EXPECT_EQ(GetFileAttributesA(dir.file("sub2").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // The backslash in the target has to be read as a separator, or a file with a backslash in its
    // name would appear beside the folder.
    ASSERT_TRUE(MoveFileA(to.c_str(), dir.file("sub2\\to").c_str()));
    EXPECT_EQ(read_file(dir.file("sub2/to")), "moved");
}

// A folder "work" in `dir` that anyone may write in, for the read-only checks
// that run as "nobody" when the tests run as root.
std::string folder_anyone_writes_in(const temp_dir& dir) {
    make_world_accessible(dir.path());
    std::string work = dir.file("work");
    mkdir(work.c_str(), 0777);
    // Undoes the effect of the umask on the mkdir above, which could otherwise take away the write
    // permission of others.
    chmod(work.c_str(), 0777);
    return work;
}

// The mode is set after writing, because a file made read-only first could not be filled by an
// ordinary user. Setting it explicitly also makes it independent of the umask.
void write_file_with_mode(const std::string& path, const std::string& bytes, mode_t mode) {
    write_file(path, bytes);
    chmod(path.c_str(), mode);
}

#ifndef _WIN32  // Linux only: a second file system through TMPDIR
// A second private folder in memory, usually on another file system than
// `here`; null when it is on the same one or cannot be made.
std::unique_ptr<temp_dir> folder_on_another_file_system(const temp_dir& here) {
    std::unique_ptr<temp_dir> there;
    {
        // The override covers only the construction of the folder. Later temporary folders go to
        // the usual place again.
        env_override tmp("TMPDIR", "/dev/shm");
        there.reset(new temp_dir);
    }
    struct stat a, b;
    // The order matters: an empty path means that the folder was not made, and the device numbers
    // may be compared only after both stat calls have filled their structures.
    if (stat(here.path().c_str(), &a) != 0 || there->path().empty() || stat(there->path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        there.reset();
    return there;
}

TEST(move_file, across_file_systems_copies_then_removes) {
    temp_dir here;
    std::unique_ptr<temp_dir> there = folder_on_another_file_system(here);
    // Without a second device the move would be a plain rename and the test would show nothing
    // about copying.
    if (!there)
        GTEST_SKIP() << "no second file system for temporary files";

    std::string from = here.file("from"), to = there->file("to");
    write_file(from, "travels");
    // The copy is a new file, so the mode has to be carried over on purpose. The check below
    // expects 0640 on the target.
    chmod(from.c_str(), 0640);
    // The host cannot rename across devices, so the layer has to copy the data and then remove the
    // source.
    ASSERT_TRUE(MoveFileA(from.c_str(), to.c_str()));
    EXPECT_FALSE(entry_exists(from));
    EXPECT_EQ(read_file(to), "travels");
    struct stat moved;
    ASSERT_EQ(stat(to.c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 0777, 0640u);

    write_file(from, "again");
    // An existing target is refused on another device as well, before any data is copied over it.
    EXPECT_FALSE(MoveFileA(from.c_str(), to.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(read_file(from), "again");
    EXPECT_EQ(read_file(to), "travels");

    // MoveFileExA copies to another device only when allowed to.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    EXPECT_EQ(read_file(to), "travels");
    ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_FALSE(entry_exists(from));
    EXPECT_EQ(read_file(to), "again");

    mkdir(here.file("sub").c_str(), 0755);
    // The copying covers files only. A folder is refused, and no empty folder may be left on the
    // other side.
    EXPECT_FALSE(MoveFileA(here.file("sub").c_str(), there->file("sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    EXPECT_FALSE(entry_exists(there->file("sub")));
}
#endif

TEST(move_file_ex, replaces_an_existing_target_in_one_step) {
    temp_dir dir;
    std::string from = dir.file("from"), to = dir.file("to");
    write_file(from, "new");
    write_file(to, "old");
    struct stat source;
    // Taken before the move, since the name `from` no longer exists afterwards.
    ASSERT_EQ(stat(from.c_str(), &source), 0);
    ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(entry_exists(from));
    EXPECT_EQ(read_file(to), "new");
#ifndef _WIN32  // Linux only: file serial numbers
    struct stat moved;
    ASSERT_EQ(stat(to.c_str(), &moved), 0);
    EXPECT_EQ(moved.st_ino, source.st_ino);  // renamed over the target, not copied
#endif

    // Without the flag an existing target is refused, as by MoveFileA.
    write_file(from, "second");
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(read_file(to), "new");

    EXPECT_FALSE(MoveFileExA(dir.file("none").c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(MoveFileExA(from.c_str(), dir.file("nodir/x").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(read_file(from), "second");
    EXPECT_EQ(read_file(to), "new");

    ORVIK_LINUX_ONLY("Wine ignores flags it does not know; the documentation names no others");
    // The replace flag is absent and the target exists, so ERROR_ALREADY_EXISTS would be possible
    // too. The expected code shows that unknown flags are rejected first.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0x80000000u));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(read_file(from), "second");
    EXPECT_EQ(read_file(to), "new");
}

TEST(move_file_ex, both_names_of_one_file_leave_it_in_place) {
    temp_dir dir;
    mkdir(dir.file("sub").c_str(), 0755);
    std::string file = dir.file("sub/keep");
    write_file(file, "precious");
    // The same file under three spellings: identical, with a "." step, and with a backslash.
    // Comparing the strings alone would recognise only the first.
    for (const std::string& other : {file, dir.file("sub/./keep"), dir.file("sub\\keep")}) {
        // Moving a file onto itself succeeds and does nothing. Removing the target before the
        // rename would delete the only copy.
        EXPECT_TRUE(MoveFileExA(file.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING)) << other;
        EXPECT_EQ(read_file(file), "precious") << other;
    }
}

TEST(move_file_ex, folders_are_neither_replaced_nor_replace) {
    temp_dir dir;
    std::string file = dir.file("file"), folder = dir.file("folder"), other = dir.file("other");
    write_file(file, "x");
    mkdir(folder.c_str(), 0755);
    mkdir(other.c_str(), 0755);
    EXPECT_FALSE(MoveFileExA(file.c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A POSIX rename would replace an empty folder with another one, so this refusal needs a check
    // of its own before the rename.
    EXPECT_FALSE(MoveFileExA(folder.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(file), "x");
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(other.c_str()), FILE_ATTRIBUTE_DIRECTORY);

    ORVIK_LINUX_ONLY("Wine moves a folder over a file; the flag is documented as not for folders");
    // The reverse of the first case: here the source is the folder, and the file in its way must
    // survive.
    EXPECT_FALSE(MoveFileExA(folder.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(file), "x");
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

#ifndef _WIN32  // Linux only: symbolic links
TEST(move_file_ex, planted_link_is_replaced_and_its_target_kept) {
    temp_dir dir;
    std::string victim = dir.file("victim"), link = dir.file("to"), from = dir.file("from");
    write_file(victim, "precious");
    write_file(from, "new");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // The rename replaces the entry itself, so the link disappears and the file it pointed to is
    // not opened. CopyFileA refuses such a target instead.
    ASSERT_TRUE(MoveFileExA(from.c_str(), link.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(is_symlink(link));
    EXPECT_EQ(read_file(link), "new");
    EXPECT_EQ(read_file(victim), "precious");
}
#endif

TEST(move_file_ex, read_only_target_is_refused_in_a_writable_folder) {
    ORVIK_LINUX_ONLY("Wine run as root replaces a read-only target");
    temp_dir dir;
    std::string work = folder_anyone_writes_in(dir);
    std::string from = work + "/from", locked = work + "/locked";
    write_file_with_mode(from, "new", 0666);
    // A rename needs write permission on the folder, not on the file it replaces. The host alone
    // would allow this move, so the layer has to look at the target's mode.
    write_file_with_mode(locked, "kept", 0444);
    int code = run_unprivileged([&] {
        if (MoveFileExA(from.c_str(), locked.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 100;
        // Read inside the run, while it is still the code of the refused move.
        return static_cast<int>(GetLastError());
    });
    EXPECT_EQ(code, static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(locked), "kept");
    EXPECT_EQ(read_file(from), "new");
}

TEST(move_file_ex, ansi_names_reach_the_host_converted) {
    temp_dir dir;
    // The u8 names are what the host stores. The plain literals below name the same files in the
    // ANSI code page, so the move works only if both paths are converted.
    write_host_file(dir.path(), u8"元.txt", "moved");
    write_host_file(dir.path(), u8"先.txt", "old");
    std::string from = dir.path() + "/元.txt";
    ASSERT_TRUE(MoveFileExA(from.c_str(), (dir.path() + "/先.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(read_host_file(dir.path(), u8"先.txt"), "moved");
    // The old name is gone when asked for through the ANSI call too.
    EXPECT_EQ(GetFileAttributesA(from.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(delete_file, entries_it_removes_and_refuses) {
    temp_dir dir;
    std::string file = dir.file("f");
    write_file(file, "x");
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_FALSE(entry_exists(file));

    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(dir.file("nodir/f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    mkdir(dir.file("sub").c_str(), 0755);
    // Even an empty folder is refused, and with ERROR_ACCESS_DENIED rather than a code for a
    // missing file.
    EXPECT_FALSE(DeleteFileA(dir.file("sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(entry_exists(dir.file("sub")));
}

TEST(delete_file, read_only_file_is_refused_in_a_writable_folder) {
    temp_dir dir;
    std::string work = folder_anyone_writes_in(dir);
    std::string locked = work + "/locked", open = work + "/open";
    // On a POSIX host deleting depends on the folder's mode and not on the file's, so this refusal
    // has to be made by the layer.
    write_file_with_mode(locked, "x", 0444);
    write_file_with_mode(open, "y", 0666);
    int code = run_unprivileged([&] {
        if (DeleteFileA(locked.c_str()))
            return 100;
        // Saved before the second delete, which could change the thread's code.
        int refusal = static_cast<int>(GetLastError());
        // The folder itself does allow deleting: the other file goes.
        if (!DeleteFileA(open.c_str()))
            return 101;
        return refusal;
    });
    EXPECT_EQ(code, static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(entry_exists(locked));
    EXPECT_FALSE(entry_exists(open));
}

// ---- The writability probe beside the executable -------------------------------

#ifndef _WIN32  // Linux only: symbolic links
TEST(probe, planted_link_keeps_its_target) {
    temp_dir dir;
    std::string target = dir.file("victim"), probe = dir.file("Orvik._W_");
    write_file(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), probe.c_str()), 0);

    // Returns the previous mode, which is put back right after the open so that later tests are
    // not affected.
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    SetErrorMode(old_mode);
    // Both the mode change and this guard stand between the open and the reading of its code, so
    // neither may alter that code.
    scoped_handle guard(h);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_file(target), "precious");

    // Truncating through the link would empty the target. CREATE_NEW treats the link as an
    // existing entry and fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(open_for(probe, GENERIC_WRITE, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open_for(probe, GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(read_file(target), "precious");

    // Deleting acts on the link, not on what it points to.
    ASSERT_TRUE(DeleteFileA(probe.c_str()));
    EXPECT_FALSE(entry_exists(probe));
    EXPECT_EQ(read_file(target), "precious");
}
#endif

#ifndef _WIN32  // Linux only: symbolic links
TEST(probe, dangling_link_creates_nothing) {
    temp_dir dir;
    std::string target = dir.file("elsewhere"), probe = dir.file("Orvik._W_");
    // The target does not exist. A creating open that followed the link would make a file at that
    // other place.
    ASSERT_EQ(symlink(target.c_str(), probe.c_str()), 0);
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    scoped_handle guard(h);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(entry_exists(target));
    // The link can be removed although its target is missing, so the delete must not look for the
    // target first.
    ASSERT_TRUE(DeleteFileA(probe.c_str()));
    EXPECT_TRUE(names_in(dir.path()).empty());
}
#endif

TEST(probe, plain_probe_is_created_and_removed) {
    temp_dir dir;
    std::string probe = dir.file("Orvik._W_");
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Has to come before the delete: the handle was opened without sharing deletion, and Windows
    // refuses to delete such a file while it is open.
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(DeleteFileA(probe.c_str()));
    // Shows that the probe was not created under some other name that the delete did not reach.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

#ifndef _WIN32  // Linux only: a folder the owner cannot write needs modes
TEST(probe, unwritable_folder_refuses_the_probe) {
    temp_dir dir;
    make_world_accessible(dir.path());
    std::string folder = dir.file("ro");
    // The umask can only take bits away, so the folder is without write permission whatever it is
    // set to.
    mkdir(folder.c_str(), 0555);
    std::string probe = folder + "/Orvik._W_";
    // Root could create the file in spite of the mode, so the attempt runs unprivileged. A result
    // of 100 would mean that the probe was created.
    int code = run_unprivileged([&] {
        HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return 100;
        }
        return static_cast<int>(GetLastError());
    });
    EXPECT_EQ(code, static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(entry_exists(probe));
}
#endif

// ---- Names in the ANSI code page ------------------------------------------------

#ifndef _WIN32  // Linux only: the host's names are UTF-8 on Linux only
TEST(ansi_names, reach_the_host_as_utf8) {
    temp_dir dir;
    // Narrow literals here are code page 932; 表 is 0x95 0x5C, and that 0x5C
    // is no separator.
    const std::string ansi_names[] = {"表示テスト.txt", "表", "ソ\\能.bmp"};
    // The third entry names only the folder, because the third ANSI name is a path. In code page
    // 932 ソ is 0x83 0x5C, so that path holds two 0x5C bytes in a row: the first ends the character
    // and the second is the separator.
    const std::string host_names[] = {u8"表示テスト.txt", u8"表", u8"ソ"};
    mkdir((dir.path() + "/" + host_names[2]).c_str(), 0755);

    for (const std::string& name : ansi_names) {
        // Joined with a real backslash here and with a slash in the second loop, so both
        // separators are tried next to names that contain 0x5C.
        std::string path = dir.path() + "\\" + name;
        scoped_handle h(open_for(path, GENERIC_WRITE, CREATE_NEW));
        ASSERT_TRUE(h.valid()) << "error " << GetLastError();
        DWORD written = 0;
        // Each file holds the bytes of its own ANSI name. This lets the later checks tell which
        // file was moved and copied.
        ASSERT_TRUE(WriteFile(h.get(), name.data(), static_cast<DWORD>(name.size()), &written, nullptr));
    }
    // A name split at the wrong byte would show up as an extra or damaged entry in this exact
    // comparison.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{host_names[0], host_names[1], host_names[2]}));
    EXPECT_EQ(names_in(dir.path() + "/" + host_names[2]), (std::set<std::string>{u8"能.bmp"}));
    EXPECT_EQ(read_file(dir.path() + "/" + host_names[0]), ansi_names[0]);

    for (const std::string& name : ansi_names) {
        std::string path = dir.path() + "/" + name;
        EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_ARCHIVE) << name;
    }
    std::string moved = dir.path() + "/移動.txt";
    ASSERT_TRUE(MoveFileA((dir.path() + "/" + ansi_names[0]).c_str(), moved.c_str()));
    ASSERT_TRUE(CopyFileA(moved.c_str(), (dir.path() + "/複写.txt").c_str(), FALSE));
    // The contents are still in the ANSI code page: only names are converted, never data.
    EXPECT_EQ(read_file(dir.path() + "/" + u8"複写.txt"), ansi_names[0]);
    EXPECT_TRUE(DeleteFileA(moved.c_str()));
    EXPECT_FALSE(entry_exists(dir.path() + "/" + u8"移動.txt"));
}
#endif

#ifndef _WIN32  // Linux only: the host's names are UTF-8 on Linux only
TEST(ansi_names, runtime_streams_open_by_ansi_name) {
    temp_dir dir;
    mkdir((dir.path() + "/" + u8"設定").c_str(), 0755);
    // The program opens its configuration, log and course files with ANSI names.
    std::string ansi = dir.path() + "/設定\\表.conf";
    // The path holds a real separator directly before 表, whose second byte is 0x5C as well. Only
    // the first may be treated as a separator.
    FILE* out = std::fopen(ansi.c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_GE(std::fputs("map,表.bmp\n", out), 0);
    EXPECT_EQ(std::fclose(out), 0);
    // Reads through the host's UTF-8 name and finds the ANSI bytes unchanged.
    EXPECT_EQ(read_file(dir.path() + "/" + u8"設定/表.conf"), "map,表.bmp\n");

    FILE* in = std::fopen(ansi.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "map,表.bmp\n");
    std::fclose(in);

    EXPECT_EQ(std::fopen(dir.file("none.conf").c_str(), "rb"), nullptr);
    // The C runtime reports through errno, so this is ENOENT and not a code from GetLastError.
    EXPECT_EQ(errno, ENOENT);
    // Neither a name that is no text of the code page nor a missing one reaches the host.
    EXPECT_EQ(std::fopen((dir.path() + "/bad\x81").c_str(), "w"), nullptr);
    // Distinguishes a name that cannot be converted from a file that is missing.
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(std::fopen(nullptr, "rb"), nullptr);
    EXPECT_EQ(std::fopen(ansi.c_str(), nullptr), nullptr);
    // No file may have been created for the malformed name, although it was opened for writing.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{u8"設定"}));
}
#endif

}  // namespace
