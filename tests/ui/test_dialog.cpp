// Modal dialogs from templates: the run, the message map, handles, placement.
#include "ui_fixture.h"

#ifndef _WIN32
#include <QApplication>
#include <QWidget>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ui_test {
namespace {

// Runs modal probe dialogs through orvik_test_run_modal, whose callback plays the user while the
// dialog is up, and checks the result code, the handles and the order of recorded events. What a
// script does to the window comes back through the probe's own vectors, read during the run or
// after it. A script either ends its dialog or simply returns, and a dialog still open then is
// answered with IDCANCEL. A nested dialog's script must be registered with
// orvik_test_on_next_modal before the command that opens it. The tests at the end look at Qt
// widgets, grabbed pixels or toolkit focus and are left out on Windows.
class dialog_test : public ui_fixture {};

TEST_F(dialog_test, ModalRunInitialisesShowsAndDestroysInOrder) {
    probe_dialog dlg;
    // Keeps the handle past the run, because dlg.m_hWnd is null again by the time the checks below
    // need it.
    HWND seen = nullptr;
    INT_PTR result = orvik_test_run_modal(dlg, [&](HWND h) {
        seen = h;
        EXPECT_EQ(dlg.m_hWnd, h);
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_EQ(orvik_test_active_modal(), h);
        end_dialog(h, 42);
    });
    EXPECT_EQ(result, 42);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(seen)) << "a destroyed window's handle must no longer be valid";
    // A live probe answers this message with 42 for 40 and 2 (see
    // MessageMapDispatchesBySignature), so 0 for 1 and 2 shows that nothing behind the dead handle
    // was reached.
    EXPECT_EQ(SendMessage(seen, kProbeMessage, 1, 2), 0);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments; the one-element vector on the next line can do without.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "destroy"}));
    EXPECT_EQ(orvik_test_dialogs_shown(), std::vector<UINT>{kButtonsDialog});
}

TEST_F(dialog_test, EndDialogDuringInitialisationReturnsWithoutShowing) {
    probe_dialog dlg;
    // Ends the dialog while it is being initialised, before there is a visible window to hand to
    // the script. The 7 has to be kept until the run returns, and the window is still destroyed in
    // the usual way, hence the "destroy" event.
    dlg.on_init = [](probe_dialog& d) { d.EndDialog(7); };
    bool script_ran = false;
    EXPECT_EQ(orvik_test_run_modal(dlg, [&](HWND) { script_ran = true; }), 7);
    EXPECT_FALSE(script_ran);
#ifndef _WIN32
    // Our seam records the dialogs shown; the Windows one each it sees.
    EXPECT_TRUE(orvik_test_dialogs_shown().empty());
#endif
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "destroy"}));
}

TEST_F(dialog_test, MissingOrUnbuildableTemplateFails) {
    // 999 stands for an id without a template, kBrokenDialog for a template that exists but cannot
    // be built. Both give -1, which no button id such as IDOK or IDCANCEL can be mistaken for, and
    // the probe hears neither "init" nor "destroy".
    probe_dialog missing(999);
    EXPECT_EQ(missing.DoModal(), -1);
    probe_dialog broken(kBrokenDialog);
    EXPECT_EQ(broken.DoModal(), -1);
    EXPECT_EQ(broken.m_hWnd, nullptr);
    EXPECT_TRUE(broken.events.empty());
}

TEST_F(dialog_test, MessageMapDispatchesBySignature) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        // Key messages: character, repeat count and flags from lParam.
        LPARAM lp = MAKELPARAM(3, 0x0148);
        dlg.SendMessage(WM_KEYDOWN, VK_UP, lp);
        // A failed ASSERT inside a script returns from the lambda only, so the modal run still
        // ends and the checks after it are still made.
        ASSERT_EQ(dlg.keys_down.size(), 1u);
        EXPECT_EQ(dlg.keys_down[0], static_cast<UINT>(VK_UP));
        // lp is 0x01480003: repeat count 3 in the low word, flags in the high one. Comparing the
        // whole value shows that the handler's separate arguments lose none of it.
        EXPECT_EQ(dlg.key_lparams[0], lp);
        // Mouse messages: signed client coordinates.
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-4, 17));
        ASSERT_EQ(dlg.clicks.size(), 1u);
        // The x of -4 travels as the low word 0xFFFC. Read without its sign it would come back as
        // 65532, which matters when the mouse is left of the client area.
        EXPECT_EQ(dlg.clicks[0], CPoint(-4, 17));
        // A handler with a result.
        EXPECT_EQ(SendMessage(h, kProbeMessage, 40, 2), 42);
        // A button's command reaches its ON_BN_CLICKED handler.
        SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0);
        EXPECT_EQ(dlg.events.back(), "second");
        // A message without an entry takes the default handling.
        SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("変更後"));
        char title[64];
        GetWindowTextA(h, title, sizeof title);
        EXPECT_STREQ(title, "変更後");
        // The base's entries (IDOK -> OnOK) serve the derived class.
        SendMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // The probe message and WM_SETTEXT leave no event behind. "ok" without a "cancel" after it
    // shows that the IDOK command itself ended the run, before the answer for forgotten dialogs
    // was needed.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "second", "ok", "destroy"}));
}

