// The shell's known folders, where the host keeps them.
#include <windows.h>
#include <shlobj.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel_internal.h"

namespace {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    struct passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}

// The folder for a user's program state, as the desktop's base-folder rules
// give it: a relative setting is to be ignored.
std::string state_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return state;
    std::string home = home_folder();
    return home.empty() ? "" : home + "/.local/state";
}

// Makes each missing folder of `path` (absolute) private to the user.
bool make_folders(const std::string& path) {
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The program's own folder must be the user's alone: not a link someone
// planted, nor a folder of another user's, nor one others may enter.
bool private_folder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

extern "C" {

HRESULT WINAPI SHGetFolderPathAndSubDirA(HWND, int csidl, HANDLE token, DWORD flags, LPCSTR sub_folder,
                                         LPSTR path) {
    if (path == nullptr || token != nullptr || flags != SHGFP_TYPE_CURRENT)
        return E_INVALIDARG;
    path[0] = '\0';
    const bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
    std::string folder;
    switch (csidl & ~CSIDL_FLAG_CREATE) {
        case CSIDL_LOCAL_APPDATA:
            folder = state_folder();
            break;
        case CSIDL_PROGRAM_FILES:
            folder = "/usr";
            break;
        default:
            return E_INVALIDARG;
    }
    if (folder.empty())
        return E_FAIL;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string sub;
    if (sub_folder != nullptr && sub_folder[0] != '\0') {
        if (!orvik_kernel::host_path(sub_folder, sub) || sub[0] == '/')
            return E_INVALIDARG;
        while (!sub.empty() && sub.back() == '/')
            sub.pop_back();
    }
    std::string full = sub.empty() ? folder : folder + "/" + sub;
    if (create) {
        if (!make_folders(full))
            return E_FAIL;
        if (!sub.empty() && !private_folder(full))
            return E_ACCESSDENIED;
    }
    // A name that the ANSI code page cannot spell would name another folder.
    std::string ansi = orvik_kernel::ansi_from_host(full);
    std::string back;
    if (!orvik_kernel::host_path(ansi.c_str(), back) || back != full || ansi.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, ansi.c_str(), ansi.size() + 1);
    return S_OK;
}

HRESULT WINAPI SHGetFolderPathA(HWND window, int csidl, HANDLE token, DWORD flags, LPSTR path) {
    return SHGetFolderPathAndSubDirA(window, csidl, token, flags, nullptr, path);
}

}  // extern "C"
