// DestroyWindow: the windows a window owns go before it, its controls after
// it, each with WM_DESTROY and WM_NCDESTROY; a window destroyed from inside a
// call that still uses it (its paint, the dialog manager's keys) is no crash.
#include "ui_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace ui_test {
namespace {

// Destroys windows in various ownership arrangements and checks which handles survive and in what
// order the destruction messages arrive. For the order, record() swaps in recording_proc, which
// appends to g_events and forwards to the procedure kept in g_original. Two other tests destroy a
// window from inside its own paint or its control's WM_GETDLGCODE, then check that the call still
// returns properly. A recorder at the top of each test clears the shared state, and must outlive
// the windows whose procedures were replaced.
class destroy_test : public ui_fixture {};

// "name:message" for the destruction messages of the windows named here.
std::vector<std::string> g_events;
std::map<HWND, std::string> g_names;
// The procedure each replaced window had before, looked up on every message. An entry has to stay
// until WM_NCDESTROY has been forwarded, since the window still calls through it.
std::map<HWND, WNDPROC> g_original;

LRESULT CALLBACK recording_proc(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC original = g_original[h];
    if (message == WM_DESTROY || message == WM_NCDESTROY) {
        // Noted before forwarding, so the list holds the order of arrival even if the original
        // procedure causes further destruction.
        g_events.push_back(g_names[h] + (message == WM_DESTROY ? ":destroy" : ":ncdestroy"));
    }
    return CallWindowProcW(original, h, message, wparam, lparam);
}

// Replaces the window procedure, not the dialog procedure, so the same function works for dialogs
// and for plain controls such as buttons.
void record(HWND h, const std::string& name) {
    g_names[h] = name;
    g_original[h] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recording_proc)));
}

INT_PTR CALLBACK quiet_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Dispatches what the thread has, painting included.
void pump() {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct recorder {
    recorder() { g_events.clear(); }
    // Handles can be reused, so entries left behind could be taken for a later window's. Events
    // still queued are processed before the next test or table row starts.
    ~recorder() {
        g_names.clear();
        g_original.clear();
        orvik_test_process_events();
    }
};

HWND make_dialog(UINT id, HWND owner, DLGPROC proc = &quiet_proc) {
    return CreateDialogParamW(nullptr, MAKEINTRESOURCEW(id), owner, proc, 0);
}

TEST_F(destroy_test, OwnedWindowsGoFirstThenTheWindowThenItsControls) {
    recorder r;
    HWND owner = make_dialog(kButtonsDialog, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND owned = make_dialog(kPlainDialog, owner);
    ASSERT_NE(owned, nullptr);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), owner);
    HWND ok = GetDlgItem(owner, IDOK);
    record(owner, "owner");
    record(owned, "owned");
    record(ok, "ok");

    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsWindow(owned)) << "the owned dialog outlived its owner";
    EXPECT_FALSE(IsWindow(ok));
    // The owned dialog is completely gone before the owner hears anything. The control's two
    // messages then fall between the owner's WM_DESTROY and WM_NCDESTROY. The dialog's other
    // controls are not recorded, so they don't appear.
    std::vector<std::string> expected = {"owned:destroy", "owned:ncdestroy", "owner:destroy",
                                         "ok:destroy",    "ok:ncdestroy",    "owner:ncdestroy"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(destroy_test, OwnedWindowsOfOwnedWindowsGoDeepestFirst) {
    recorder r;
    HWND top = make_dialog(kPlainDialog, nullptr);
    HWND middle = make_dialog(kPlainDialog, top);
    HWND inner = make_dialog(kPlainDialog, middle);
    ASSERT_NE(inner, nullptr);
    record(top, "top");
    record(middle, "middle");
    record(inner, "inner");

    ASSERT_TRUE(DestroyWindow(top));
    for (HWND h : {top, middle, inner}) {
        EXPECT_FALSE(IsWindow(h));
    }
    // The chain is top, middle, inner, and each window gets both messages before its owner gets
    // the first. With no recorded controls, nothing comes between a window's pair.
    std::vector<std::string> expected = {"inner:destroy",    "inner:ncdestroy", "middle:destroy",
                                         "middle:ncdestroy", "top:destroy",     "top:ncdestroy"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(destroy_test, DestroyingAnOwnedWindowLeavesItsOwner) {
    recorder r;
    HWND owner = make_dialog(kPlainDialog, nullptr);
    HWND owned = make_dialog(kPlainDialog, owner);
    ASSERT_TRUE(DestroyWindow(owned));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_TRUE(IsWindow(owner));
    DestroyWindow(owner);
}

HWND g_owner_to_destroy = nullptr;
int g_paints = 0;

INT_PTR CALLBACK destroys_owner_in_paint(HWND h, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_PAINT) {
        ++g_paints;
        PAINTSTRUCT ps;
        // BeginPaint validates the update region, and the pair is finished while the handle is
        // still valid. Destroying the owner takes h with it, so h must not be used after that
        // call.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        DestroyWindow(g_owner_to_destroy);
        return TRUE;
    }
    return FALSE;
}

// The owned dialog is destroyed with its owner while its own paint runs.
TEST_F(destroy_test, OwnedDialogWhosePaintDestroysItsOwner) {
    recorder r;
    HWND owner = make_dialog(kPlainDialog, nullptr);
    HWND owned = make_dialog(kPlainDialog, owner, &destroys_owner_in_paint);
    ASSERT_NE(owned, nullptr);
    // Set before the window is shown, because a paint can arrive from then on and the procedure
    // reads this handle.
    g_owner_to_destroy = owner;
    g_paints = 0;
    ShowWindow(owned, SW_SHOW);
    InvalidateRect(owned, nullptr, TRUE);
    // Sends WM_PAINT directly if an update region is pending, so the destruction happens inside
    // this call; pump() then handles whatever is left. The count must stay at 1: no paint may
    // reach the destroyed dialog.
    UpdateWindow(owned);
    pump();
    EXPECT_EQ(g_paints, 1);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(owned));
    g_owner_to_destroy = nullptr;
}

// A control that destroys its dialog while the dialog manager asks it which
// keys it wants: the key is taken, the dialog is gone.
LRESULT CALLBACK destroys_dialog_on_getdlgcode(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETDLGCODE) {
        // The control is a child of the dialog, so h is destroyed too before this returns. The
        // message is therefore answered here, with 0 for no keys wanted, and not forwarded to a
        // dead window.
        DestroyWindow(GetParent(h));
        return 0;
    }
    return CallWindowProcW(g_original[h], h, message, wparam, lparam);
}

