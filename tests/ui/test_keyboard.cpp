// Keyboard input: the message filter sees each key first; the dialog's own
// keyboard handling comes after it; the client area's keys reach its handlers.
#include "ui_fixture.h"

#ifndef _WIN32
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QWidget>
#endif

namespace ui_test {
namespace {

// Keys go through the test seam to a modal probe dialog, and the checks follow them along their
// way. The application's filter comes first: the_app.seen holds what it was shown, and a filter
// that returns TRUE keeps the key from going further. What it lets through shows up as a focus
// move, a dialog result or an entry in the probe's lists of events, keys and characters. Tests
// that count filtered messages clear the_app.seen just before the key, so that earlier traffic is
// not counted.
class keyboard_test : public ui_fixture {};

// Keeps the order in which the filter saw them. Only WM_KEYDOWN with the given hook code counts: a
// key pressed with Alt (WM_SYSKEYDOWN) is left out, and so is one read by a menu's loop unless
// MSGF_MENU is asked for.
std::vector<filtered> key_downs(const std::vector<filtered>& seen, int code = MSGF_DIALOGBOX) {
    std::vector<filtered> out;
    for (const filtered& f : seen) {
        if (f.code == code && f.msg.message == WM_KEYDOWN) {
            out.push_back(f);
        }
    }
    return out;
}

TEST_F(keyboard_test, FilterSeesTheKeyDownOfTheFocusedControlFirst) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        HWND ok = GetDlgItem(h, IDOK);
        ASSERT_EQ(orvik_test_focus(), ok) << "the first tab stop has the focus";
        the_app.seen.clear();
        orvik_test_key(VK_RIGHT);
        std::vector<filtered> downs = key_downs(the_app.seen);
        ASSERT_EQ(downs.size(), 1u);
        const MSG& m = downs[0].msg;
        EXPECT_EQ(m.hwnd, ok);
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_RIGHT));
        EXPECT_EQ(m.lParam & 0xFFFF, 1) << "repeat count";
        // The right arrow shares scan code 0x4D with the 6 of the numeric pad; the extended bit
        // checked next tells the two apart.
        EXPECT_EQ((m.lParam >> 16) & 0xFF, 0x4D) << "scan code";
        EXPECT_NE(m.lParam & (1 << 24), 0) << "an arrow is an extended key";
        // The cast to the unsigned 32-bit DWORD keeps the shift from bringing in copies of the
        // sign bit. Bit 31 alone is left: 0 for a press, 1 for a release.
        EXPECT_EQ(static_cast<DWORD>(m.lParam) >> 31, 0u) << "a key-down";
        bool saw_up = false;
        for (const filtered& f : the_app.seen) {
            if (f.msg.message == WM_KEYUP && f.msg.wParam == VK_RIGHT) {
                saw_up = true;
                // A release has both top bits set, bit 30 for a key that was down before and bit
                // 31 for the transition, so the shift by 30 leaves binary 11, which is 3.
                EXPECT_EQ(static_cast<DWORD>(f.msg.lParam) >> 30, 3u) << "previous state and transition bits";
            }
        }
        EXPECT_TRUE(saw_up);
        EXPECT_TRUE(dlg.keys_down.empty()) << "a control's keys do not reach the dialog's handler";
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton))
            << "the dialog manager's arrow keys, after the filter: the next button of the group";
    });
}

// One key pressed on one focused control. A result of 0 does double duty: it tells the test that
// the dialog must still be open after the key, and it is the value the test then ends the dialog
// with.
struct dialog_key_case {
    const char* name;
    UINT vk;
    UINT focus_id;  // control focused first
    bool eat;       // the filter takes the key-down away
    // What must follow: the dialog's result (0: still open), the event
    // recorded last, the control focused afterwards (0: unchecked).
    INT_PTR result;
    const char* last_event;
    UINT focus_after;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const dialog_key_case& c, std::ostream* os) {
    *os << c.name;
}

class dialog_key : public keyboard_test, public ::testing::WithParamInterface<dialog_key_case> {};

