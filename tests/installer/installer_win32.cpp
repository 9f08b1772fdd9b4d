// The Windows installer, as a user runs it: installed silently (/S), per
// user by default and for all users with /AllUsers; its files, its Start
// menu shortcuts and its entry in the installed-programs list; the installed
// Orvik.exe started as the shortcut starts it, loading the default course;
// then uninstalled silently, leaving nothing it installed and keeping what
// the user made in the folder (an edited Orvik.conf, a saved drive).
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_driver.h"
#include "temp_dir.h"

namespace {

// Drives a setup program in the two modes of kModes and checks what it puts on the real machine
// and takes off again. SetUp derives the install folder, the menu folder and the registry root
// from the mode and clears what is there; the tests then install, compare files, shortcuts and
// registry values, and uninstall. Both programs go through run_all_of, because the disk can be
// judged once their whole process tree has ended. The shortcut read back from the menu is what
// start_and_load launches, so a wrong link fails there too. TearDown clears the same places,
// whether the test passed or not.
const int kLoadButton = 1001;
const DWORD kPatienceMs = 60000;
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvik";

// With length -1 the count includes the terminator, so the buffer holds one unit more than the
// text and the resize drops it: "abc" gives n = 4 and a string of 3. A failed conversion gives n =
// 0; the buffer is still one unit long, so the result is an empty string and not a size below
// zero.
std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

// The reverse of wide(), used for messages and for helpers that take byte strings. The count is in
// bytes, not units: a lone é gives n = 3 and a string of 2.
std::string narrow(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    s.resize(s.size() - 1);
    return s;
}

std::wstring folder(int csidl) {
    wchar_t path[MAX_PATH] = {0};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// True for folders as well as files: SetUp asks about the setup program, the tests about the two
// installed folders.
bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every file under `root`, as paths relative to it, sorted.
void list_files(const std::wstring& root, const std::wstring& prefix, std::vector<std::string>& out) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((root + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        // A missing root adds nothing, so files_under() gives an empty list for it.
        return;
    }
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The root grows into a full path while the prefix stays relative, so a file one level
            // down is reported as "courses\name". Folders are not reported themselves; an empty
            // one leaves no trace in the list.
            list_files(root + L"\\" + name, prefix + name + L"\\", out);
        } else {
            out.push_back(narrow(prefix + name));
        }
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

std::vector<std::string> files_under(const std::wstring& root) {
    std::vector<std::string> out;
    list_files(root, L"", out);
    // The order in which files are found depends on the file system; sorting lets the list be
    // compared with a fixed one.
    std::sort(out.begin(), out.end());
    return out;
}

// Empties the folder depth first, since RemoveDirectoryW refuses a folder that still has entries.
// A root that does not exist falls through to a removal that fails without effect, so it can be
// called before anything is installed.
void remove_tree(const std::wstring& root) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((root + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            std::wstring path = root + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(h, &found));
        // The search handle keeps the folder in use and has to be closed before the folder is
        // removed.
        FindClose(h);
    }
    RemoveDirectoryW(root.c_str());
}

std::wstring reg_text(HKEY root, const wchar_t* name) {
    wchar_t value[1024] = {0};
    // The size is in bytes, not characters. A value that is absent, too long or not of type REG_SZ
    // comes back as "(none)", which then shows up in the failed comparison.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(root, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return L"(none)";
    }
    return value;
}

