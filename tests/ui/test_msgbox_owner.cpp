// A message box shuts its owner out while it runs, gives it back before it
// hides, and an activation hook (WH_CBT, HCBT_ACTIVATE) sees the box at the
// size it is shown with, so that a hook that centres it centres it.
#include "ui_fixture.h"

namespace ui_test {
namespace {

class msgbox_owner_test : public ui_fixture {};

TEST_F(msgbox_owner_test, OwnerIsDisabledWhileTheBoxRunsAndEnabledAfter) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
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
    if (code == HCBT_ACTIVATE && window != g_seen.owner && g_seen.box == nullptr) {
        g_seen.box = window;
        RECT r = {}, o = {};
        GetWindowRect(window, &r);
        GetWindowRect(g_seen.owner, &o);
        int w = r.right - r.left, h = r.bottom - r.top;
        int x = o.left + ((o.right - o.left) - w) / 2, y = o.top + ((o.bottom - o.top) - h) / 2;
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(window, &g_seen.at_hook);
    }
    return CallNextHookEx(g_cbt, code, wparam, lparam);
}

TEST_F(msgbox_owner_test, ActivationHookSeesTheRectangleTheBoxIsShownWith) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            g_seen = {};
            g_seen.owner = h;
            g_cbt = SetWindowsHookExW(WH_CBT, &centring_hook, nullptr, GetCurrentThreadId());
            ASSERT_NE(g_cbt, nullptr);
            RECT shown = {};
            HWND box = nullptr;
            orvik_test_on_next_modal([&](HWND b) {
                box = b;
                GetWindowRect(b, &shown);
            });
            MessageBoxA(h, "A text long enough to make the box wider than it starts", "caption", MB_OKCANCEL);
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
            EXPECT_NEAR((shown.left + shown.right) / 2, (owner.left + owner.right) / 2, 1) << "off-centre";
            EXPECT_NEAR((shown.top + shown.bottom) / 2, (owner.top + owner.bottom) / 2, 1) << "off-centre";
            end_dialog(h, IDOK);
        });
    });
}

}  // namespace
}  // namespace ui_test