TEST_P(dialog_key, FilterDecidesBeforeTheDialogsHandling) {
    const dialog_key_case& c = GetParam();
    probe_dialog dlg;
    // Takes only the key-down under test, and only in the cases that ask for it; its key-up and
    // all other messages pass.
    the_app.filter = [&](int code, MSG* m) -> BOOL {
        return c.eat && code == MSGF_DIALOGBOX && m->message == WM_KEYDOWN && m->wParam == c.vk;
    };
    INT_PTR result = orvik_test_run_modal(dlg, [&](HWND h) {
        // As the dialog manager moves it, the default push button with it.
        on_window_thread(h, [&] {
            // TRUE as the last argument makes wParam the handle of the control to focus; with
            // FALSE it would be a next-or-previous flag.
            SendMessage(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(h, c.focus_id)), TRUE);
        });
        orvik_test_key(c.vk);
        // Hidden once the key ended it (on the system, destroyed meanwhile).
        if (c.result != 0) {
            EXPECT_FALSE(IsWindowVisible(h)) << "the key ended the dialog";
            return;
        }
        EXPECT_TRUE(IsWindowVisible(h)) << "the dialog is still open";
        if (c.focus_after != 0) {
            EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, c.focus_after));
        }
        // Ends the dialog with the 0 that the case expects, so one comparison after the run serves
        // both the ended and the still open cases.
        end_dialog(h, 0);
    });
    EXPECT_EQ(result, c.result);
    // Guards the size() - 2 below, which would wrap round to a huge index with fewer than two
    // events.
    ASSERT_GE(dlg.events.size(), 2u);
    EXPECT_EQ(dlg.events.back(), "destroy");
    // The entry before "destroy" is the last thing the key caused. EnterOnTheDefault ends in "ok",
    // "destroy"; EnterEaten ends in "init", "destroy", so no button was pressed.
    EXPECT_EQ(dlg.events[dlg.events.size() - 2], c.last_event);
}

// The Eaten rows repeat a key with the filter taking it, to show that the effect goes with it.
// TabMovesTheFocus and TabEaten both end with 0 and "init", so the focus alone tells them apart:
// kSecondButton for the first, IDOK for the second.
INSTANTIATE_TEST_SUITE_P(
    Keys, dialog_key,
    ::testing::Values(dialog_key_case{"EnterPressesTheFocusedButton", VK_RETURN, IDCANCEL, false, IDCANCEL,
                                      "cancel", 0},
                      dialog_key_case{"EnterOnTheDefault", VK_RETURN, IDOK, false, IDOK, "ok", 0},
                      dialog_key_case{"EnterEaten", VK_RETURN, IDOK, true, 0, "init", IDOK},
                      dialog_key_case{"EnterOnAPlainButton", VK_RETURN, kSecondButton, false, 0, "second", 0},
                      dialog_key_case{"EscapeCancels", VK_ESCAPE, IDOK, false, IDCANCEL, "cancel", 0},
                      dialog_key_case{"EscapeEaten", VK_ESCAPE, IDOK, true, 0, "init", IDOK},
                      dialog_key_case{"SpacePressesTheFocusedButton", VK_SPACE, kSecondButton, false, 0,
                                      "second", kSecondButton},
                      dialog_key_case{"SpaceEaten", VK_SPACE, kSecondButton, true, 0, "init", kSecondButton},
                      dialog_key_case{"TabMovesTheFocus", VK_TAB, IDOK, false, 0, "init", kSecondButton},
                      dialog_key_case{"TabEaten", VK_TAB, IDOK, true, 0, "init", IDOK}),
    [](const ::testing::TestParamInfo<dialog_key_case>& info) { return std::string(info.param.name); });

TEST_F(keyboard_test, ArrowKeysMoveTheFocusWithinTheGroupAndWrap) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine's arrow keys stop on the group's static text instead of passing over it";
#endif
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        auto [ok, second, cancel] = buttons_of(h);
        // Right and down step forward, left and up step back. From OK the keys below give second,
        // cancel, OK again by wrapping past the end, cancel by wrapping past the start, then
        // second.
        struct step {
            UINT vk;
            HWND focus_after;
        };
        // The dialog's buttons are one group: the first control starts it.
        for (const step& s : {step{VK_RIGHT, second}, step{VK_DOWN, cancel}, step{VK_RIGHT, ok},
                              step{VK_LEFT, cancel}, step{VK_UP, second}}) {
            orvik_test_key(s.vk);
            EXPECT_EQ(orvik_test_focus(), s.focus_after) << "after key " << s.vk;
        }
        // The focus is on the second button here, so the next step forward would be cancel; with
        // that disabled, the move goes on and wraps to OK.
        EnableWindow(cancel, FALSE);
        orvik_test_key(VK_RIGHT);
        EXPECT_EQ(orvik_test_focus(), ok) << "a disabled button is passed over";
        EXPECT_TRUE(dlg.keys_down.empty()) << "arrows aimed at a button move the focus only";
    });
}

