// IsDialogMessage passes each message of the dialog's windows to the message
// filter hooks (MSGF_DIALOGBOX) before its own keyboard handling, so that a
// program's own loop for a modeless dialog reaches the application's filter.
#include "ui_fixture.h"

#include <vector>

namespace ui_test {
namespace {

// Hands messages to IsDialogMessage and watches which of them reach a WH_MSGFILTER hook or the
// application's own filter. filter_hook copies what it hears into g_calls and claims dialog
// messages while g_take is set, so a test sets both before it installs the hook and removes the
// hook at its end. The last test installs none and reads the_app.seen after a message loop of its
// own.
class dialog_filter_test : public ui_fixture {};

struct hook_call {
    int code;
    HWND window;
    UINT message;
    WPARAM wparam;
};
std::vector<hook_call> g_calls;
bool g_take = false;
HHOOK g_hook = nullptr;

LRESULT CALLBACK filter_hook(int code, WPARAM wparam, LPARAM lparam) {
    // The hook contract requires negative codes to be passed on without being looked at.
    if (code >= 0) {
        const MSG* m = reinterpret_cast<const MSG*>(lparam);
        // Copied field by field, since the MSG belongs to the caller and is only good during the
        // call.
        g_calls.push_back({code, m->hwnd, m->message, m->wParam});
        if (g_take && code == MSGF_DIALOGBOX) {
            // Claims the message: it is neither handed to the next hook nor used by the dialog's
            // keyboard handling.
            return TRUE;
        }
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

INT_PTR CALLBACK quiet_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(dialog_filter_test, FilterSeesTheKeyFirstAndCanTakeIt) {
    for (bool take : {false, true}) {
        g_calls.clear();
        g_take = take;
        g_hook = SetWindowsHookExW(WH_MSGFILTER, &filter_hook, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_hook, nullptr);
        HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
        HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
        ASSERT_NE(h, nullptr);
        button_handles b = buttons_of(h);
        // Tab is judged by where the focus ends up, so it has to start from a known button: left
        // alone it moves from ok to second, taken it stays on ok.
        SetFocus(b.ok);
        ASSERT_EQ(GetFocus(), b.ok);
        MSG msg = {};
        msg.hwnd = b.ok;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_TAB;
        msg.lParam = 1;
        EXPECT_TRUE(IsDialogMessageW(h, &msg));
        // One entry exactly: the filter must hear a message once, whether or not it takes it.
        ASSERT_EQ(g_calls.size(), 1u) << (take ? "taken" : "left");
        EXPECT_EQ(g_calls[0].code, MSGF_DIALOGBOX);
        EXPECT_EQ(g_calls[0].window, b.ok);
        EXPECT_EQ(g_calls[0].message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(g_calls[0].wparam, static_cast<WPARAM>(VK_TAB));
        EXPECT_EQ(GetFocus(), take ? b.ok : b.second) << "the dialog's Tab ran after a filter that took it";
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
        // Destroying the owner destroys the dialog it owns as well, so h needs no call of its own.
        DestroyWindow(owner);
    }
}

TEST_F(dialog_filter_test, MessagesOfOtherWindowsAreNotTheDialogs) {
    g_calls.clear();
    g_take = false;
    g_hook = SetWindowsHookExW(WH_MSGFILTER, &filter_hook, nullptr, GetCurrentThreadId());
    HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
    ASSERT_NE(h, nullptr);
    MSG msg = {};
    msg.hwnd = owner;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    // FALSE tells the caller that the message is still to be translated and dispatched, as the
    // loop in the next test does.
    EXPECT_FALSE(IsDialogMessageW(h, &msg));
#ifndef _WIN32
    // Linux only: Wine calls the filter before it looks at the message's
    // window; the platform documents neither order.
    EXPECT_TRUE(g_calls.empty()) << "the filter heard a message of another window";
#endif
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    DestroyWindow(owner);
}

// The framework's application object hears the key through its own hook.
TEST_F(dialog_filter_test, ProgramsOwnLoopForAModelessDialogReachesTheApplicationsFilter) {
    HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
    ASSERT_NE(h, nullptr);
    the_app.seen.clear();
    // Posted to a button and not to the dialog, since messages of its controls count as the
    // dialog's too.
    PostMessageW(GetDlgItem(h, IDOK), WM_KEYDOWN, VK_RIGHT, 1);
    MSG msg;
    // Runs until the queue is empty. GetMessage would wait for more input and never return here.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(h, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    bool heard = false;
    for (const filtered& f : the_app.seen) {
        heard |= f.code == MSGF_DIALOGBOX && f.msg.message == WM_KEYDOWN && f.msg.wParam == VK_RIGHT;
    }
    EXPECT_TRUE(heard);
    DestroyWindow(owner);
}

}  // namespace
}  // namespace ui_test
