// A message box shuts its owner out while it runs, gives it back before it
// hides, and an activation hook (WH_CBT, HCBT_ACTIVATE) sees the box at the
// size it is shown with, so that a hook that centres it centres it. The box
// is a dialog whose windows a program can find: its text, icon and buttons.
#include "ui_fixture.h"

#include <algorithm>
#include <utility>

namespace ui_test {
namespace {

// Raises message boxes with MessageBoxA and checks what other windows, hooks and the box's own
// children look like while it is up. The tests arm a callback through orvik_test_on_next_modal
// first, because MessageBoxA returns only when the box has been answered; the callback stores what
// it sees, and the checks follow the return. Hook and window procedures take no user pointer, so
// they share namespace globals with their test, which resets them before the box opens. The
// parameterised tests run a table of box types, reading the child windows into a plain struct and
// answering by key.
class msgbox_owner_test : public ui_fixture {};

TEST_F(msgbox_owner_test, OwnerIsDisabledWhileTheBoxRunsAndEnabledAfter) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            // Starts as true so that a callback that never runs fails the check below instead of
            // passing it.
            bool enabled_inside = true;
            HWND box = nullptr;
            orvik_test_on_next_modal([&](HWND shown) {
                box = shown;
                enabled_inside = IsWindowEnabled(h) != FALSE;
            });
            EXPECT_EQ(MessageBoxA(h, "text", "caption", MB_OK), IDOK);
            EXPECT_NE(box, nullptr);
            EXPECT_FALSE(enabled_inside) << "the owner took input under its message box";
            EXPECT_TRUE(IsWindowEnabled(h));
            end_dialog(h, IDOK);
        });
    });
}

// The owner is filled in by the test before the hook is installed; the other two fields are the
// hook's answer, read after the box has closed.
struct activation_seen {
    HWND owner = nullptr;
    HWND box = nullptr;
    RECT at_hook = {};
};
activation_seen g_seen;
HHOOK g_cbt = nullptr;

// Centres any window other than the owner over the owner as it is activated.
LRESULT CALLBACK centring_hook(int code, WPARAM wparam, LPARAM lparam) {
    HWND window = reinterpret_cast<HWND>(wparam);
    // The null test limits the work to the first window activated other than the owner. Without it
    // a later activation would overwrite at_hook with another rectangle.
    if (code == HCBT_ACTIVATE && window != g_seen.owner && g_seen.box == nullptr) {
        g_seen.box = window;
        RECT r = {}, o = {};
        GetWindowRect(window, &r);
        GetWindowRect(g_seen.owner, &o);
        int w = r.right - r.left, h = r.bottom - r.top;
        // With an owner spanning 0 to 400 and a box 200 wide, x is 0 + (400 - 200) / 2 = 100. An
        // odd difference loses half a pixel to integer division, which the test's tolerance of 1
        // allows for.
        int x = o.left + ((o.right - o.left) - w) / 2, y = o.top + ((o.bottom - o.top) - h) / 2;
        // SWP_NOSIZE makes the two zeros after y meaningless, and SWP_NOACTIVATE keeps the move
        // from asking for another activation inside the activation hook.
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Read back after the move, so that a box resized or moved later no longer matches this
        // rectangle.
        GetWindowRect(window, &g_seen.at_hook);
    }
    // For HCBT_ACTIVATE a nonzero result forbids the activation, so the result comes from the next
    // hook and is not made up here.
    return CallNextHookEx(g_cbt, code, wparam, lparam);
}

TEST_F(msgbox_owner_test, ActivationHookSeesTheRectangleTheBoxIsShownWith) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            g_seen = {};
            // The owner has to be known before the hook goes in, or the owner's own activation
            // could be taken for the box's.
            g_seen.owner = h;
            // A null module is allowed because the procedure lives in this process and the hook is
            // limited to one thread. The code already runs on the window's thread, so the current
            // thread id is the right one.
            g_cbt = SetWindowsHookExW(WH_CBT, &centring_hook, nullptr, GetCurrentThreadId());
            ASSERT_NE(g_cbt, nullptr);
            RECT shown = {};
            HWND box = nullptr;
            orvik_test_on_next_modal([&](HWND b) {
                box = b;
                GetWindowRect(b, &shown);
            });
            MessageBoxA(h, "A text long enough to make the box wider than it starts", "caption", MB_OKCANCEL);
            // Removed before the assertions: a failing ASSERT leaves the lambda at once and would
            // leave the hook installed for later tests.
            UnhookWindowsHookEx(g_cbt);
            g_cbt = nullptr;
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(g_seen.box, box);
            EXPECT_TRUE(EqualRect(&shown, &g_seen.at_hook))
                << "hook saw " << g_seen.at_hook.left << "," << g_seen.at_hook.top << " "
                << g_seen.at_hook.right << "," << g_seen.at_hook.bottom << "; shown at " << shown.left << ","
                << shown.top << " " << shown.right << "," << shown.bottom;
            RECT owner = {};
            GetWindowRect(h, &owner);
            // Both midpoints are rounded down. An owner from 0 to 400 and a box 101 wide give x =
            // 149 and a box from 149 to 250, whose midpoint is 199 against the owner's 200.
            EXPECT_NEAR((shown.left + shown.right) / 2, (owner.left + owner.right) / 2, 1) << "off-centre";
            EXPECT_NEAR((shown.top + shown.bottom) / 2, (owner.top + owner.bottom) / 2, 1) << "off-centre";
            end_dialog(h, IDOK);
        });
    });
}