TEST_F(keyboard_test, TabCyclesThroughTheTabStopsBothWays) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        auto [ok, second, cancel] = buttons_of(h);
        std::vector<HWND> forward;
        // Three tab stops and three Tabs make a full round that ends on OK, which is also where
        // the backward round below starts.
        for (int i = 0; i < 3; ++i) {
            orvik_test_key(VK_TAB);
            forward.push_back(orvik_test_focus());
        }
        EXPECT_EQ(forward, (std::vector<HWND>{second, cancel, ok}));
        std::vector<HWND> backward;
        for (int i = 0; i < 3; ++i) {
            orvik_test_key(VK_TAB, ORVIK_TEST_SHIFT);
            backward.push_back(orvik_test_focus());
        }
        EXPECT_EQ(backward, (std::vector<HWND>{cancel, second, ok}));
    });
}

TEST_F(keyboard_test, ClientAreaKeysReachTheWindowsHandlers) {
    probe_dialog dlg(kPlainDialog);
    orvik_test_run_modal(dlg, [&](HWND h) {
#ifdef _WIN32
        // The system's dialog manager keeps the arrows of a dialog without
        // controls; our layer hands them to the dialog.
        const std::vector<UINT> keys = {'A'};
#else
        const std::vector<UINT> keys = {'A', VK_LEFT};
#endif
        the_app.seen.clear();
        for (UINT vk : keys) {
            orvik_test_key(vk);
        }
        EXPECT_EQ(dlg.keys_down, keys);
        EXPECT_EQ(dlg.keys_up, keys);
        // The code 'A' names the key and not a letter, so without Shift it gives a small 'a'. The
        // arrow appears in both key lists but gives no character.
        EXPECT_EQ(dlg.chars, std::vector<UINT>{'a'}) << "a character only for the key that makes one";
        std::vector<filtered> downs = key_downs(the_app.seen);
        ASSERT_EQ(downs.size(), keys.size());
        EXPECT_EQ(downs[0].msg.hwnd, h);
        // The character passes the filter as well.
        bool char_filtered = false;
        for (const filtered& f : the_app.seen) {
            char_filtered |= f.msg.message == WM_CHAR && f.msg.wParam == 'a';
        }
        EXPECT_TRUE(char_filtered);
    });
}

TEST_F(keyboard_test, EatenKeyDownMakesNoCharacter) {
    probe_dialog dlg(kPlainDialog);
    // Only the key-down is taken. The character is made from it and so never comes, while the
    // key-up is a message of its own and still reaches the dialog.
    the_app.filter = [](int, MSG* m) -> BOOL { return m->message == WM_KEYDOWN; };
    orvik_test_run_modal(dlg, [&](HWND) { orvik_test_key('B'); });
    EXPECT_TRUE(dlg.keys_down.empty());
    EXPECT_TRUE(dlg.chars.empty());
    EXPECT_EQ(dlg.keys_up, std::vector<UINT>{'B'});
}

TEST_F(keyboard_test, EnterAndEscapeWorkWithoutControls) {
    // Each key ends its dialog, so each needs a fresh one. With no button to press, Enter still
    // gives IDOK and Escape IDCANCEL.
    probe_dialog enter(kPlainDialog);
    EXPECT_EQ(orvik_test_run_modal(enter, [](HWND) { orvik_test_key(VK_RETURN); }), IDOK);
    probe_dialog escape(kPlainDialog);
    EXPECT_EQ(orvik_test_run_modal(escape, [](HWND) { orvik_test_key(VK_ESCAPE); }), IDCANCEL);
    EXPECT_TRUE(enter.keys_down.empty()) << "the dialog's keyboard handling took Enter";
}

