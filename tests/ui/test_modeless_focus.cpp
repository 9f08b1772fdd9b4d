// Focus and activation with modeless dialogs open: a modeless dialog is no
// modal window, so the focus comes back after a message box; SetFocus on a
// control of another dialog activates that dialog; the owner knows which of
// its dialogs was active last.
#include "ui_fixture.h"

namespace ui_test {
namespace {

class modeless_focus_test : public ui_fixture {};

INT_PTR CALLBACK quiet_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(modeless_focus_test, FocusComesBackAfterAMessageBoxWhileAModelessDialogIsOpen) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            HWND modeless = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), h, &quiet_proc, 0);
            ASSERT_NE(modeless, nullptr);
            ShowWindow(modeless, SW_SHOW);
            EXPECT_NE(orvik_test_active_modal(), modeless) << "a modeless dialog is no modal window";
            HWND second = GetDlgItem(h, kSecondButton);
            SetFocus(second);
            ASSERT_EQ(GetActiveWindow(), h);
            ASSERT_EQ(GetFocus(), second);
            EXPECT_EQ(MessageBoxA(h, "text", "caption", MB_OK), IDOK);
            EXPECT_EQ(GetActiveWindow(), h);
            EXPECT_EQ(GetFocus(), second);
            DestroyWindow(modeless);
            end_dialog(h, IDOK);
        });
    });
}

TEST_F(modeless_focus_test, SetFocusOnAControlOfAnotherDialogActivatesIt) {
    HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
    HWND a = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
    HWND b = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
    ASSERT_NE(b, nullptr);
    struct step {
        HWND dialog;
        HWND control;
    };
    const step steps[] = {
        {a, GetDlgItem(a, kSecondButton)},
        {b, GetDlgItem(b, IDCANCEL)},
        {a, GetDlgItem(a, IDOK)},
    };
    for (const step& s : steps) {
        SetFocus(s.control);
        EXPECT_EQ(GetActiveWindow(), s.dialog);
        EXPECT_EQ(GetFocus(), s.control);
    }
    DestroyWindow(owner);
}

TEST_F(modeless_focus_test, TheLastActivePopupIsTheOwnedWindowActiveLast) {
    HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
    HWND a = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
    HWND b = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &quiet_proc, 0);
    // Owned by an owned one: it counts for the owner at the top.
    HWND inner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), a, &quiet_proc, 0);
    ASSERT_NE(inner, nullptr);
    ShowWindow(owner, SW_SHOW);
    struct step {
        const char* name;
        HWND activate;
        HWND last;
    };
    const step steps[] = {
        {"first owned", a, a},
        {"second owned", b, b},
        {"the owner itself", owner, owner},
        {"owned by an owned one", inner, inner},
    };
    for (const step& s : steps) {
        SetActiveWindow(s.activate);
        EXPECT_EQ(GetActiveWindow(), s.activate) << s.name;
        EXPECT_EQ(GetLastActivePopup(owner), s.last) << s.name;
    }
#ifndef _WIN32
    // Linux only: Wine answers for an owned window with the one it owns that
    // was active last; the platform documents that an owned window gives
    // itself.
    EXPECT_EQ(GetLastActivePopup(a), a) << "an owned window answers for itself";
#endif
    HWND control = GetDlgItem(b, IDOK);
    EXPECT_EQ(GetLastActivePopup(control), control) << "so does a child";
    DestroyWindow(owner);
}

}  // namespace
}  // namespace ui_test
