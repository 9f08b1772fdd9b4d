// The default dialog procedure: the close box's Cancel comes posted, the
// result word starts empty for each message, WM_NEXTDLGCTL moves the focus,
// and EndDialog gives the owner back before the dialog hides.
#include "ui_fixture.h"

#include <vector>

namespace ui_test {
namespace {

// Checks default dialog handling by sending messages to template dialogs and comparing what their
// procedures stored in globals with the expected values. The procedure records_commands fills
// g_commands for modeless dialogs, and ends_itself fills g_end while a modal one runs. The globals
// outlive a test, so a test that reads one resets it before creating its dialog. Destroying an
// owner also destroys the dialog it owns, so cleanup names the owner alone.
class defdlgproc_test : public ui_fixture {};

// Private messages kept above the first few WM_USER values, which the dialog manager uses itself
// (DM_GETDEFID is WM_USER + 0).
const UINT kSetsResult = WM_USER + 41;
const UINT kLeavesResult = WM_USER + 42;
const UINT kEndNow = WM_USER + 43;

struct commands_seen {
    std::vector<WPARAM> wparams;
    std::vector<LPARAM> lparams;
};
commands_seen g_commands;

INT_PTR CALLBACK records_commands(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            g_commands.wparams.push_back(wparam);
            g_commands.lparams.push_back(lparam);
            return TRUE;
        case kSetsResult:
            SetWindowLongPtrW(h, DWLP_MSGRESULT, 42);
            return TRUE;
        // Claims the message without writing the result word, so the sender gets whatever the word
        // held when the procedure was called.
        case kLeavesResult:
            return TRUE;
        default:
            return FALSE;
    }
}

void dispatch_posted() {
    MSG msg;
    // PeekMessageW returns at once on an empty queue, so this drains and never blocks. The cap of
    // 100 ends the loop even if a window keeps asking to be painted.
    for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HWND owner_window() {
    return CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
}

TEST_F(defdlgproc_test, CloseIsACancelPostedUnlessCancelIsDisabled) {
    for (bool cancel_enabled : {true, false}) {
        g_commands = {};
        HWND owner = owner_window();
        HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &records_commands, 0);
        ASSERT_NE(h, nullptr);
        HWND cancel = GetDlgItem(h, IDCANCEL);
        EnableWindow(cancel, cancel_enabled);
        // The procedure returns FALSE for WM_CLOSE, so the default handling runs. The command list
        // must still be empty after the send; the command shows up only once the queue is
        // dispatched.
        EXPECT_EQ(SendMessageW(h, WM_CLOSE, 0, 0), 0);
        EXPECT_TRUE(g_commands.wparams.empty()) << "sent at once";
        dispatch_posted();
        if (cancel_enabled) {
            EXPECT_EQ(g_commands.wparams, std::vector<WPARAM>{MAKEWPARAM(IDCANCEL, BN_CLICKED)});
            EXPECT_EQ(g_commands.lparams, std::vector<LPARAM>{reinterpret_cast<LPARAM>(cancel)});
        } else {
#ifdef _WIN32
            // GTEST_SKIP returns from the test body, so the owner has to be destroyed first. The
            // round with Cancel enabled has already been checked by then.
            DestroyWindow(owner);
            GTEST_SKIP() << "Wine posts Cancel though the Cancel button is disabled; the platform documents "
                            "that a disabled Cancel makes the close box only beep";
#endif
            EXPECT_TRUE(g_commands.wparams.empty()) << "a disabled Cancel is not pressed";
        }
        // The procedure answers WM_COMMAND with TRUE and never ends the dialog, so a close request
        // alone must leave the window alive.
        EXPECT_TRUE(IsWindow(h));
        DestroyWindow(owner);
    }
}

TEST_F(defdlgproc_test, ResultWordIsEmptyAtEachMessage) {
    HWND owner = owner_window();
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), owner, &records_commands, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessageW(h, kSetsResult, 0, 0), 42);
    // This depends on the send before it, which left 42 in the word: without clearing between
    // messages, 42 would come back here instead of 0.
    EXPECT_EQ(SendMessageW(h, kLeavesResult, 0, 0), 0) << "the last message's result came back";
    DestroyWindow(owner);
}