TEST_F(dialog_test, DefaultIsTheDefaultHandlingOfTheCurrentMessage) {
    probe_dialog dlg;
    INT_PTR result = orvik_test_run_modal(dlg, [&](HWND h) {
        // OnSysCommand passes SC_CLOSE on to the default handling, which
        // closes the dialog through WM_CLOSE and IDCANCEL.
        SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    // SC_CLOSE is recorded once: the default handling acts on the current message and must not
    // send it through the message map a second time.
    EXPECT_EQ(dlg.commands, std::vector<UINT>{SC_CLOSE});
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "cancel", "destroy"}));
}

TEST_F(dialog_test, CloseBoxCancels) {
    probe_dialog dlg;
    INT_PTR result = orvik_test_run_modal(dlg, [&](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(dialog_test, ControlsAreChildrenWithTheirIdsAndTexts) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        auto [ok, second, cancel] = buttons_of(h);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(cancel, nullptr);
        // 4242 belongs to no control of the template, and an unknown id gives null.
        EXPECT_EQ(GetDlgItem(h, 4242), nullptr);
        EXPECT_TRUE(IsChild(h, ok));
        // IsChild goes one way and is strict: a dialog is no child of its button, and no window is
        // a child of itself.
        EXPECT_FALSE(IsChild(ok, h));
        EXPECT_FALSE(IsChild(h, h));
        EXPECT_EQ(GetParent(second), h);
        EXPECT_EQ(GetDlgCtrlID(second), static_cast<int>(kSecondButton));
        CWnd* wrapper = dlg.GetDlgItem(IDCANCEL);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetSafeHwnd(), cancel);
        EXPECT_TRUE(dlg.IsChild(wrapper));
        // The handle must lead back to dlg itself and not to some other wrapper, since the
        // handlers and their state live in that object.
        EXPECT_EQ(CWnd::FromHandle(h), &dlg);
        char text[64];
        GetWindowTextA(cancel, text, sizeof text);
        EXPECT_STREQ(text, "キャンセル");
        GetWindowTextA(h, text, sizeof text);
        EXPECT_STREQ(text, "テスト窓");
        // Truncation keeps whole characters.
        char small[4];
        // Four bytes leave three beside the terminator. The first character takes two in CP932 and
        // the second would need two more, so the call copies 2 and leaves the third byte unused
        // instead of cutting a character in half.
        EXPECT_EQ(GetWindowTextA(h, small, sizeof small), 2);
        EXPECT_STREQ(small, "テ");
        // The button type is a number held in the low bits and not a flag of its own, so it is
        // masked out and compared as a whole.
        EXPECT_EQ(GetWindowLongA(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    });
}

TEST_F(dialog_test, StyleBitsFollowShowWindowAndEnableWindow) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        HWND second = GetDlgItem(h, kSecondButton);
        // Reads the style anew on each call, because the steps below change it.
        auto style = [&]() { return static_cast<DWORD>(GetWindowLongA(second, GWL_STYLE)); };
        struct step {
            const char* what;
            std::function<void()> run;
            bool visible, enabled;
        };
        // The steps build on each other, so their order matters. "disabled" runs while the button
        // is still hidden and expects both to be false; "shown" must then bring back visibility
        // without enabling, and only the last step returns to the state as made.
        const step steps[] = {
            {"as made", [] {}, true, true},
            {"hidden", [&] { ShowWindow(second, SW_HIDE); }, false, true},
            {"disabled", [&] { EnableWindow(second, FALSE); }, false, false},
            {"shown", [&] { ShowWindow(second, SW_SHOW); }, true, false},
            {"enabled", [&] { EnableWindow(second, TRUE); }, true, true},
        };
        for (const step& s : steps) {
            s.run();
            EXPECT_EQ((style() & WS_VISIBLE) != 0, s.visible) << s.what;
            EXPECT_EQ((style() & WS_DISABLED) != 0, !s.enabled) << s.what;
            // IsWindowVisible also depends on the parents. It can be compared with the button's
            // own WS_VISIBLE bit here because the dialog around it is shown for the whole script.
            EXPECT_EQ(IsWindowVisible(second) != FALSE, s.visible) << s.what;
            EXPECT_EQ(IsWindowEnabled(second) != FALSE, s.enabled) << s.what;
            // With the two changing bits removed the rest must stay equal, which catches a call
            // that writes the whole style anew instead of one bit.
            EXPECT_EQ(style() & ~(WS_VISIBLE | WS_DISABLED), WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON) << s.what;
        }
        EXPECT_NE(GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE, 0) << "the dialog is shown";
    });
}

