// The subset of the platform's base types that the program and its library use.
// Values and layouts are the 32-bit platform's; handles stay pointer-sized here.
#ifndef ORVIK_PLATFORM_WINDOWS_H
#define ORVIK_PLATFORM_WINDOWS_H

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits on each host, where a plain unsigned long may be 64 and would change the layout
// of the structures below.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
// A 16-bit UTF-16 unit and a type of its own in C++, so wide literals are written u"..." and not
// L"...".
typedef char16_t WCHAR;
typedef short SHORT;
typedef unsigned short USHORT;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR OLECHAR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
// Message parameters are as wide as a pointer. Passing one through DWORD or LONG cuts an address
// short on a 64-bit host.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef DWORD COLORREF;
typedef WORD ATOM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define MAX_PATH 260

typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
// All bits set, so a test against null does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

// Each handle points to its own dummy structure, so passing an HDC where an HWND is wanted does
// not compile. The closing semicolon comes from the place of use.
#define ORVIK_DECLARE_HANDLE(name) \
    struct name##__ {              \
        int unused;                \
    };                             \
    typedef struct name##__* name
ORVIK_DECLARE_HANDLE(HWND);
ORVIK_DECLARE_HANDLE(HDC);
ORVIK_DECLARE_HANDLE(HBITMAP);
ORVIK_DECLARE_HANDLE(HPEN);
ORVIK_DECLARE_HANDLE(HBRUSH);
ORVIK_DECLARE_HANDLE(HICON);
ORVIK_DECLARE_HANDLE(HMENU);
ORVIK_DECLARE_HANDLE(HINSTANCE);
ORVIK_DECLARE_HANDLE(HRSRC);
ORVIK_DECLARE_HANDLE(HFONT);
ORVIK_DECLARE_HANDLE(HRGN);
ORVIK_DECLARE_HANDLE(HHOOK);
typedef void* HGDIOBJ;
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HLOCAL;
typedef HANDLE HGLOBAL;

#define MAKEWORD(a, b) ((WORD)(((BYTE)((a)&0xff)) | ((WORD)((BYTE)((b)&0xff))) << 8))
// The high half is widened to DWORD before the shift: MAKELONG(0x5678, 0x1234) gives 0x12345678.
// The result is signed, so a high half of 0x8000 or more makes it negative.
#define MAKELONG(a, b) ((LONG)(((WORD)((a)&0xffff)) | ((DWORD)((WORD)((b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((w)&0xff))
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xff))
// The number itself becomes the pointer, cut to 16 bits (0x12345 turns into 0x2345). Such a name
// must not be read as a string; test it with IS_INTRESOURCE first.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)((WORD)(i)))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// A resource named by number rather than by a string.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;
typedef const FILETIME* LPCFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

// Both structures overlay QuadPart with the low half first, which suits a little-endian host:
// LowPart 1 and HighPart 1 read as 0x100000001.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Only the offset is used here: by LockFileEx and UnlockFileEx, for where
// their range begins.
typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    // The offset pair shares its storage with Pointer, so writing one overwrites the other.
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        void* Pointer;
    };
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#include "oleauto.h"
#include "crtextras.h"
#include "commdlg.h"

#endif
