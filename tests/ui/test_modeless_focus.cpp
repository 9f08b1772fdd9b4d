// Focus and activation with modeless dialogs open: a modeless dialog is no
// modal window, so the focus comes back after a message box; SetFocus on a
// control of another dialog activates that dialog.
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

}  // namespace
}  // namespace ui_test
