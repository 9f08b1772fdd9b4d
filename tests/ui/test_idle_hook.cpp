// WH_FOREGROUNDIDLE: the thread's hooks are called when it is about to wait
// for input with nothing queued.
#include "ui_fixture.h"

namespace ui_test {
namespace {

// A hook procedure installed on the dialog's own thread counts its calls and peeks at the queue in
// each, leaving its findings in globals that the test reads after the posted probe message has
// been processed.
class idle_hook_test : public ui_fixture {};

int g_idle_calls = 0;
bool g_queued_at_idle = false;
HHOOK g_idle = nullptr;

LRESULT CALLBACK count_idle(int code, WPARAM wparam, LPARAM lparam) {
    ++g_idle_calls;
    MSG waiting;
    // PM_NOREMOVE leaves a message that is found in the queue, so the look takes nothing from the
    // loop.
    if (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
        g_queued_at_idle = true;
    }
    return CallNextHookEx(g_idle, code, wparam, lparam);
}

TEST_F(idle_hook_test, RunsWhenTheThreadGoesIdleWithNothingQueued) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        on_window_thread(h, [&] {
            g_idle_calls = 0;
            g_queued_at_idle = false;
            // Installed from the window's thread, since GetCurrentThreadId must name the thread
            // whose loop goes idle.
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

}  // namespace
}  // namespace ui_test