// The routing the program relies on: a filter that hands every key-down aimed
// at a control to the dialog's own handler and takes it from the control.
TEST_F(keyboard_test, FilterCanRouteControlKeysToTheDialog) {
    probe_dialog dlg;
    HWND dialog = nullptr;
    the_app.filter = [&](int, MSG* m) -> BOOL {
        // While `dialog` is null the filter lets everything pass. It is set once the dialog is up
        // and cleared before the dialog is ended, so only the keys in between are routed.
        if (dialog == nullptr || m->message != WM_KEYDOWN ||
            (m->hwnd != dialog && !IsChild(dialog, m->hwnd))) {
            return FALSE;
        }
        if (m->hwnd != dialog) {
            // A sent message goes straight to the window procedure and not through the filter, so
            // the filter is not entered again for the same key.
            SendMessage(dialog, WM_KEYDOWN, m->wParam, m->lParam);
        }
        return TRUE;
    };
    INT_PTR result = orvik_test_run_modal(dlg, [&](HWND h) {
        dialog = h;
        set_focus(GetDlgItem(h, kSecondButton));
        for (UINT vk : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SPACE, VK_TAB, VK_RETURN, VK_ESCAPE}) {
            orvik_test_key(vk);
        }
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton));
        EXPECT_TRUE(IsWindow(h));
        dialog = nullptr;
        // 9 is neither IDOK nor IDCANCEL, so the result checked below can only come from this call
        // and not from the routed Enter or Escape.
        end_dialog(h, 9);
    });
    EXPECT_EQ(result, 9);
    EXPECT_EQ(dlg.keys_down,
              (std::vector<UINT>{VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SPACE, VK_TAB, VK_RETURN, VK_ESCAPE}));
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "destroy"})) << "no button was pressed";
}

TEST_F(keyboard_test, InitialFocusFollowsOnInitDialogsResult) {
    probe_dialog first;
    orvik_test_run_modal(first, [&](HWND h) { EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, IDOK)); });
    probe_dialog own;
    // FALSE from the init handler means that it has set the focus itself. With TRUE the dialog
    // manager would give the focus to the first tab stop, as in the first dialog, and undo the
    // SetFocus.
    own.init_result = FALSE;
    own.on_init = [](probe_dialog& d) { d.GetDlgItem(kSecondButton)->SetFocus(); };
    orvik_test_run_modal(own, [&](HWND h) { EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton)); });
}

TEST_F(keyboard_test, F1AsksTheApplicationForHelp) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        orvik_test_key(VK_F1);
        EXPECT_TRUE(IsWindow(h));
    });
    EXPECT_EQ(orvik_test_beeps(), 1) << "CWinApp::OnHelp answers: no help viewer";
}

TEST_F(keyboard_test, AltF4Closes) {
    probe_dialog dlg;
    // Alt+F4 reaches the dialog as the system command SC_CLOSE, and closing ends it with the same
    // result as a cancel.
    EXPECT_EQ(orvik_test_run_modal(dlg, [](HWND) { orvik_test_key(VK_F4, ORVIK_TEST_ALT); }), IDCANCEL);
    EXPECT_EQ(dlg.commands, std::vector<UINT>{SC_CLOSE});
}

TEST_F(keyboard_test, AltAndAMnemonicPressTheButtonAfterTheFilter) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        // With Alt held a letter arrives as WM_SYSKEYDOWN and not WM_KEYDOWN, so this is the
        // message to take to keep the mnemonic from working.
        the_app.filter = [](int, MSG* m) -> BOOL { return m->message == WM_SYSKEYDOWN; };
        orvik_test_key('S', ORVIK_TEST_ALT);
        EXPECT_EQ(dlg.events.back(), "init") << "the filter took it";
        the_app.filter = nullptr;
        orvik_test_key('S', ORVIK_TEST_ALT);
        EXPECT_EQ(dlg.events.back(), "second");
        // No button has this mnemonic, so the key must leave the dialog open.
        orvik_test_key('Q', ORVIK_TEST_ALT);
        EXPECT_TRUE(IsWindow(h));
    });
}

