// Hooks of the thread: WH_FOREGROUNDIDLE is called when it is about to wait
// for input with nothing queued; WH_CBT's HCBT_DESTROYWND before a window is
// destroyed, which the hook can refuse.
#include "ui_fixture.h"

#include <vector>

namespace ui_test {
namespace {

class thread_hooks_test : public ui_fixture {};

int g_idle_calls = 0;
bool g_queued_at_idle = false;
HHOOK g_idle = nullptr;

LRESULT CALLBACK count_idle(int code, WPARAM wparam, LPARAM lparam) {
    ++g_idle_calls;
    MSG waiting;
    if (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
        g_queued_at_idle = true;
    }
    return CallNextHookEx(g_idle, code, wparam, lparam);
}

TEST_F(thread_hooks_test, ForegroundIdleRunsWhenTheThreadGoesIdleWithNothingQueued) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine calls no WH_FOREGROUNDIDLE hook; the platform documents it for a thread about to "
                    "go idle";
#endif
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            g_idle_calls = 0;
            g_queued_at_idle = false;
            g_idle = SetWindowsHookExW(WH_FOREGROUNDIDLE, &count_idle, nullptr, GetCurrentThreadId());
            ASSERT_NE(g_idle, nullptr);
            ASSERT_TRUE(PostMessageW(h, kProbeMessage, 1, 2));
        });
        orvik_test_process_events();
        on_window_thread(h, [&] { EXPECT_TRUE(UnhookWindowsHookEx(g_idle)); });
        EXPECT_GT(g_idle_calls, 0) << "the dialog's loop went idle after the probe";
        EXPECT_FALSE(g_queued_at_idle);
    });
}

struct destroy_seen {
    HWND window;
    bool alive;  // still a window when the hook ran
};
std::vector<destroy_seen> g_destroyed;
HHOOK g_cbt = nullptr;
HWND g_refused = nullptr;

LRESULT CALLBACK watch_destruction(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_DESTROYWND) {
        HWND window = reinterpret_cast<HWND>(wparam);
        g_destroyed.push_back({window, IsWindow(window) != FALSE});
        if (window == g_refused) {
            return 1;
        }
    }
    return CallNextHookEx(g_cbt, code, wparam, lparam);
}

INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST_F(thread_hooks_test, DestructionIsAnnouncedToTheCbtHookWhichCanRefuseIt) {
    g_destroyed.clear();
    g_cbt = SetWindowsHookExW(WH_CBT, &watch_destruction, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_cbt, nullptr);
    HWND kept = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
    HWND gone = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    g_refused = kept;
    EXPECT_FALSE(DestroyWindow(kept)) << "the hook refused";
    EXPECT_TRUE(IsWindow(kept));
    EXPECT_TRUE(DestroyWindow(gone));
    EXPECT_FALSE(IsWindow(gone));
    g_refused = nullptr;
    EXPECT_TRUE(DestroyWindow(kept));
    UnhookWindowsHookEx(g_cbt);
    g_cbt = nullptr;
    std::vector<HWND> order;
    for (const destroy_seen& d : g_destroyed) {
        EXPECT_TRUE(d.alive);
        if (d.window == kept || d.window == gone) {
            order.push_back(d.window);
        }
    }
    EXPECT_EQ(order, (std::vector<HWND>{kept, gone, kept}));
}

}  // namespace
}  // namespace ui_test
