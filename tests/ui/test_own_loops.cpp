// While the system menu runs a loop of its own, the thread's messages keep
// flowing: posted messages and timers are dispatched, each passed first to
// the MSGF_MENU filter, and the menu's keys reach the filter as the keys of
// the window that has the focus. The save dialog's loop dispatches them too,
// and calls the idle hooks.
#include "ui_fixture.h"
// Linux only: Qt's own event loops and our save dialog.
#ifndef _WIN32

#include <commdlg.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>

#include <thread>

namespace ui_test {
namespace {

int g_ticks = 0;

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
}

class own_loops_test : public ui_fixture {};

bool filtered_in_menu(UINT message, HWND window) {
    for (const filtered& f : the_app.seen) {
        if (f.code == MSGF_MENU && f.msg.message == message && f.msg.hwnd == window) {
            return true;
        }
    }
    return false;
}

TEST_F(own_loops_test, TheSystemMenuKeepsDispatchingTheThreadsMessages) {
    probe_dialog dlg;
    g_ticks = 0;
    // Whether the menu was still open when each "Second" command came.
    std::vector<bool> in_menu;
    dlg.on_second = [&](probe_dialog&) { in_menu.push_back(QApplication::activePopupWidget() != nullptr); };
    orvik_test_run_modal(dlg, [&](HWND h) {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr);
        the_app.seen.clear();
        orvik_test_key(VK_SPACE, ORVIK_TEST_ALT);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the menu is open";

        ASSERT_TRUE(PostMessageA(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0));
        const UINT_PTR kTimer = 3;
        ASSERT_NE(SetTimer(h, kTimer, USER_TIMER_MINIMUM, &tick), 0u);
        // Until the timer has fired: dispatched at once, or left waiting.
        MSG m;
        while (g_ticks == 0 && !PeekMessageA(&m, h, WM_TIMER, WM_TIMER, PM_NOREMOVE)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        orvik_test_process_events();
        EXPECT_EQ(dlg.events.back(), "second") << "a posted message was dispatched inside the menu";
        EXPECT_GT(g_ticks, 0) << "so was the timer";
        EXPECT_TRUE(filtered_in_menu(WM_COMMAND, h)) << "after the menu's filter";
        EXPECT_TRUE(filtered_in_menu(WM_TIMER, h));

        // From another thread as well.
        dlg.events.push_back("posted from a thread");
        std::thread poster([h] { PostMessageA(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0); });
        poster.join();
        orvik_test_process_events();
        EXPECT_EQ(dlg.events.back(), "second") << "a message another thread posted was dispatched";
        EXPECT_EQ(in_menu, (std::vector<bool>{true, true})) << "both inside the menu";

        orvik_test_key(VK_DOWN);
        EXPECT_TRUE(filtered_in_menu(WM_KEYDOWN, focus)) << "a menu key is the focused window's";
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "and still the menu's";
        KillTimer(h, kTimer);
        orvik_test_key(VK_ESCAPE);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(IsWindow(h));
    });
}

TEST_F(own_loops_test, AHookTakingAMessageInTheMenuKeepsItFromItsWindow) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        orvik_test_key(VK_SPACE, ORVIK_TEST_ALT);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        the_app.filter = [](int code, MSG* m) -> BOOL {
            return code == MSGF_MENU && m->message == WM_COMMAND;
        };
        ASSERT_TRUE(PostMessageA(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0));
        orvik_test_process_events();
        the_app.filter = nullptr;
        EXPECT_EQ(dlg.events.back(), "init") << "the filter took it";
        orvik_test_key(VK_ESCAPE);
    });
}

TEST_F(own_loops_test, TheSaveDialogKeepsDispatchingTheThreadsMessages) {
    probe_dialog dlg;
    // Whether the dialog's loop was taking its turn when each "Second"
    // command came.
    bool in_dialog_loop = false;
    std::vector<bool> seen_in_loop;
    dlg.on_second = [&](probe_dialog&) { seen_in_loop.push_back(in_dialog_loop); };
    orvik_test_run_modal(dlg, [&](HWND h) {
        the_app.seen.clear();
        orvik_test_inside_next_save_dialog([&] {
            ASSERT_TRUE(PostMessageA(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0));
            // A turn of the dialog's own loop, nothing else.
            in_dialog_loop = true;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            in_dialog_loop = false;
        });
        char name[MAX_PATH] = "";
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = h;
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        EXPECT_FALSE(GetSaveFileNameA(&ofn)) << "cancelled";
        EXPECT_EQ(seen_in_loop, std::vector<bool>{true}) << "dispatched while the dialog was open";
        bool was_filtered = false;
        for (const filtered& f : the_app.seen) {
            was_filtered |= f.code == MSGF_DIALOGBOX && f.msg.message == WM_COMMAND;
        }
        EXPECT_TRUE(was_filtered) << "after the dialog's filter";
    });
}

HHOOK g_idle = nullptr;
int g_idle_in_dialog = 0;  // idle calls while the save dialog was the modal window

LRESULT CALLBACK idle_in_dialog(int code, WPARAM wparam, LPARAM lparam) {
    g_idle_in_dialog += qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
    return CallNextHookEx(g_idle, code, wparam, lparam);
}

// The thread goes idle inside the save dialog's loop as in the dialog
// manager's: the WH_FOREGROUNDIDLE hooks hear of it.
TEST_F(own_loops_test, TheSaveDialogsLoopCallsTheIdleHooks) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        g_idle_in_dialog = 0;
        g_idle = SetWindowsHookExW(WH_FOREGROUNDIDLE, &idle_in_dialog, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_idle, nullptr);
        char name[MAX_PATH] = "";
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = h;
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        EXPECT_FALSE(GetSaveFileNameA(&ofn)) << "no answer queued: cancelled";
        UnhookWindowsHookEx(g_idle);
        g_idle = nullptr;
        EXPECT_GT(g_idle_in_dialog, 0);
    });
}

}  // namespace
}  // namespace ui_test

#endif
