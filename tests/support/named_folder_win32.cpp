// Folders named in UTF-8, over the system's W calls: the ANSI ones could not
// name them (nor remove them) where the code page has no form for the name.
#include "named_folder.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Works depth first, because RemoveDirectoryW takes only an empty folder. A folder that is a
// reparse point is not entered, so the files it leads to are left alone.
void remove_wide_tree(const wide_text& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        std::vector<wide_text> names;
        do {
            wide_text name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(name);
            }
        } while (FindNextFileW(search, &found));
        // The names are gathered first and the search closed before anything is deleted: an open
        // search handle would keep the folder itself from going away.
        FindClose(search);
        for (const wide_text& name : names) {
            wide_text entry = path + L"\\" + name;
            DWORD attributes = GetFileAttributesW(entry.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                remove_wide_tree(entry);
            } else {
                // DeleteFileW refuses a file marked read-only, so the mark is cleared first.
                SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(entry.c_str());
            }
        }
    }
    RemoveDirectoryW(path.c_str());
}

wide_text wide_from(UINT code_page, const std::string& text) {
    // With length -1 the count includes the closing zero: "abc" gives n = 4, and the text is
    // resized to 3. A failed conversion gives 0 and so an empty string.
    int n = MultiByteToWideChar(code_page, 0, text.c_str(), -1, nullptr, 0);
    wide_text out(n > 0 ? size_t(n) : 0, L'\0');
    if (n > 0) {
        MultiByteToWideChar(code_page, 0, text.c_str(), -1, &out[0], n);
        out.resize(size_t(n - 1));
    }
    return out;
}

}  // namespace

wide_text wide_from_utf8(const std::string& utf8) {
    return wide_from(CP_UTF8, utf8);
}

// The temporary folder's path is ANSI here.
named_folder::named_folder(const std::string& parent, const char* utf8_name)
    : m_wide(wide_from(CP_ACP, parent) + L"\\" + wide_from_utf8(utf8_name)) {
    if (!CreateDirectoryW(m_wide.c_str(), nullptr)) {
        ADD_FAILURE() << "cannot make a folder in " << parent << ": error " << GetLastError();
    }
}

named_folder::~named_folder() {
    remove_wide_tree(m_wide);
}

wide_text named_folder::file(const char* utf8_name) const {
    return m_wide + L"\\" + wide_from_utf8(utf8_name);
}

void named_folder::write(const char* utf8_name, const std::string& bytes) const {
    // Replaces an existing file; share mode 0 keeps others from opening it until the handle is
    // closed.
    HANDLE f = CreateFileW(file(utf8_name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The order matters: WriteFile runs only on a valid handle, and a short write counts as a
    // failure.
    bool ok = f != INVALID_HANDLE_VALUE &&
              WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    if (f != INVALID_HANDLE_VALUE) {
        // CloseHandle stands first so that the handle is closed even when the write has already
        // failed.
        ok = CloseHandle(f) && ok;
    }
    if (!ok) {
        ADD_FAILURE() << "cannot write " << utf8_name << ": error " << GetLastError();
    }
}

std::string named_folder::read(const char* utf8_name) const {
    // Sharing for writing lets the file be read while another handle still has it open for
    // writing.
    HANDLE f = CreateFileW(file(utf8_name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read " << utf8_name << ": error " << GetLastError();
        return std::string();
    }
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, hence the second test: 5000 bytes
    // come as 4096, 904, then 0.
    while (ReadFile(f, block, sizeof block, &got, nullptr) && got > 0) {
        bytes.append(block, got);
    }
    CloseHandle(f);
    return bytes;
}

bool named_folder::has(const char* utf8_name) const {
    // True for a folder as well as a file.
    return GetFileAttributesW(file(utf8_name).c_str()) != INVALID_FILE_ATTRIBUTES;
}