TEST_F(dialog_test, ButtonsArePlacedInDialogUnitsOfTheDialogFont) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        struct row {
            int id;
            unit_rect units;
        };
        for (const row& r : {row{IDOK, kOkUnits}, row{static_cast<int>(kSecondButton), kSecondUnits},
                             row{IDCANCEL, kCancelUnits}}) {
            // Dialog units scale with the dialog's font, so the expected pixels are worked out
            // from this window at run time; fixed numbers would hold for one font only.
            RECT expected = dialog_units_to_pixels(h, r.units);
            RECT actual = child_rect(h, GetDlgItem(h, r.id));
            EXPECT_TRUE(EqualRect(&expected, &actual))
                << "control " << r.id << ": expected (" << expected.left << "," << expected.top << ")-("
                << expected.right << "," << expected.bottom << "), got (" << actual.left << "," << actual.top
                << ")-(" << actual.right << "," << actual.bottom << ")";
        }
        // A template's size is that of the client area without the frame. A client rectangle
        // starts at 0,0, so its right and bottom are width and height and can be compared
        // directly.
        RECT size = dialog_units_to_pixels(h, {0, 0, kButtonsDialogCx, kButtonsDialogCy});
        RECT client;
        GetClientRect(h, &client);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
    });
}

TEST_F(dialog_test, NestedModalDialogsRunInsideTheOuterOne) {
    probe_dialog outer;
    probe_dialog inner(kPlainDialog);
    HWND inner_handle = nullptr;
    INT_PTR inner_result = 0;
    // The inner run takes place inside the outer dialog's command handler. SendMessage below
    // therefore returns only when the inner dialog is gone, and inner_result can be read straight
    // after it.
    outer.on_second = [&](probe_dialog&) { inner_result = inner.DoModal(); };
    INT_PTR outer_result = orvik_test_run_modal(outer, [&](HWND h) {
        // Has to be in place before the command that opens the inner dialog, as DoModal blocks
        // from then on. The plain click in between opens nothing and must leave this script
        // waiting.
        orvik_test_on_next_modal([&](HWND nested) {
            inner_handle = nested;
            EXPECT_EQ(orvik_test_active_modal(), nested);
            EXPECT_TRUE(IsWindow(h)) << "the outer dialog lives on under the inner one";
            // The inner dialog is a top-level window and no child; for an owned popup GetParent
            // gives the owner.
            EXPECT_EQ(GetParent(nested), h) << "the inner dialog is owned by the outer one";
            end_dialog(nested, 5);
        });
        orvik_test_click(h, 0, 0);  // misses the buttons: a plain click
        SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0);
        EXPECT_EQ(inner_result, 5);
        EXPECT_FALSE(IsWindow(inner_handle));
        EXPECT_EQ(orvik_test_active_modal(), h);
        end_dialog(h, IDOK);
    });
    EXPECT_EQ(outer_result, IDOK);
    EXPECT_EQ(orvik_test_dialogs_shown(), (std::vector<UINT>{kButtonsDialog, kPlainDialog}));
    EXPECT_EQ(inner.events, (std::vector<std::string>{"init", "destroy"}));
}

