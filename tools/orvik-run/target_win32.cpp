// Output files on Windows: the system's ANSI calls (the arguments were
// found exact in its code page).
#include <windows.h>

#include <string.h>

#include "target.h"

namespace orvik_run {

namespace {

std::string whole_path(const std::string& name) {
    char whole[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, whole, NULL);
    return n > 0 && n < MAX_PATH ? std::string(whole, n) : name;
}

std::string folder_of(const std::string& path) {
    std::string whole = whole_path(path);
    size_t cut = whole.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : whole.substr(0, cut + 1);
}

// The temporary files, for the console's interruption handler.
enum { TEMP_SLOTS = 8 };
char g_temp_names[TEMP_SLOTS][MAX_PATH];
volatile LONG g_temp_used[TEMP_SLOTS];
bool g_handler_set = false;

BOOL WINAPI on_interruption(DWORD) {
    for (int i = 0; i < TEMP_SLOTS; ++i) {
        if (g_temp_used[i]) {
            DeleteFileA(g_temp_names[i]);
            g_temp_used[i] = 0;
        }
    }
    return FALSE;  // and the default handler ends the process
}

void remember(const std::string& temp) {
    if (!g_handler_set) {
        g_handler_set = true;
        SetConsoleCtrlHandler(on_interruption, TRUE);
    }
    for (int i = 0; i < TEMP_SLOTS; ++i) {
        if (!g_temp_used[i] && temp.size() < sizeof g_temp_names[i]) {
            memcpy(g_temp_names[i], temp.c_str(), temp.size() + 1);
            g_temp_used[i] = 1;
            return;
        }
    }
}

// A new empty file with a name of its own in `folder`.
int unique_file(const std::string& folder, std::string& name) {
    char made[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "orv", 0, made) == 0) {
        return 0;
    }
    name = made;
    return 1;
}

}  // namespace

file_identity identify_file(const std::string& name) {
    file_identity id;
    HANDLE h = name == "-"
                   ? GetStdHandle(STD_OUTPUT_HANDLE)
                   : CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    BY_HANDLE_FILE_INFORMATION info;
    id.device = h != INVALID_HANDLE_VALUE && h != NULL && GetFileType(h) == FILE_TYPE_CHAR;
    if (h != INVALID_HANDLE_VALUE && h != NULL && GetFileInformationByHandle(h, &info)) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        id.index = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    } else {
        id.path = name == "-" ? name : whole_path(name);
        CharUpperBuffA(&id.path[0], (DWORD)id.path.size());
    }
    if (name != "-" && h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
    }
    return id;
}

bool same_file(const file_identity& a, const file_identity& b) {
    if (a.exists || b.exists) {
        return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
    }
    return a.path == b.path;
}

int find_output_place(const std::string& name, output_place& place) {
    place = output_place();
    if (name == "-") {
        place.kind = output_place::STANDARD_OUTPUT;
        return 1;
    }
    place.path = name;
    // Opened as it is, it says what it is: a disk file, or a device or pipe
    // (NUL, CON) that is written directly. A folder or a read-only file
    // refuses the open.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD type = GetFileType(h);
        CloseHandle(h);
        // An administrator may open a read-only file for writing; we still
        // leave it as it is.
        DWORD attributes = GetFileAttributesA(name.c_str());
        if (type == FILE_TYPE_DISK && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return 0;
        }
        place.kind = type == FILE_TYPE_DISK ? output_place::REPLACED : output_place::DIRECT;
        place.exists = true;
        return 1;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return 0;
    }
    place.kind = output_place::REPLACED;
    DWORD folder = GetFileAttributesA(folder_of(name).c_str());
    return folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

host_handle open_direct(const output_place& place) {
    HANDLE h = CreateFileA(place.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    return h == INVALID_HANDLE_VALUE ? NO_HANDLE : (host_handle)h;
}

host_handle create_temp_file(const output_place& place, std::string& temp) {
    std::string name;
    if (!unique_file(folder_of(place.path), name)) {
        return NO_HANDLE;
    }
    remember(name);
    // Shared for deleting, so that an interruption can remove it while open.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, NULL, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        remove_temp_file(name);
        return NO_HANDLE;
    }
    temp = name;
    return (host_handle)h;
}

int write_bytes(host_handle h, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        DWORD part = n > 0x40000000 ? 0x40000000 : (DWORD)n;
        DWORD written = 0;
        if (!WriteFile((HANDLE)h, p, part, &written, NULL) || written == 0) {
            return 0;
        }
        p += written;
        n -= written;
    }
    return 1;
}

int close_file(host_handle h) {
    return CloseHandle((HANDLE)h) ? 1 : 0;
}

void forget_temp_file(const std::string& temp) {
    for (int i = 0; i < TEMP_SLOTS; ++i) {
        if (g_temp_used[i] && temp == g_temp_names[i]) {
            g_temp_used[i] = 0;
        }
    }
}

void remove_temp_file(const std::string& temp) {
    DeleteFileA(temp.c_str());
    forget_temp_file(temp);
}

void hold_interruptions(bool hold) {
    // Ctrl+C is ignored while held; the handler for it stays.
    SetConsoleCtrlHandler(NULL, hold ? TRUE : FALSE);
}

int keep_old_file(const std::string& target, std::string& backup) {
    std::string name;
    if (!unique_file(folder_of(target), name)) {
        return 0;
    }
    if (!MoveFileExA(target.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(name.c_str());
        return 0;
    }
    backup = name;
    return 1;
}

int move_over(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
}

int remove_file(const std::string& path) {
    return DeleteFileA(path.c_str()) ? 1 : 0;
}

}  // namespace orvik_run