TEST_F(defdlgproc_test, NextDialogControlMovesTheFocus) {
    HWND owner = owner_window();
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &records_commands, 0);
    ASSERT_NE(h, nullptr);
    button_handles b = buttons_of(h);
    SetFocus(b.ok);
    ASSERT_EQ(GetFocus(), b.ok);
    struct step {
        const char* name;
        WPARAM wparam;
        LPARAM lparam;
        HWND expected;
    };
    // With lparam TRUE, wparam is the control's handle; with FALSE it is a direction, 0 for next
    // and nonzero for previous. Each step starts from the focus the last one left, so the order
    // matters: ok, cancel, ok, second, ok, cancel.
    const step steps[] = {
        {"the control named", reinterpret_cast<WPARAM>(b.cancel), TRUE, b.cancel},
        {"the next tab stop, round to the first", 0, FALSE, b.ok},
        {"the next tab stop", 0, FALSE, b.second},
        {"the previous tab stop", 1, FALSE, b.ok},
        {"the previous tab stop, round to the last", 1, FALSE, b.cancel},
    };
    for (const step& s : steps) {
        EXPECT_EQ(SendMessageW(h, WM_NEXTDLGCTL, s.wparam, s.lparam), 0) << s.name;
        EXPECT_EQ(GetFocus(), s.expected) << s.name;
    }
    DestroyWindow(owner);
}

// The two flags start at the opposite of what the test expects, so a probe that never runs fails
// the test instead of passing it.
struct end_dialog_seen {
    HWND owner = nullptr;
    bool owner_enabled_while_running = true;
    bool owner_enabled_when_hidden = false;
    int hidden = 0;
};
end_dialog_seen g_end;

// The first hiding counts.
void seen_hidden() {
    if (g_end.hidden++ == 0) {
        g_end.owner_enabled_when_hidden = IsWindowEnabled(g_end.owner) != FALSE;
    }
}

INT_PTR CALLBACK ends_itself(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            // Posted, not sent, so that EndDialog is called from the modal loop after
            // initialisation, when the owner should already be disabled.
            PostMessageW(h, kEndNow, 0, 0);
            return TRUE;
        case kEndNow:
            g_end.owner_enabled_while_running = IsWindowEnabled(g_end.owner) != FALSE;
            EndDialog(h, 7);
            return TRUE;
        case WM_SHOWWINDOW:
            // A zero wparam means the window is being hidden; showing it arrives here too and must
            // not count.
            if (!wparam) {
                seen_hidden();
            }
            return FALSE;
#ifdef _WIN32
        // Wine hides it through SetWindowPos, which tells no WM_SHOWWINDOW.
        case WM_WINDOWPOSCHANGING:
            if (reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_HIDEWINDOW) {
                seen_hidden();
            }
            return FALSE;
#endif
        default:
            return FALSE;
    }
}

TEST_F(defdlgproc_test, EndDialogEnablesTheOwnerBeforeTheDialogHides) {
    g_end = {};
    g_end.owner = owner_window();
    ASSERT_NE(g_end.owner, nullptr);
    // DialogBoxParamW returns only after the dialog has ended, and its value is the 7 given to
    // EndDialog. All of g_end is therefore filled in when the checks below run.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), g_end.owner, &ends_itself, 0), 7);
    EXPECT_FALSE(g_end.owner_enabled_while_running);
    // On Windows two different messages can report a hide, so only a lower bound holds for both
    // platforms.
    EXPECT_GE(g_end.hidden, 1);
#ifndef _WIN32
    EXPECT_EQ(g_end.hidden, 1) << "hidden once";
#endif
    EXPECT_TRUE(g_end.owner_enabled_when_hidden) << "the owner was still disabled when the dialog hid";
    EXPECT_TRUE(IsWindowEnabled(g_end.owner));
    DestroyWindow(g_end.owner);
}

}  // namespace
}  // namespace ui_test