TEST_F(keyboard_test, KeyStateFollowsTheInput) {
    probe_dialog dlg(kPlainDialog);
    SHORT shift_during = 0;
    dlg.on_second = nullptr;
    orvik_test_run_modal(dlg, [&](HWND) {
        // The state is read inside the filter, while the key-down is being handled; once the
        // seam's call has returned, Shift need no longer be down.
        the_app.filter = [&](int, MSG* m) -> BOOL {
            if (m->message == WM_KEYDOWN && m->wParam == 'C') {
                shift_during = GetKeyState(VK_SHIFT);
            }
            return FALSE;
        };
        orvik_test_key('C', ORVIK_TEST_SHIFT);
    });
    // The high bit of the state means that the key is down.
    EXPECT_NE(shift_during & 0x8000, 0);
    EXPECT_EQ(dlg.chars, std::vector<UINT>{'C'});
}

#ifndef _WIN32
// Linux only: Qt key events whose modifiers are out of step with the key,
// which no input through the seam makes.
TEST_F(keyboard_test, KeyStateIsThatOfTheMessageBeingHandled) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        ASSERT_EQ(orvik_test_focus(), GetDlgItem(h, IDOK));
        // Shift+Tab, and Shift let go before the program reads the Tab.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Qt reports Shift+Tab as a key of its own, Key_Backtab.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("\t"));
        QCoreApplication::sendEvent(focus, &tab);
        // As the window system gives it: the state before the release, which
        // Qt turns into the state after it.
        QKeyEvent shift_up(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::sendEvent(focus, &shift_up);
        // Both events have been delivered before the loop runs here. Had the Tab been read with
        // the later Shift state, it would have moved forward from OK to the second button instead
        // of back to cancel.
        orvik_test_process_events();
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, IDCANCEL)) << "Shift was held when the Tab was pressed";
        // The state is negative while a key is down, so zero or more means released.
        EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "and is not any more";
    });
}

// Linux only: the Windows driver's Alt+Space waits on the menu loop it opens.
TEST_F(keyboard_test, AltSpaceOpensTheSystemMenuWithItsKeysFiltered) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        the_app.seen.clear();
        orvik_test_key(VK_SPACE, ORVIK_TEST_ALT);
        orvik_test_key(VK_ESCAPE);  // leaves the menu
        bool sys_key = false;
        bool menu_key = false;
        for (const filtered& f : the_app.seen) {
            // The hook code tells which loop read the key: the dialog's own loop passes
            // MSGF_DIALOGBOX, the open menu's loop MSGF_MENU.
            sys_key |= f.code == MSGF_DIALOGBOX && f.msg.message == WM_SYSKEYDOWN && f.msg.wParam == VK_SPACE;
            menu_key |= f.code == MSGF_MENU && f.msg.message == WM_KEYDOWN && f.msg.wParam == VK_ESCAPE;
        }
        EXPECT_TRUE(sys_key) << "Alt+Space is a system key-down";
        EXPECT_TRUE(menu_key) << "the open menu passed its keys through the filter";
        EXPECT_EQ(dlg.commands, std::vector<UINT>{SC_KEYMENU});
        // The Escape closed the menu only; read by the dialog, it would have cancelled it.
        EXPECT_TRUE(IsWindow(h));
    });
}

// Linux only: our layer's own source of a key's MSG::pt, where it last saw
// the mouse, instead of asking the window system for the cursor on every key.
TEST_F(keyboard_test, KeyMessagesCarryTheLastMousePositionSeen) {
    probe_dialog dlg(kPlainDialog);
    orvik_test_run_modal(dlg, [&](HWND h) {
        // A decoy: a message position taken from the window system's cursor would show this point
        // and not the click's.
        QCursor::setPos(QPoint(7, 9));
        POINT click = {30, 20};
        orvik_test_click(h, click.x, click.y);
        // MSG::pt is in screen coordinates while the click was given in client ones, so the point
        // is converted before it is compared.
        ClientToScreen(h, &click);
        // If the click fell on the decoy point, the checks below could not tell the two sources
        // apart.
        ASSERT_FALSE(click.x == 7 && click.y == 9);
        the_app.seen.clear();
        orvik_test_key(VK_LEFT);
        std::vector<filtered> downs = key_downs(the_app.seen);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].msg.pt.x, click.x);
        EXPECT_EQ(downs[0].msg.pt.y, click.y);
    });
}

#endif

}  // namespace
}  // namespace ui_test
