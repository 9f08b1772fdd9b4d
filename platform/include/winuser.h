// User services: windows, messages, menus, icons, message boxes, the bell.
#ifndef ORVIK_PLATFORM_WINUSER_H
#define ORVIK_PLATFORM_WINUSER_H

#ifndef ORVIK_PLATFORM_WINDOWS_H
#include "windows.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Message boxes
#define MB_OK 0x00000000u
// The button sets are numbers, not flags: MB_YESNOCANCEL (3) has the bits of both 1 and 2. Mask
// with MB_TYPEMASK and compare for equality.
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
// This too is a number within a field: 0x30 holds the bits of MB_ICONHAND and MB_ICONQUESTION
// together, so an icon is recognised by comparing the value under MB_ICONMASK.
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
// The field shifted right by eight is the default button's index from zero: MB_DEFBUTTON3 gives
// 0x200 >> 8 = 2, the third button.
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// WM_ACTIVATE's states and WM_SIZE's kinds
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// Window messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends a message loop and belongs to no window: GetMessage returns zero for it, so it does not
// reach a window procedure through the usual loop.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_HELP 0x0053
#define WM_SETICON 0x0080
#define WM_GETICON 0x007F
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
// The first and last names bound a range, for filters and range tests. WM_KEYFIRST equals
// WM_KEYDOWN, so the two cannot both be case labels in one switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// Shares its value with WM_MOUSEMOVE, with the same limit on case labels as the keyboard range.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MOUSELAST 0x020E
// Numbers from here up to WM_APP belong to the window's class. Dialogs already use the first two,
// for DM_GETDEFID and DM_SETDEFID, so a dialog's private messages must not start at WM_USER
// itself.
#define WM_USER 0x0400
#define WM_APP 0x8000

#define ICON_SMALL 0
#define ICON_BIG 1

// Notification codes of buttons (high word of WM_COMMAND's wParam)
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5

// Static control messages
#define STM_GETICON 0x0171

// Button messages
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
#define BST_PUSHED 0x0004

// Dialog messages and WM_GETDLGCODE's answers
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the answer to DM_GETDEFID, with the button's identifier in the low
// word: 0x534B0001 means that button 1 is the default. Check the high word before using the low
// one.
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Mouse key state (wParam of mouse messages)
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// The step through DWORD keeps MAKELONG's sign out of a 64-bit parameter: a high word of 0x8000
// gives 0x80000000 and not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, which matters for points left of or above the origin: an x
// of -5 travels as 0xFFFB, and LOWORD alone would read it as 65531.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// System commands (WM_SYSCOMMAND's wParam; the low four bits are the platform's)
#define SC_SIZE 0xF000
// Compare commands only after masking wParam with 0xFFF0: 0xF012 then becomes 0xF010, which is
// SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

// Message filter codes
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_USER 4096