TEST_F(dialog_test, HiddenModalDialogIsCentredOverItsOwnerUnlessItMovedItself) {
    struct row {
        const char* name;
        bool moves_itself;
    };
    for (const row& r : {row{"untouched", false}, row{"moved in OnInitDialog", true}}) {
        probe_dialog outer;
        probe_dialog inner(kPlainDialog);
        if (r.moves_itself) {
            // Placing itself during initialisation is the dialog's own choice, and the centring
            // that would otherwise happen must not override it.
            inner.on_init = [](probe_dialog& d) { d.MoveWindow(7, 9, 150, 90, FALSE); };
        }
        RECT outer_rect = {};
        RECT inner_rect = {};
        outer.on_second = [&](probe_dialog&) { inner.DoModal(); };
        orvik_test_run_modal(outer, [&](HWND h) {
            RECT start = {};
            GetWindowRect(h, &start);
            EXPECT_EQ(start.left, 0) << "a dialog its template shows keeps the template's place";
            EXPECT_EQ(start.top, 0);
            // Puts the outer dialog's centre at (120 + 520/2, 70 + 400/2) = (380, 270), well away
            // from the origin, so that an inner dialog left at its template's place does not look
            // centred by chance.
            MoveWindow(h, 120, 70, 520, 400, TRUE);
            GetWindowRect(h, &outer_rect);
            orvik_test_on_next_modal([&](HWND nested) { GetWindowRect(nested, &inner_rect); });
            SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0);
        });
        if (r.moves_itself) {
            EXPECT_EQ(inner_rect.left, 7) << r.name;
            EXPECT_EQ(inner_rect.top, 9) << r.name;
            EXPECT_EQ(inner_rect.right - inner_rect.left, 150) << r.name;
        } else {
            // left + right is twice the centre, which avoids halves. The outer sum is 120 + 640 =
            // 760; an inner window 151 wide would start at 120 + (520 - 151) / 2 = 304 and end at
            // 455, a sum of 759. The difference of 1 is the rounding that the checks allow.
            int dx = (inner_rect.left + inner_rect.right) - (outer_rect.left + outer_rect.right);
            int dy = (inner_rect.top + inner_rect.bottom) - (outer_rect.top + outer_rect.bottom);
            EXPECT_LE(std::abs(dx), 1) << r.name << ": centred across the owner";
            EXPECT_LE(std::abs(dy), 1) << r.name << ": centred down the owner";
        }
    }
}

TEST_F(dialog_test, ForgottenModalWindowsAreAnsweredSoTestsEnd) {
    probe_dialog outer;
    probe_dialog inner(kPlainDialog);
    INT_PTR inner_result = 0;
    // No script is registered for this inner dialog and the outer script does not end its own. The
    // inner one has to be answered first, since the outer script is stuck in SendMessage until
    // DoModal returns.
    outer.on_second = [&](probe_dialog&) { inner_result = inner.DoModal(); };
    INT_PTR result = orvik_test_run_modal(
        outer, [&](HWND h) { SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0); });
    EXPECT_EQ(inner_result, IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(dialog_test, DialogDestroyingItselfInAHandlerEndsItsRun) {
    probe_dialog dlg;
    HWND handle = nullptr;
    dlg.on_second = [&](probe_dialog& d) {
        // Saved before DestroyWindow, which clears m_hWnd; the check after the run needs the old
        // value.
        handle = d.m_hWnd;
        EXPECT_TRUE(d.DestroyWindow());
        EXPECT_EQ(d.m_hWnd, nullptr);
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        RECT r = child_rect(h, GetDlgItem(h, kSecondButton));
        // A click at the button's centre, unlike a WM_COMMAND sent directly, makes the dialog
        // vanish while the button is still handling its own mouse input.
        orvik_test_click(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    EXPECT_FALSE(IsWindow(handle));
    // No "cancel" appears: the run notices that its window is gone and ends without being
    // answered.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "second", "destroy"}));
    orvik_test_process_events();  // widgets left for later go now
}

TEST_F(dialog_test, MinimisedWindowIsIconic) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        EXPECT_FALSE(dlg.IsIconic());
        ShowWindow(h, SW_MINIMIZE);
        EXPECT_TRUE(dlg.IsIconic());
        ShowWindow(h, SW_RESTORE);
        // Asked through the handle this time, where the checks above go through the wrapper; both
        // have to follow the same window state.
        EXPECT_FALSE(IsIconic(h));
        EXPECT_FALSE(IsIconic(GetDlgItem(h, IDOK))) << "a control is never iconic";
    });
}

