// The keyboard focus across modal windows: when a message box or a nested
// dialog closes, the window under it is active again with its focus where it
// was, so that keys reach it as they did before.
#include "ui_fixture.h"

#include <algorithm>
#include <string>

namespace ui_test {
namespace {

// A window that does what the program's does: a click in its client area may
// open a message box, its second button a nested dialog, and a filter hands
// every key-down aimed at it or its controls to its own handler.
class owner_dialog : public CDialog {
public:
    // The default template has the three buttons the focus moves among; kPlainDialog gives a
    // window without controls.
    explicit owner_dialog(UINT id = kButtonsDialog) : CDialog(id) {}

    // Key-downs that reached OnKeyDown, in order, whether aimed at the window itself or forwarded
    // to it by the filter.
    std::vector<UINT> keys;
    // Runs inside OnLButtonDown before the base class sees the click, so a modal window opened
    // here has closed again by then. Empty means a plain click.
    std::function<void()> on_click;
    std::function<void()> on_second;

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
        keys.push_back(nChar);
        CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
        if (on_click) {
            on_click();
        }
        CDialog::OnLButtonDown(nFlags, point);
    }
    afx_msg void OnSecond() {
        if (on_second) {
            on_second();
        }
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(owner_dialog, CDialog)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(kSecondButton, OnSecond)
END_MESSAGE_MAP()

class focus_test : public ui_fixture {
protected:
    // Routes the key-downs of `dialog` and of its controls to its handler.
    void route_keys_to(HWND* dialog) {
        // The filter keeps the pointer, not the handle, so a test switches routing on and off by
        // changing its own variable. That variable has to live for as long as the filter may be
        // called.
        the_app.filter = [dialog](int code, MSG* m) -> BOOL {
            if (code != MSGF_DIALOGBOX || *dialog == nullptr || m->message != WM_KEYDOWN ||
                (m->hwnd != *dialog && !IsChild(*dialog, m->hwnd))) {
                return FALSE;
            }
            if (m->hwnd != *dialog) {
                // SendMessage runs the window's handler before it returns, so the key is already
                // recorded when the filter takes it from the control.
                SendMessage(*dialog, WM_KEYDOWN, m->wParam, m->lParam);
            }
            // Taking the key also keeps the dialog manager from acting on it: an arrow that passed
            // would move the focus to the next button.
            return TRUE;
        };
    }

    // Presses the right arrow; the window its key-down was aimed at, as the
    // filter saw it.
    static HWND filtered_right_arrow() {
        // Earlier messages are dropped so that the search below can find this key press only.
        the_app.seen.clear();
        orvik_test_key(VK_RIGHT);
        for (const filtered& f : the_app.seen) {
            if (f.code == MSGF_DIALOGBOX && f.msg.message == WM_KEYDOWN && f.msg.wParam == VK_RIGHT) {
                return f.msg.hwnd;
            }
        }
        // No such key-down reached the filter. This equals the handle of a missing control, so
        // callers compare it with a control they know exists.
        return nullptr;
    }
};

// The active window of `h`'s thread, asked there.
HWND active_window_of(HWND h) {
    HWND active = nullptr;
    on_window_thread(h, [&] { active = GetActiveWindow(); });
    return active;
}

// Answers the next message box with Enter, as the user would.
void answer_next_box_with_enter(HWND* box_seen) {
    // Only queues the answer; the callback runs once the box is open. It must therefore be called
    // before AfxMessageBox, and box_seen must stay valid until the box has closed.
    orvik_test_on_next_modal([box_seen](HWND box) {
        *box_seen = box;
        EXPECT_EQ(orvik_test_active_modal(), box);
        orvik_test_key(VK_RETURN);
        EXPECT_FALSE(IsWindowVisible(box)) << "Enter answered the box";
    });
}

// What becomes of the focused control while the modal window is open.
// first_hidden: the focused control is disabled and the first tab stop hidden.
enum class meanwhile { nothing, destroyed, disabled, first_hidden };

// One row of the table below. focus_after differs from focus_id just where the focused control can
// no longer take the focus when the modal window closes.
struct focus_case {
    const char* name;
    UINT focus_id;  // the control focused before the modal window opens
    bool nested;    // a nested dialog rather than a message box
    meanwhile what;
    UINT focus_after;  // the control focused once it has closed
};

// GoogleTest finds this through the parameter's namespace and prints the case name in failure
// messages instead of raw bytes.
void PrintTo(const focus_case& c, std::ostream* os) {
    *os << c.name;
}

class modal_focus : public focus_test, public ::testing::WithParamInterface<focus_case> {};

TEST_P(modal_focus, ComesBackToTheOwnerWhenTheModalWindowCloses) {
    const focus_case& c = GetParam();
    owner_dialog dlg;
    HWND dialog = nullptr;  // while keys are routed
    HWND focused = nullptr;
    HWND box = nullptr;
    HWND inner_focus = nullptr;
    route_keys_to(&dialog);
    auto change_focused = [&]() {
        if (c.what == meanwhile::destroyed) {
            on_window_thread(focused, [&] { ASSERT_TRUE(DestroyWindow(focused)); });
            ASSERT_FALSE(IsWindow(focused));
        } else if (c.what == meanwhile::disabled) {
            EnableWindow(focused, FALSE);
        } else if (c.what == meanwhile::first_hidden) {
            EnableWindow(focused, FALSE);
            ShowWindow(GetDlgItem(GetParent(focused), IDOK), SW_HIDE);
        }
    };
    dlg.on_click = [&]() {
        orvik_test_on_next_modal([&](HWND shown) {
            box = shown;
            change_focused();
            orvik_test_key(VK_RETURN);
            EXPECT_FALSE(IsWindowVisible(shown)) << "Enter answered the box";
        });
        EXPECT_EQ(AfxMessageBox("道路ではありません"), IDOK);
    };
    probe_dialog inner;
    dlg.on_second = [&]() {
        orvik_test_on_next_modal([&](HWND shown) {
            inner_focus = orvik_test_focus();
            EXPECT_EQ(inner_focus, GetDlgItem(shown, IDOK)) << "the nested dialog has the focus";
            change_focused();
            end_dialog(shown, IDOK);
        });
        EXPECT_EQ(inner.DoModal(), IDOK);
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        focused = GetDlgItem(h, c.focus_id);
        set_focus(focused);
        ASSERT_EQ(orvik_test_focus(), focused);
        if (c.nested) {
            // Sent, not clicked: a click would move the focus to the button.
            SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(h, kSecondButton)));
            EXPECT_NE(inner_focus, nullptr);
        } else {
            orvik_test_click(h, 2, 100);
            EXPECT_NE(box, nullptr);
            EXPECT_EQ(orvik_test_message_boxes().size(), 1u);
        }
        EXPECT_EQ(orvik_test_active_modal(), h);
        EXPECT_EQ(active_window_of(h), h) << "the owner is active again";
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, c.focus_after));
        orvik_test_process_events();
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, c.focus_after)) << "and stays so once events have run";

        dialog = h;
        EXPECT_EQ(filtered_right_arrow(), GetDlgItem(h, c.focus_after)) << "the key comes from the control";
        EXPECT_EQ(dlg.keys, std::vector<UINT>{VK_RIGHT}) << "and reaches the window's handler";
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, c.focus_after));
        dialog = nullptr;
        end_dialog(h, IDOK);
    });
}

