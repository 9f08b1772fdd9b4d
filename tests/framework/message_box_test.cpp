// AfxMessageBox: its caption, its owner, and the icon it picks when the
// caller names none. The box is found and answered through a CBT hook.
#include "framework_fixture.h"
#include "framework_internal.h"

namespace {

typedef FrameworkTest MessageBoxes;

struct box_seen {
    bool seen = false;
    HWND owner = NULL;
    WCHAR caption[64] = {};
    HICON icon = NULL;
};

box_seen g_seen;
WPARAM g_answer = IDOK;

BOOL CALLBACK find_icon(HWND child, LPARAM) {
    WCHAR name[16] = {};
    ::GetClassNameW(child, name, 16);
    const WCHAR kStatic[] = {'S', 't', 'a', 't', 'i', 'c', 0};
    if (::lstrcmpiW(name, kStatic) == 0 && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        g_seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

LRESULT CALLBACK on_cbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !g_seen.seen) {
        HWND box = reinterpret_cast<HWND>(wParam);
        g_seen.seen = true;
        g_seen.owner = ::GetWindow(box, GW_OWNER);
        ::GetWindowTextW(box, g_seen.caption, 64);
        ::EnumChildWindows(box, &find_icon, 0);
        ::PostMessageW(box, WM_COMMAND, g_answer, 0);
    }
    return ::CallNextHookEx(NULL, code, wParam, lParam);
}

// Shows the box from inside a running dialog and answers it with `answer`.
int show_box(UINT type, WPARAM answer, HWND* running) {
    g_seen = box_seen();
    g_answer = answer;
    ScriptDialog dlg(IDD_SHOWN);
    int result = 0;
    dlg.steps.push_back([&](ScriptDialog& d) {
        *running = d.m_hWnd;
        HHOOK hook = ::SetWindowsHookExW(WH_CBT, &on_cbt, NULL, ::GetCurrentThreadId());
        result = AfxMessageBox("この位置は道路ではありません", type);
        ::UnhookWindowsHookEx(hook);
        d.EndDialog(0);
    });
    dlg.DoModal();
    return result;
}

TEST_F(MessageBoxes, TheApplicationsNameIsTheCaptionAndTheRunningDialogTheOwner) {
    HWND running = NULL;
    EXPECT_EQ(IDOK, show_box(MB_OK, IDOK, &running));
    EXPECT_TRUE(g_seen.seen);
    EXPECT_EQ(running, g_seen.owner);
    EXPECT_EQ(orvik_framework::to_wide(AfxGetAppName()), orvik_framework::wide_string(g_seen.caption));
}

#ifdef _WIN32
// The system's icons (IDI_EXCLAMATION, IDI_QUESTION, IDI_ASTERISK).
const WORD kExclamation = 32515;
const WORD kQuestion = 32514;
const WORD kInformation = 32516;

// The system's boxes show their icon in a static control of their own.
TEST_F(MessageBoxes, ABoxWithoutAnIconGetsTheOneItsButtonsSuggest) {
    struct {
        const char* name;
        UINT type;
        WPARAM answer;
        WORD icon;  // the system's icon; 0: none
    } cases[] = {
        {"OK", MB_OK, IDOK, kExclamation},
        {"OK and cancel", MB_OKCANCEL, IDCANCEL, kExclamation},
        {"yes and no", MB_YESNO, IDNO, kQuestion},
        {"yes, no and cancel", MB_YESNOCANCEL, IDYES, kQuestion},
        {"the caller's own", MB_OK | MB_ICONINFORMATION, IDOK, kInformation},
        {"retry and cancel", MB_RETRYCANCEL, IDRETRY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND running = NULL;
        EXPECT_EQ(static_cast<int>(c.answer), show_box(c.type, c.answer, &running));
        EXPECT_TRUE(g_seen.seen);
        HICON expected = c.icon != 0 ? ::LoadIconW(NULL, MAKEINTRESOURCEW(c.icon)) : NULL;
        EXPECT_EQ(expected, g_seen.icon);
    }
}
#endif

}  // namespace