#ifndef _WIN32
// With no button that can take the focus, Enter means the default button,
// and a disabled one is not pressed. Linux only: the system's dialog gives
// the focus to its first control even when that is disabled, which the
// toolkit under our layer refuses; the dialog keeps it here.
TEST_F(dialog_test, DisabledButtonIsNotPressedByEnter) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        for (int id : {IDOK, static_cast<int>(kSecondButton), IDCANCEL}) {
            EnableWindow(GetDlgItem(h, id), FALSE);
        }
        set_focus(h);
        EXPECT_EQ(orvik_test_focus(), h) << "no control can take the focus from the dialog";
        orvik_test_key(VK_RETURN);
        EXPECT_TRUE(IsWindow(h)) << "Enter found the default button disabled";
        for (int id : {IDOK, static_cast<int>(kSecondButton), IDCANCEL}) {
            EnableWindow(GetDlgItem(h, id), TRUE);
        }
    });
    // The beep is the sign that Enter was heard and refused. Exactly one is expected for the one
    // key press.
    EXPECT_EQ(orvik_test_beeps(), 1);
    // "cancel" is left out on purpose: the script leaves the dialog open, so the run is ended with
    // IDCANCEL afterwards.
    for (const char* pressed : {"ok", "second"}) {
        EXPECT_EQ(std::count(dlg.events.begin(), dlg.events.end(), pressed), 0) << pressed;
    }
}
#endif

#ifndef _WIN32
// Linux only: the frame's buttons as the Qt window's flags.
TEST_F(dialog_test, WindowGetsTheDecorationsItsStyleAsksForAndNoOthers) {
    struct row {
        UINT id;
        bool minimise, maximise, fixed_size;
    };
    // Two templates with a fixed frame and one with both boxes and a sizing frame, so each
    // expectation is met once as true and once as false.
    for (const row& r : {row{kButtonsDialog, false, false, true}, row{kPlainDialog, false, false, true},
                         row{kBoxesDialog, true, true, false}}) {
        probe_dialog dlg(r.id);
        orvik_test_run_modal(dlg, [&](HWND) {
            QWidget* shown = shown_modal_widget();
            ASSERT_NE(shown, nullptr);
            Qt::WindowFlags flags = shown->windowFlags();
            EXPECT_TRUE(flags & Qt::WindowTitleHint) << "dialog " << r.id;
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint)
                << "dialog " << r.id << ": the system menu's close box";
            EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), r.minimise) << "dialog " << r.id;
            EXPECT_EQ(bool(flags & Qt::WindowMaximizeButtonHint), r.maximise) << "dialog " << r.id;
            // Qt has no window flag for a fixed size; it shows as a minimum size equal to the
            // maximum.
            EXPECT_EQ(shown->minimumSize() == shown->maximumSize(), r.fixed_size)
                << "dialog " << r.id << ": a modal frame does not resize";
        });
    }
}

// Linux only: the icon is in our tables; the suite's Windows resources have
// none (and no kIconDialog).
TEST_F(dialog_test, IconStaticShowsTheIconAtItsOwnSize) {
    probe_dialog dlg(kIconDialog);
    orvik_test_run_modal(dlg, [&](HWND h) {
        // Only the left and top of this rectangle are used. The 20 x 20 units would scale with the
        // font, while the image is expected to keep its 32 x 32 pixels.
        RECT icon_at = dialog_units_to_pixels(h, {11, 17, 20, 20});
        std::vector<uint32_t> pixels;
        int w = 0;
        int hgt = 0;
        ASSERT_TRUE(orvik_test_grab(h, pixels, w, hgt));
        int inside = 0;
        // The bounds on hgt and w keep the index inside the grabbed image. A control partly
        // outside it gives a count below 32 * 32 = 1024 and a failed check, not a read past the
        // end.
        for (int y = icon_at.top; y < icon_at.top + 32 && y < hgt; ++y) {
            for (int x = icon_at.left; x < icon_at.left + 32 && x < w; ++x) {
                // Rows are stored one after the other, w pixels each. The comparison adds 0 or 1,
                // and the top byte of kIconColor is masked off because the grabbed pixels are
                // compared as plain colours.
                inside += pixels[static_cast<size_t>(y) * w + x] == (kIconColor & 0xFFFFFFu);
            }
        }
        EXPECT_EQ(inside, 32 * 32) << "the 32 x 32 image fills the icon control";
    });
}

TEST_F(dialog_test, SetIconReturnsThePreviousIcon) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        HICON icon = the_app.LoadIcon(kIcon);
        EXPECT_EQ(dlg.SetIcon(icon, TRUE), nullptr);
        // The big and the small icon are separate slots, so the small one is still empty after the
        // big one was set.
        EXPECT_EQ(dlg.SetIcon(icon, FALSE), nullptr);
        // Sending 0 clears the big icon and returns the one it held. The small one must survive
        // that, and it is then what keeps the Qt window's icon from being null below.
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(h, WM_SETICON, ICON_BIG, 0)), icon);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(h, WM_GETICON, ICON_SMALL, 0)), icon);
        QWidget* shown = shown_modal_widget();
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->windowIcon().isNull()) << "the icon becomes the window's";
    });
}

#endif

}  // namespace
}  // namespace ui_test