// Null until the box is shown, which tells owner_watch that there is no box yet to look at.
HWND g_owner_enabled_box = nullptr;
bool g_box_visible_at_enable = true;
WNDPROC g_owner_proc = nullptr;

// The owner's procedure, watching for WM_ENABLE.
LRESULT CALLBACK owner_watch(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    // A nonzero wparam means the window is being enabled. The message that disables the owner as
    // the box opens has zero there and is passed over.
    if (message == WM_ENABLE && wparam && g_owner_enabled_box != nullptr) {
        g_box_visible_at_enable = IsWindowVisible(g_owner_enabled_box) != FALSE;
    }
    // The saved value may be a special handle and not a plain function address, so it has to go
    // through CallWindowProcW.
    return CallWindowProcW(g_owner_proc, h, message, wparam, lparam);
}

TEST_F(msgbox_owner_test, OwnerIsEnabledBeforeTheBoxHides) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            g_owner_enabled_box = nullptr;
            g_box_visible_at_enable = true;
            g_owner_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&owner_watch)));
            orvik_test_on_next_modal([&](HWND box) { g_owner_enabled_box = box; });
            EXPECT_EQ(MessageBoxA(h, "text", "caption", MB_OK), IDOK);
            // The original procedure goes back before the dialog ends, so that its teardown no
            // longer passes through owner_watch.
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_owner_proc));
            EXPECT_NE(g_owner_enabled_box, nullptr);
            EXPECT_TRUE(g_box_visible_at_enable) << "the owner came back only once the box had gone";
            end_dialog(h, IDOK);
        });
    });
}

// TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE for other messages
// leaves them to the default handling.
INT_PTR CALLBACK modeless_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST_F(msgbox_owner_test, TaskModalBoxWithoutAnOwnerShutsOutTheThreadsWindows) {
    struct row {
        UINT type;
        bool shut_out;
    };
    // MB_TASKMODAL is what disables the thread's top-level windows when there is no owner.
    // MB_APPLMODAL is zero, so the second row is a plain box and the other window must stay
    // enabled.
    for (const row& r : {row{MB_TASKMODAL, true}, row{MB_APPLMODAL, false}}) {
        HWND other = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &modeless_proc, 0);
        ASSERT_NE(other, nullptr);
        ShowWindow(other, SW_SHOW);
        bool enabled_inside = false;
        orvik_test_on_next_modal([&](HWND box) {
            on_window_thread(box, [&] { enabled_inside = IsWindowEnabled(other) != FALSE; });
        });
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK | r.type), IDOK);
        EXPECT_EQ(enabled_inside, !r.shut_out) << "type 0x" << std::hex << r.type;
        EXPECT_TRUE(IsWindowEnabled(other));
        // A row makes and destroys its own window, so a state left behind by one row cannot affect
        // the next.
        DestroyWindow(other);
    }
    orvik_test_message_boxes();
}

// One box type with the answers expected of it. Zero can mean "no answer" in escape_id because no
// button id in the table is zero.
struct box_case {
    const char* name;
    UINT type;
    std::vector<int> buttons;  // left to right
    int default_id;            // Enter's answer, and the button with the focus
    int escape_id;             // Escape's answer, 0 where Escape does nothing
    bool icon;
};

// What the box's windows show.
struct box_look {
    bool dialog_class = false;
    std::string caption;
    std::string text;
    std::vector<int> buttons;
    int focus = 0;
    bool icon = false;
};

bool is_class(HWND window, const char* name) {
    // Zeroed first, so a failed lookup compares as an empty name and not as leftover memory.
    WCHAR found[64] = {};
    GetClassNameW(window, found, 64);
    return wstring_t(found) == wtext(name);
}