// With nothing changed, the focus returns to the same control. With the second button destroyed or
// disabled it goes to the first tab stop, IDOK. In the last two rows the second button is disabled
// and IDOK hidden, so the search passes both and ends at IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Modals, modal_focus,
    ::testing::Values(
        focus_case{"MessageBoxOverTheFirstButton", IDOK, false, meanwhile::nothing, IDOK},
        focus_case{"MessageBoxOverAnotherButton", IDCANCEL, false, meanwhile::nothing, IDCANCEL},
        focus_case{"NestedDialogOverAnotherButton", IDCANCEL, true, meanwhile::nothing, IDCANCEL},
        focus_case{"NestedDialogOverTheSecondButton", kSecondButton, true, meanwhile::nothing, kSecondButton},
        focus_case{"FocusedButtonGoneUnderTheBox", kSecondButton, false, meanwhile::destroyed, IDOK},
        focus_case{"FocusedButtonGoneUnderTheDialog", kSecondButton, true, meanwhile::destroyed, IDOK},
        focus_case{"FocusedButtonDisabledUnderTheBox", kSecondButton, false, meanwhile::disabled, IDOK},
        focus_case{"FocusedButtonDisabledUnderTheDialog", kSecondButton, true, meanwhile::disabled, IDOK},
        focus_case{"FirstTabStopHiddenUnderTheBox", kSecondButton, false, meanwhile::first_hidden, IDCANCEL},
        focus_case{"FirstTabStopHiddenUnderTheDialog", kSecondButton, true, meanwhile::first_hidden,
                   IDCANCEL}),
    [](const ::testing::TestParamInfo<focus_case>& info) { return std::string(info.param.name); });

TEST_F(focus_test, EachLevelOfNestedModalsGetsItsOwnFocusBack) {
    owner_dialog outer;
    owner_dialog inner;
    HWND box = nullptr;
    HWND inner_handle = nullptr;
    HWND inner_focus_after_box = nullptr;
    HWND inner_cancel = nullptr;
    inner.on_click = [&]() {
        answer_next_box_with_enter(&box);
        AfxMessageBox("内側");
    };
    outer.on_second = [&]() {
        orvik_test_on_next_modal([&](HWND h) {
            inner_handle = h;
            inner_cancel = GetDlgItem(h, IDCANCEL);
            set_focus(inner_cancel);
            orvik_test_click(h, 2, 100);
            EXPECT_EQ(active_window_of(h), h);
            inner_focus_after_box = orvik_test_focus();
            EXPECT_EQ(filtered_right_arrow(), inner_focus_after_box);
            end_dialog(h, IDOK);
        });
        inner.DoModal();
    };
    orvik_test_run_modal(outer, [&](HWND h) {
        set_focus(GetDlgItem(h, kSecondButton));
        SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0);
        ASSERT_NE(inner_handle, nullptr);
        EXPECT_NE(box, nullptr);
        EXPECT_EQ(inner_focus_after_box, inner_cancel) << "the inner dialog's own focus";
        EXPECT_EQ(active_window_of(h), h);
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton)) << "the outer dialog's own focus";
        EXPECT_EQ(filtered_right_arrow(), GetDlgItem(h, kSecondButton));
    });
    EXPECT_EQ(orvik_test_message_boxes().size(), 1u);
}