TEST_F(destroy_test, ControlThatDestroysItsDialogDuringGetDlgCode) {
    struct row {
        const char* name;
        UINT message;
        WPARAM key;
    };
    // Navigation keys, a typed character and a plain letter key, so that different branches of the
    // dialog manager's key handling meet a dialog that vanishes halfway.
    const row rows[] = {
        {"tab", WM_KEYDOWN, VK_TAB},     {"enter", WM_KEYDOWN, VK_RETURN}, {"escape", WM_KEYDOWN, VK_ESCAPE},
        {"arrow", WM_KEYDOWN, VK_RIGHT}, {"mnemonic", WM_CHAR, 's'},       {"letter_key", WM_KEYDOWN, 'S'},
    };
    for (const row& c : rows) {
        // Every row destroys its dialog, so each needs a new one and a fresh g_original.
        recorder r;
        HWND dialog = make_dialog(kButtonsDialog, nullptr);
        ASSERT_NE(dialog, nullptr);
        HWND ok = GetDlgItem(dialog, IDOK);
        g_original[ok] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(ok, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&destroys_dialog_on_getdlgcode)));
        // Built by hand and passed straight in, as a message loop would do with a message it had
        // just taken; lParam 1 is a repeat count of one.
        MSG msg = {};
        msg.hwnd = ok;
        msg.message = c.message;
        msg.wParam = c.key;
        msg.lParam = 1;
        // TRUE tells a message loop not to dispatch the message itself, which matters here because
        // msg.hwnd no longer exists.
        EXPECT_TRUE(IsDialogMessageW(dialog, &msg)) << c.name;
        EXPECT_FALSE(IsWindow(dialog)) << c.name;
        EXPECT_FALSE(IsWindow(ok)) << c.name;
    }
}

}  // namespace
}  // namespace ui_test