// Hooks
#define WH_MSGFILTER (-1)
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_FOREGROUNDIDLE 11
#define HC_ACTION 0
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
// What lParam points at in a WH_CALLWNDPROC hook. The members run in the reverse of a window
// procedure's argument order, so fill and read them by name.
typedef struct tagCWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;
typedef struct tagCBTACTIVATESTRUCT {
    BOOL fMouse;
    HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;

// Timers
#define USER_TIMER_MINIMUM 0x0000000A

// SetWindowPos's options
#define SWP_NOSIZE 0x0001
// These options switch parts of the call off, so zero flags move, size, restack and activate at
// once. To move a window only, pass SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, which is 0x0015.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// PeekMessage's options
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Virtual keys; letters and digits are their upper-case ASCII codes
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
// Key codes overlap with character codes: 0x25 is also '%', and VK_DELETE (0x2E) is also '.'.
// Compare VK_ names with the wParam of WM_KEYDOWN and its kin, not with that of WM_CHAR.
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys run without a gap, so key n is VK_F1 + n - 1: F5 is 0x70 + 4 = 0x74.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Window styles
#define WS_OVERLAPPED 0x00000000L
// Where long has 64 bits this constant is positive, while the same style read into a LONG is
// negative. Convert to DWORD before comparing whole styles for equality.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. A non-zero result of style & WS_CAPTION may mean
// only a border; compare the result with WS_CAPTION to find a title bar.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The same bit as WS_GROUP, just as WS_MAXIMIZEBOX is the same as WS_TABSTOP. Which meaning holds
// depends on whether the window is a control or a framed window, so look at the kind of window
// before testing either.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L

// Dialog styles
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L

// Button styles
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
// The low style bits mean something different for each class: 0x01 is DS_ABSALIGN on a dialog,
// BS_DEFPUSHBUTTON on a button and SS_CENTER on a static control. Know the class before applying a
// mask.
#define BS_TYPEMASK 0x0000000FL

// Static control styles
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
// Static types are numbers under this mask. SS_ICON (3) contains the bits of SS_CENTER and
// SS_RIGHT, so testing for SS_CENTER with & alone would also accept an icon.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L

// Menus
#define MF_STRING 0x00000000u
// Zero, like MF_STRING, MF_ENABLED and MF_UNCHECKED: it cannot be tested with &, and holds when
// the opposing bit, here MF_BYPOSITION, is clear.
#define MF_BYCOMMAND 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_UNCHECKED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_BITMAP 0x00000004u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_OWNERDRAW 0x00000100u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// Show commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// A number in the shape of a narrow string pointer, meant for LoadIconA; the W call needs
// MAKEINTRESOURCEW(32512) instead.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a window procedure, a dialog procedure answers whether it handled the message; for most
// messages the result proper goes into DWLP_MSGRESULT.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wparam, LPARAM lparam);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// Window and dialog words (GetWindowLongPtr's indexes)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
// Byte offsets that grow with the pointer size: 8 here and 16 for DWLP_USER on a 64-bit host, 4
// and 8 on a 32-bit one. Use the names, not the numbers.
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Window procedures. A window made by the W calls, or whose procedure was set
// with a W call, gets its text messages in UTF-16; the A side in CP932.
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
// Returns the value replaced. When replacing a procedure, keep that result and hand unhandled
// messages to it through CallWindowProc, or the window loses its former behaviour.
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The thread's message queue; posting from any thread
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Posting returns before the message is handled, unlike sending. Whatever lparam points at must
// therefore stay alive until the receiver is done with it, which rules out the poster's local
// variables.
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam);
BOOL WINAPI PostThreadMessageW(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam);
void WINAPI PostQuitMessage(int exit_code);
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
// Despite its BOOL type the platform's interface has three answers: positive for a message, zero
// for WM_QUIT and -1 for an error. A loop should test for > 0 rather than for non-zero.
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
BOOL WINAPI WaitMessage(void);
// Goes before DispatchMessage in the loop: it turns key presses into WM_CHAR messages, which are
// queued separately. Without it, windows see keys but no characters.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);

// Timers: WM_TIMER comes when the queue has no other message.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// The thread's top-level windows, and a window's descendants.
BOOL WINAPI EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lparam);
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam);
int WINAPI GetClassNameW(HWND window, LPWSTR name, int size);
BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);

// Hooks of the calling thread only: WH_MSGFILTER, WH_CBT's HCBT_ACTIVATE and
// HCBT_DESTROYWND, WH_CALLWNDPROC (messages sent, before their procedure),
// WH_GETMESSAGE (a message GetMessage or PeekMessage is about to return,
// wParam PM_REMOVE or not, the MSG the hook's to change) and
// WH_FOREGROUNDIDLE (the thread is about to wait, nothing queued)
HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD thread);
HHOOK WINAPI SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE module, DWORD thread);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
// A hook procedure calls this for what it does not consume, negative codes included, so that the
// hooks installed before it still get their turn.
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
BOOL WINAPI CallMsgFilterA(LPMSG msg, int code);
BOOL WINAPI CallMsgFilterW(LPMSG msg, int code);