bool key_exists(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Runs `command` and waits until it and every process it started have ended
// (the uninstaller runs on from a copy of itself in a process of its own).
// The first process's exit code, or -1.
long run_all_of(const std::wstring& command) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (job == nullptr || port == nullptr) {
        return -1;
    }
    // The port is tied to the job before the process joins it, so that no message about the job's
    // processes is missed. The job handle also serves as the completion key, which the loop below
    // does not look at.
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link = {job, port};
    SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link, sizeof link);
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets a copy that can be modified.
    std::wstring line = command;
    long code = -1;
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &start,
                       &process)) {
        // Created suspended, the process is in the job before it runs its first instruction.
        // Started normally, it could launch a child before the assignment, and that child would
        // escape the wait.
        AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        if (WaitForSingleObject(process.hProcess, kPatienceMs) == WAIT_OBJECT_0) {
            DWORD exit_code = 0;
            GetExitCodeProcess(process.hProcess, &exit_code);
            code = long(exit_code);
        }
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        // Messages queue up in the port, so the one saying that the job is empty is found even if
        // it came during the wait above. Other messages, such as those for a new process, are
        // passed over. The time limit applies to each message and not to the whole loop.
        while (GetQueuedCompletionStatus(port, &message, &key, &detail, kPatienceMs)) {
            if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
                break;
            }
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(port);
    CloseHandle(job);
    return code;
}

struct shortcut {
    bool read = false;
    std::wstring target, folder, icon;
    int icon_index = -1;
};

// Needs COM initialised on the calling thread, which SetUp does. The `read` flag turns true only
// once the link file has loaded, so a missing shortcut can be told from one with empty fields.
shortcut read_shortcut(const std::wstring& path) {
    shortcut s;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return s;
    }
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH] = {0};
            if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0))) {
                s.target = text;
            }
            // Cleared before each query, so a query that fails leaves an empty string and not the
            // previous answer.
            text[0] = 0;
            link->GetWorkingDirectory(text, MAX_PATH);
            s.folder = text;
            text[0] = 0;
            link->GetIconLocation(text, MAX_PATH, &s.icon_index);
            s.icon = text;
            s.read = true;
        }
        file->Release();
    }
    link->Release();
    return s;
}

