// User services: windows, messages, menus, icons, message boxes, the bell.
#ifndef ORVIK_PLATFORM_WINUSER_H
#define ORVIK_PLATFORM_WINUSER_H

#ifndef ORVIK_PLATFORM_WINDOWS_H
#include "windows.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define MB_OK 0x00000000u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK

BOOL WINAPI MessageBeep(UINT type);

#ifdef __cplusplus
}
#endif

#endif