// Dialogs from the registered templates
HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);
// Call it before TranslateMessage and DispatchMessage. Non-zero means the message has been dealt
// with, and dispatching it again would handle the key twice.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsChild(HWND parent, HWND window);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsWindowEnabled(HWND window);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI DestroyWindow(HWND window);
HWND WINAPI GetParent(HWND window);
// GetWindow's relations
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Siblings are walked by taking GW_CHILD of the parent and then GW_HWNDNEXT until null. Fetch the
// next window before destroying the current one, as a destroyed window has no neighbours to ask
// for.
HWND WINAPI GetWindow(HWND window, UINT relation);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND window);
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
HWND WINAPI GetActiveWindow(void);
// Activates a top-level window; the previously active one, null for none.
HWND WINAPI SetActiveWindow(HWND window);
// The window owned by `window` that was active last; `window` itself when it
// was, when it owns none, or when it is owned or a child.
HWND WINAPI GetLastActivePopup(HWND window);
// High bit set while the key is down (the modifier keys of the input being handled).
SHORT WINAPI GetKeyState(int vk);
LONG WINAPI GetWindowLongA(HWND window, int index);
// Returns 32 bits, enough for styles and identifiers. Pointers such as the procedure or user data
// need GetWindowLongPtr on a 64-bit host.
LONG WINAPI GetWindowLongW(HWND window, int index);
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
// The size includes the terminator, so a buffer for the whole text needs GetWindowTextLengthA's
// result plus one. The A side counts bytes, the W side UTF-16 units.
int WINAPI GetWindowTextA(HWND window, LPSTR text, int size);
int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size);
int WINAPI GetWindowTextLengthA(HWND window);
int WINAPI GetWindowTextLengthW(HWND window);

// Only marks the area, the whole client area for a null rectangle; painting follows with a later
// WM_PAINT. UpdateWindow after it forces the painting at once.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI UpdateWindow(HWND window);
// The smallest rectangle around the update region, in client coordinates.
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// Takes a width and height, while GetWindowRect gives edges on the screen: 100, 50, 300, 200 means
// 200 wide and 150 high. For a child, convert the corner to the parent's client coordinates first.
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// Used in answer to WM_PAINT and paired with EndPaint. It also clears the update region; a handler
// that skips it leaves the region set, and WM_PAINT keeps coming.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
int WINAPI GetSystemMetrics(int index);

// Closes a dialog run by DialogBoxParam, which then returns this result. A dialog made with
// CreateDialogParam is closed with DestroyWindow instead.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

HMENU WINAPI GetSystemMenu(HWND window, BOOL revert);
// The id is pointer-sized because with MF_POPUP it carries the submenu's handle instead of a
// command number.
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
DWORD WINAPI CheckMenuItem(HMENU menu, UINT id, UINT check);
int WINAPI GetMenuItemCount(HMENU menu);
UINT WINAPI GetMenuItemID(HMENU menu, int position);
int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags);
BOOL WINAPI IsMenu(HMENU menu);

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
BOOL WINAPI DestroyIcon(HICON icon);
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL WINAPI MessageBeep(UINT type);

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b);
// Right and bottom edges lie outside a rectangle, so neighbours that merely touch do not
// intersect: 0, 0, 10, 10 and 10, 0, 20, 10 give FALSE and an empty result.
BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// By the same rule, a rectangle 0, 0, 10, 10 contains the point 0, 0 and the point 9, 9, but not
// 10, 5.
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

// Characters of ANSI text: the next one (the text itself at its end), and
// the one before `current` (`start` at the start).
LPSTR WINAPI CharNextA(LPCSTR text);
// Needs the start of the text because a byte alone does not show whether it ends a double-byte
// character: in the CP932 pair 0x83 0x5C the second byte looks like a backslash. `current` must
// lie on a character boundary.
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current);

#ifdef __cplusplus
}

// The ANSI forms under their plain names.
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    // Any text behind lparam is taken as ANSI bytes, since this goes to the A call; UTF-16 text
    // needs SendMessageW by name.
    return SendMessageA(window, message, wparam, lparam);
}
// An inline function and not a macro, so a class may have a member called MessageBox without its
// name being rewritten. Inside such a class, the global one is reached as ::MessageBox.
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    return LoadIconA(instance, name);
}
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    return AppendMenuA(menu, flags, id, text);
}
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    return LoadStringA(instance, id, buffer, size);
}
#endif

#endif