// Folders compared as the system compares names.
bool same_path(const std::wstring& a, const std::wstring& b) {
    // Ignores case but normalises nothing: a trailing backslash or a pair of quotes makes two
    // paths differ. The registry checks use this to compare quotes and the ",0" suffix as well.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A 24-bit bottom-up BMP's size and pixels (0x00RRGGBB, rows top-down).
struct course_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

course_picture read_bmp24(const std::wstring& path) {
    course_picture c;
    std::string bytes = read_file(narrow(path));
    // 54 bytes are the 14-byte file header and the 40-byte info header. On this and the later
    // refusal the width stays 0, which is what the caller tests.
    if (bytes.size() < 54) {
        return c;
    }
    auto le32 = [&](size_t at) {
        // Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
        // otherwise extend its sign over the higher bytes.
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    uint32_t offset = le32(10);
    int w = int(le32(18));
    int h = int(le32(22));
    int bits = uint8_t(bytes[28]);
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and a stride of
    // 16. A negative width makes nonsense here, but the next line refuses it before the stride is
    // used for reading.
    size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    if (bits != 24 || w <= 0 || h <= 0 || offset + stride * size_t(h) > bytes.size()) {
        return c;
    }
    c.width = w;
    c.height = h;
    c.pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        // The file's first row is the bottom one: with h = 3, y = 0 reads row 2. The three bytes
        // of a pixel are blue, green, red, hence p[2] in the high place.
        const uint8_t* row =
            reinterpret_cast<const uint8_t*>(bytes.data()) + offset + stride * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + 3 * x;
            c.pixels[size_t(y) * w + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return c;
}

struct install_mode {
    const char* name;
    // Appended directly after /S, so a non-empty value has to begin with its own space.
    const wchar_t* switches;
    bool all_users;
};

// GoogleTest finds this by argument lookup and prints the mode's name in place of the raw bytes of
// the struct.
void PrintTo(const install_mode& m, std::ostream* os) {
    *os << m.name;
}

const install_mode kModes[] = {
    {"ForTheUser", L"", false},
    {"ForAllUsers", L" /AllUsers", true},
};

// Works on the real install locations, so a copy of the program already installed there is deleted
// with its configuration. The all-users mode writes to Program Files and HKEY_LOCAL_MACHINE and
// needs administrator rights.
class Installer : public ::testing::TestWithParam<install_mode> {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        const bool all = GetParam().all_users;
        m_root = all ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        m_dir = all ? folder(CSIDL_PROGRAM_FILES) + L"\\Orvik"
                    : folder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Orvik";
        m_menu = folder(all ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + L"\\Orvik";
        ASSERT_TRUE(exists(wide(ORVIK_SETUP))) << ORVIK_SETUP;
        // What an earlier run that stopped half-way left.
        remove_tree(m_dir);
        remove_tree(m_menu);
        RegDeleteKeyW(m_root, kUninstallKey);
    }
    void TearDown() override {
        remove_tree(m_dir);
        remove_tree(m_menu);
        RegDeleteKeyW(m_root, kUninstallKey);
        CoUninitialize();
    }

    long install() {
        return run_all_of(L"\"" + wide(windows_path(ORVIK_SETUP)) + L"\" /S" + GetParam().switches);
    }
    long uninstall() { return run_all_of(L"\"" + m_dir + L"\\Uninstall.exe\" /S"); }

    // The installed program, started as its shortcut starts it, loads the
    // default course and shows it.
    void start_and_load(const shortcut& link) {
        course_picture course = read_bmp24(m_dir + L"\\courses\\" + wide(ORVIK_DEFAULT_COURSE));
        ASSERT_GT(course.width, 0) << "cannot read the installed default course";
        program_run run;
        std::string why;
        ASSERT_TRUE(run.start(narrow(link.target), narrow(link.folder), L"Orvik", why)) << why;
        HWND window = run.window();
        click_control(window, kLoadButton);
        RECT r = {0, 0, 0, 0};
        // The rectangle is captured by reference, so the message shows the last size measured. A
        // course of 100 x 80 asks for an outer size of 150 x 150.
        EXPECT_TRUE(eventually([&] {
            GetWindowRect(window, &r);
            return r.right - r.left == course.width + 50 && r.bottom - r.top == course.height + 70;
        })) << "outer size "
            << r.right - r.left << " x " << r.bottom - r.top << ": the default course is not loaded";
        EXPECT_TRUE(eventually([&] {
            picture shown = capture_client(window);
            // The course is looked for at (5, 25) in the client area. The capture must cover it
            // whole before pixels are read; every seventh pixel in both directions is then
            // compared.
            if (shown.width < 5 + course.width || shown.height < 25 + course.height) {
                return false;
            }
            for (int y = 0; y < course.height; y += 7) {
                for (int x = 0; x < course.width; x += 7) {
                    if (shown.at(5 + x, 25 + y) != course.pixels[size_t(y) * course.width + x]) {
                        return false;
                    }
                }
            }
            return true;
        })) << "the window does not show the default course";
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.wait_for_exit(), 0);
    }

    HKEY m_root = nullptr;
    std::wstring m_dir;
    std::wstring m_menu;
};

TEST_P(Installer, InstallsRunsAndUninstallsSilently) {
    ASSERT_EQ(install(), 0) << "the installer failed";

    std::vector<std::string> wanted = {"LICENSE.txt", "Orvik.conf",    "Orvik.exe",
                                       "README.txt",  "Uninstall.exe", "orvik-run.exe"};
    for (const char* course : {ORVIK_COURSE_FILES}) {
        wanted.push_back(std::string("courses\\") + course);
    }
    // Comparison is by byte, so capitals come before small letters and the "courses\" names land
    // between "Uninstall.exe" and "orvik-run.exe". Both lists must be sorted the same way.
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(files_under(m_dir), wanted) << "installed in " << narrow(m_dir);

    shortcut link = read_shortcut(m_menu + L"\\Orvik.lnk");
    ASSERT_TRUE(link.read) << "no shortcut " << narrow(m_menu) << "\\Orvik.lnk";
    EXPECT_TRUE(same_path(link.target, m_dir + L"\\Orvik.exe")) << narrow(link.target);
    EXPECT_TRUE(same_path(link.folder, m_dir)) << "starts in " << narrow(link.folder);
    EXPECT_TRUE(same_path(link.icon, m_dir + L"\\Orvik.exe")) << "icon " << narrow(link.icon);
    EXPECT_EQ(link.icon_index, 0);
    shortcut remover = read_shortcut(m_menu + L"\\Uninstall Orvik.lnk");
    ASSERT_TRUE(remover.read) << "no shortcut to uninstall";
    EXPECT_TRUE(same_path(remover.target, m_dir + L"\\Uninstall.exe")) << narrow(remover.target);

    EXPECT_EQ(reg_text(m_root, L"DisplayName"), L"Orvik");
    EXPECT_EQ(reg_text(m_root, L"DisplayVersion"), wide(ORVIK_VERSION));
    EXPECT_EQ(reg_text(m_root, L"Publisher"), L"Orvik developers");
    EXPECT_TRUE(same_path(reg_text(m_root, L"DisplayIcon"), m_dir + L"\\Orvik.exe,0"))
        << narrow(reg_text(m_root, L"DisplayIcon"));
    EXPECT_TRUE(same_path(reg_text(m_root, L"UninstallString"), L"\"" + m_dir + L"\\Uninstall.exe\""))
        << narrow(reg_text(m_root, L"UninstallString"));
    // SetUp clears just the root of the current mode, so an entry that was already under the other
    // root also fails here.
    EXPECT_FALSE(key_exists(GetParam().all_users ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE))
        << "an entry for the other kind of installation too";

    // A fatal failure inside returns from that method alone; the uninstall steps below still run.
    start_and_load(link);

    ASSERT_EQ(uninstall(), 0) << "the uninstaller failed";
    EXPECT_FALSE(exists(m_dir)) << "left behind: " << ::testing::PrintToString(files_under(m_dir));
    EXPECT_FALSE(exists(m_menu)) << "the Start menu folder is left";
    EXPECT_FALSE(key_exists(m_root)) << "the installed-programs entry is left";
}

// What the user made in the program's folder stays; all else goes.
TEST_P(Installer, UninstallingKeepsTheUsersConfigurationAndDrives) {
    ASSERT_EQ(install(), 0) << "the installer failed";
    const std::string conf = "map, C:\\my courses\\track.bmp\r\ninside_size, 3\r\n";
    write_file(narrow(m_dir + L"\\Orvik.conf"), conf);
    const std::string drive =
        "# Orvik drive: orvik-run --replay FILE repeats it\r\nmap, courses\\loop.bmp\r\n";
    write_file(narrow(m_dir + L"\\drive.txt"), drive);
    // Installing again keeps the edited configuration.
    ASSERT_EQ(install(), 0) << "the installer failed over an installed copy";
    EXPECT_EQ(read_file(narrow(m_dir + L"\\Orvik.conf")), conf);

    ASSERT_EQ(uninstall(), 0) << "the uninstaller failed";
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    // "Orvik.conf" sorts before "drive.txt" because capitals come first.
    EXPECT_EQ(files_under(m_dir), (std::vector<std::string>{"Orvik.conf", "drive.txt"}));
    EXPECT_EQ(read_file(narrow(m_dir + L"\\Orvik.conf")), conf);
    EXPECT_EQ(read_file(narrow(m_dir + L"\\drive.txt")), drive);
    EXPECT_FALSE(exists(m_menu)) << "the Start menu folder is left";
    EXPECT_FALSE(key_exists(m_root)) << "the installed-programs entry is left";
}

INSTANTIATE_TEST_SUITE_P(Modes, Installer, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<install_mode>& info) { return info.param.name; });

}  // namespace
