// The shell's known folders: where the system keeps installed programs and
// each user's own data. Paths are in the ANSI code page (932) here.
#ifndef ORVIK_PLATFORM_SHLOBJ_H
#define ORVIK_PLATFORM_SHLOBJ_H

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif
#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#endif

// On the host, the user's local data is the folder for a program's state
// that stays between runs ($XDG_STATE_HOME, else ~/.local/state), and
// installed programs live under /usr. There is no second folder of programs
// for another architecture.
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// `path` takes MAX_PATH bytes. With CSIDL_FLAG_CREATE, what is missing of the
// user's folder (and of `sub_folder`) is made private to the user; a sub-folder
// that is a link, or that the user does not own alone, is refused.
HRESULT WINAPI SHGetFolderPathA(HWND window, int csidl, HANDLE token, DWORD flags, LPSTR path);
HRESULT WINAPI SHGetFolderPathAndSubDirA(HWND window, int csidl, HANDLE token, DWORD flags, LPCSTR sub_folder,
                                         LPSTR path);

#ifdef __cplusplus
}
#endif

#endif
