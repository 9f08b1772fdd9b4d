// Temporary folders and whole-file helpers over the system's own calls. Paths
// are ANSI (932) here, as every path the library sees.
#include "temp_dir.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// GetTempPathA returns the length without the NUL, or the size it needs when the buffer is too
// small. Hence both bounds on n; failure falls back to the current folder.
std::string system_temp_root() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    std::string root = (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string(".");
    // Stops at three characters so that a drive root such as "C:\" keeps its backslash.
    while (root.size() > 3 && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    return root;
}

// Works depth first, since RemoveDirectoryA takes only empty folders: the entries go before the
// folder that holds them. A path that does not exist is left at once, and errors in removal are
// not reported.
void remove_entry(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A test may have left a file read-only; take that away first.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // A reparse point is removed as itself, never followed.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            std::vector<std::string> names;
            do {
                std::string name = found.cFileName;
                if (name != "." && name != "..")
                    names.push_back(name);
            } while (FindNextFileA(search, &found));
            // The search is closed before anything is removed, because an open search handle keeps
            // the folder in use and would hinder its removal.
            FindClose(search);
            for (const std::string& name : names)
                remove_entry(path + "\\" + name);
        }
        RemoveDirectoryA(path.c_str());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A folder that is a link or junction needs RemoveDirectoryA as well, since DeleteFileA
        // refuses directories. The contents of its target stay.
        RemoveDirectoryA(path.c_str());
    } else {
        DeleteFileA(path.c_str());
    }
}

}  // namespace

// Builds a name from the process id, the tick count and a serial number shared by all objects in
// the process. CreateDirectoryA both tests and claims the name, so no separate check for existence
// is made. Each retry takes a new serial number, up to 100 tries.
temp_dir::temp_dir() {
    static std::atomic<unsigned> serial{0};
    std::string root = system_temp_root();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        snprintf(name, sizeof name, "orvik-test-%lu-%lu-%u",
                 static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(GetTickCount()), serial++);
        std::string candidate = root + "\\" + name;
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
        // Only a name already in use is worth another try; an error such as a missing root would
        // come back with any name.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    ADD_FAILURE() << "cannot make a folder in " << root << ": error " << GetLastError();
}

temp_dir::~temp_dir() {
    if (!m_path.empty())
        remove_tree(m_path);
}

const std::string& temp_dir::path() const {
    return m_path;
}

std::string temp_dir::file(const std::string& name) const {
    return m_path + "/" + name;
}

// Replaces any earlier content. The share mode of 0 keeps others from opening the file until the
// handle is closed.
void write_file(const std::string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << path << ": error " << GetLastError();
        return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
        // takes pieces of 1, 1 and 0.5 MiB.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        // A successful call that wrote nothing also ends the loop, which would otherwise never
        // advance.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            ADD_FAILURE() << "cannot write " << path << ": error " << GetLastError();
            break;
        }
        done += written;
    }
    CloseHandle(file);
}

std::string read_file(const std::string& path) {
    std::string out;
    // Sharing for writing lets a file be read while another handle still has it open for output.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << path << ": error " << GetLastError();
        return out;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            ADD_FAILURE() << "cannot read " << path << ": error " << GetLastError();
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    CloseHandle(file);
    return out;
}

void remove_tree(const std::string& path) {
    if (!path.empty())
        remove_entry(path);
}

namespace {

// folder\\name as the system's own wide name; the folder is ASCII, the same in
// UTF-8 and in the ANSI page. Empty when the name is not UTF-8.
std::wstring wide_path(const std::string& folder, const char* utf8_name) {
    std::string path = folder + "\\" + utf8_name;
    // The first call only measures. With length -1 the count includes the terminating NUL, and the
    // flag makes malformed bytes fail instead of being replaced.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n <= 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, &wide[0], n) != n) {
        ADD_FAILURE() << "not UTF-8: " << utf8_name;
        return std::wstring();
    }
    // Cuts off the converted NUL: folder "d" and name "ab" give n = 5 and a string of 4
    // characters.
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

}  // namespace

// Opens the file by its wide name, so names outside the ANSI page work too; the narrow path serves
// only the failure messages.
void write_host_file(const std::string& folder, const char* utf8_name, const std::string& bytes) {
    std::string path = folder + "\\" + utf8_name;
    std::wstring wide = wide_path(folder, utf8_name);
    // wide_path has already failed the test, so nothing more is reported.
    if (wide.empty())
        return;
    HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << path << ": error " << GetLastError();
        return;
    }
    DWORD written = 0;
    // All bytes go out in one call, and a count short of the full size is reported as a failure.
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        ADD_FAILURE() << "cannot write " << path << ": error " << GetLastError();
    CloseHandle(file);
}

// Finds the file by the same wide name that write_host_file uses, so a name written there can be
// read back here. A name that is not UTF-8 gives an empty result, with the failure already
// reported.
std::string read_host_file(const std::string& folder, const char* utf8_name) {
    std::string out;
    std::wstring wide = wide_path(folder, utf8_name);
    if (wide.empty())
        return out;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << folder << "\\" << utf8_name << ": error " << GetLastError();
        return out;
    }
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    CloseHandle(file);
    return out;
}