std::string text_of(HWND window) {
    // Holds at most 255 bytes and the terminator; longer text is cut. A missing control gives an
    // empty string, which then fails the caller's comparison.
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Has to run on the box's thread, because GetFocus reports only the focus of the calling thread's
// windows.
box_look look_at(HWND box) {
    box_look look;
    look.dialog_class = is_class(box, "#32770");
    look.caption = text_of(box);
    look.text = text_of(GetDlgItem(box, 0xFFFF));
    std::vector<std::pair<LONG, int>> buttons;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        // Hidden children are left out, so the button list holds only what a user would see.
        if (!IsWindowVisible(c)) {
            continue;
        }
        if (is_class(c, "Button")) {
            RECT r = {};
            GetWindowRect(c, &r);
            buttons.emplace_back(r.left, GetDlgCtrlID(c));
        } else if (is_class(c, "Static") && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            // The mask in the test above removes the other style bits, so extra static styles do
            // not stop an icon from being recognised.
            look.icon = true;
        }
    }
    // Children come in Z order, which need not be the order on screen. Sorting on the left edge
    // turns {90, IDCANCEL}, {10, IDOK} into IDOK, IDCANCEL.
    std::sort(buttons.begin(), buttons.end());
    for (const auto& b : buttons) {
        look.buttons.push_back(b.second);
    }
    look.focus = GetDlgCtrlID(GetFocus());
    return look;
}

void PrintTo(const box_case& c, std::ostream* out) {
    *out << c.name;
}

class message_box_windows : public ui_fixture, public ::testing::WithParamInterface<box_case> {};

TEST_P(message_box_windows, AreADialogsTextIconAndButtons) {
    const box_case& c = GetParam();
    box_look look;
    orvik_test_on_next_modal([&](HWND box) {
        // The windows are read before Enter is sent, since Enter answers the box and they go away
        // with it.
        on_window_thread(box, [&] { look = look_at(box); });
        orvik_test_key(VK_RETURN);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "本文の一行", "題名", c.type), c.default_id) << "Enter";
    EXPECT_TRUE(look.dialog_class);
    EXPECT_EQ(look.caption, "題名");
    EXPECT_EQ(look.text, "本文の一行") << "static 0xFFFF";
    EXPECT_EQ(look.buttons, c.buttons);
    EXPECT_EQ(look.focus, c.default_id);
    if (c.icon) {
        EXPECT_TRUE(look.icon);
    } else {
#ifndef _WIN32
        // Wine keeps an empty icon control in a box that asks for no icon.
        EXPECT_FALSE(look.icon);
#endif
    }
    orvik_test_message_boxes();
}

TEST_P(message_box_windows, EscapeAnswersOnlyABoxWithCancelOrOkAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine answers Escape with IDCANCEL in every box; the platform documents that Escape "
                    "does nothing in a box without Cancel, and answers IDOK in a box with OK alone";
#endif
    const box_case& c = GetParam();
    bool stayed = false;
    orvik_test_on_next_modal([&](HWND box) {
        orvik_test_key(VK_ESCAPE);
        stayed = IsWindowVisible(box) != FALSE;
        if (stayed) {
            // Enter is needed only if Escape left the box up; without it MessageBoxA would keep
            // waiting.
            orvik_test_key(VK_RETURN);
        }
    });
    // A box that ignores Escape is ended by Enter, so its default answer is expected:
    // AbortRetryIgnoreThird has escape_id 0 and returns IDIGNORE.
    EXPECT_EQ(MessageBoxA(nullptr, "本文の一行", "題名", c.type),
              c.escape_id != 0 ? c.escape_id : c.default_id);
    EXPECT_EQ(stayed, c.escape_id == 0) << "Escape";
    orvik_test_message_boxes();
}

INSTANTIATE_TEST_SUITE_P(
    Types, message_box_windows,
    ::testing::Values(
        box_case{"Ok", MB_OK, {IDOK}, IDOK, IDOK, false},
        box_case{"OkCancelSecond", MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, false},
        box_case{"AbortRetryIgnoreThird",
                 MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONHAND,
                 {IDABORT, IDRETRY, IDIGNORE},
                 IDIGNORE,
                 0,
                 true},
        box_case{
            "YesNoCancel", MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, true},
        box_case{"YesNoSecond", MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, {IDYES, IDNO}, IDNO, 0, true},
        box_case{
            "RetryCancel", MB_RETRYCANCEL | MB_ICONASTERISK, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, true}),
    [](const ::testing::TestParamInfo<box_case>& info) { return info.param.name; });

}  // namespace
}  // namespace ui_test