// ---- The default button and the focus, as shown --------------------------

// Whether button `id` of `dialog` has the default push button's style.
bool is_default(HWND dialog, int id) {
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

TEST_F(focus_test, DefaultButtonStyleFollowsTheFocusAmongButtons) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        EXPECT_TRUE(is_default(h, IDOK)) << "the template's default push button";
        EXPECT_FALSE(is_default(h, kSecondButton));
        orvik_test_key(VK_TAB);
        ASSERT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton));
        EXPECT_TRUE(is_default(h, kSecondButton)) << "a push button with the focus is the default one";
        EXPECT_FALSE(is_default(h, IDOK));
        EXPECT_EQ(LOWORD(SendMessage(h, DM_GETDEFID, 0, 0)), IDOK)
            << "the dialog's default stays the template's";
        // The dialog itself does not keep the focus: it hands it on to a
        // control.
        set_focus(h);
        HWND focus = orvik_test_focus();
        EXPECT_TRUE(focus != nullptr && IsChild(h, focus)) << "focus " << focus;
    });
}

// A dialog without controls holds the focus itself, and has it back once a
// message box it opened has gone.
TEST_F(focus_test, WindowWithoutControlsTakesTheKeysAgainAfterAMessageBox) {
    owner_dialog dlg(kPlainDialog);
    HWND box = nullptr;
    dlg.on_click = [&]() {
        answer_next_box_with_enter(&box);
        AfxMessageBox("道路ではありません");
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        ASSERT_EQ(orvik_test_focus(), h);
        orvik_test_click(h, 5, 5);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(active_window_of(h), h);
        EXPECT_EQ(orvik_test_focus(), h);
#ifndef _WIN32
        // Our layer only: the arrows aimed at a dialog with no control reach
        // its client area (see dialog_key); the system's dialog manager
        // keeps them.
        orvik_test_key(VK_LEFT);
        EXPECT_EQ(dlg.keys, std::vector<UINT>{VK_LEFT}) << "the client area has the keys";
#endif
    });
    orvik_test_message_boxes();
}

// The pixels the dialog shows where control `id` is.
std::vector<uint32_t> control_pixels(HWND dialog, int id) {
    // The rectangle is used as an index into the picture of the dialog, so it has to be relative
    // to the same origin as that picture.
    RECT r = child_rect(dialog, GetDlgItem(dialog, id));
    std::vector<uint32_t> all;
    int w = 0;
    int h = 0;
    std::vector<uint32_t> out;
    if (!orvik_test_grab(dialog, all, w, h)) {
        // A failed grab gives an empty vector, as does a control wholly outside the picture;
        // callers have to check for it.
        return out;
    }
    // Clipped to the picture, since a control may reach past its edge: a top of -3 starts at row
    // 0, and a bottom of 120 in a picture 100 high stops at 100.
    int top = std::max(0, static_cast<int>(r.top));
    int bottom = std::min(h, static_cast<int>(r.bottom));
    int left = std::max(0, static_cast<int>(r.left));
    int right = std::min(w, static_cast<int>(r.right));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // Rows follow one another, w pixels each: with w = 200, the pixel at x = 5, y = 2 is
            // number 405.
            out.push_back(all[static_cast<size_t>(y) * w + x]);
        }
    }
    return out;
}

// The focus and the default button are marked on screen: a push button
// looks otherwise with them than without.
TEST_F(focus_test, FocusAndDefaultAreBothSeenOnScreen) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        ASSERT_EQ(orvik_test_focus(), GetDlgItem(h, IDOK));
        std::vector<uint32_t> ok_marked = control_pixels(h, IDOK);
        std::vector<uint32_t> second_plain = control_pixels(h, kSecondButton);
        set_focus(GetDlgItem(h, kSecondButton));
        std::vector<uint32_t> ok_plain = control_pixels(h, IDOK);
        std::vector<uint32_t> second_marked = control_pixels(h, kSecondButton);
        ASSERT_FALSE(ok_plain.empty());
        ASSERT_FALSE(second_plain.empty());
        EXPECT_NE(ok_marked, ok_plain) << "the focus is marked from the start";
        EXPECT_NE(second_plain, second_marked) << "the button given the focus is marked";
    });
}

}  // namespace
}  // namespace ui_test
