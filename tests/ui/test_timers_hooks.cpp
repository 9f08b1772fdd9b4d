// Timers (those of a window go with it, a thread timer set again under its
// identifier is replaced, DispatchMessage calls only a timer's own
// procedure) and hook chains that change while they run.
#include "ui_fixture.h"

#ifndef _WIN32
#include <QCoreApplication>
#endif

namespace ui_test {
namespace {

INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

std::vector<std::pair<char, UINT_PTR>> g_timer_calls;

void CALLBACK timer_a(HWND, UINT, UINT_PTR id, DWORD) {
    g_timer_calls.push_back({'a', id});
}
void CALLBACK timer_b(HWND, UINT, UINT_PTR id, DWORD) {
    g_timer_calls.push_back({'b', id});
}
// Never given to SetTimer.
void CALLBACK stranger(HWND, UINT, UINT_PTR id, DWORD) {
    g_timer_calls.push_back({'x', id});
}

class timers_test : public ui_fixture {
protected:
    void SetUp() override {
        ui_fixture::SetUp();
        g_timer_calls.clear();
    }
    static void drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Waits, taking nothing, until a timer of the thread (no window) has fired.
    static MSG wait_for_thread_timer() {
        MSG m = {};
#ifdef _WIN32
        // Wine's -1 filter passes the thread timers' WM_TIMER over; the
        // thread has no window here, so any WM_TIMER is the thread's.
        HWND threads_own = nullptr;
#else
        HWND threads_own = reinterpret_cast<HWND>(-1);
#endif
        while (!PeekMessageA(&m, threads_own, WM_TIMER, WM_TIMER, PM_NOREMOVE)) {
#ifdef _WIN32
            WaitMessage();
#else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
#endif
        }
        return m;
    }
};

TEST_F(timers_test, TheTimersOfAWindowAndItsControlsGoWithIt) {
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), nullptr, &plain_proc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND control = GetDlgItem(dialog, IDOK);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(SetTimer(dialog, 1, 50000, &timer_a), 0u);
    ASSERT_NE(SetTimer(control, 2, 50000, &timer_b), 0u);
    DestroyWindow(dialog);
    SetLastError(0);
    EXPECT_FALSE(KillTimer(dialog, 1)) << "the dialog's timer is gone";
    EXPECT_FALSE(KillTimer(control, 2)) << "its control's timer is gone too";
#ifdef _WIN32
    GTEST_SKIP() << "Wine calls the procedure any WM_TIMER names, as DispatchMessage's page words it; the "
                    "platform calls only a procedure SetTimer was given";
#endif
    // Their procedures are no timers' any more: a WM_TIMER naming one calls nothing.
    MSG forged = {};
    forged.message = WM_TIMER;
    forged.wParam = 2;
    forged.lParam = reinterpret_cast<LPARAM>(&timer_b);
    DispatchMessageA(&forged);
    EXPECT_TRUE(g_timer_calls.empty());
}

TEST_F(timers_test, AThreadTimerSetAgainUnderItsIdentifierIsReplaced) {
    UINT_PTR first = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &timer_a);
    ASSERT_NE(first, 0u);
    UINT_PTR again = SetTimer(nullptr, first, USER_TIMER_MINIMUM, &timer_b);
    EXPECT_EQ(again, first) << "the same timer";
    MSG m = wait_for_thread_timer();
    EXPECT_EQ(m.wParam, first);
#ifndef _WIN32
    // Wine's WM_TIMER carries a handle of its own for the procedure, where
    // the platform documents the procedure SetTimer was given.
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&timer_b)) << "with its new procedure";
#endif
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_FALSE(KillTimer(nullptr, first)) << "no second timer was left running";
    drain();
    UINT_PTR unknown = SetTimer(nullptr, first + 1000, 50000, &timer_a);
    EXPECT_NE(unknown, 0u);
    EXPECT_NE(unknown, first + 1000) << "an identifier no timer has is not taken";
    EXPECT_TRUE(KillTimer(nullptr, unknown));
}

TEST_F(timers_test, DispatchMessageCallsOnlyAProcedureSetTimerWasGiven) {
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(SetTimer(dialog, 5, 50000, &timer_a), 0u);
#ifdef _WIN32
    KillTimer(dialog, 5);
    DestroyWindow(dialog);
    GTEST_SKIP() << "Wine calls the procedure any WM_TIMER names, as DispatchMessage's page words it; the "
                    "platform calls only a procedure SetTimer was given";
#endif
    ASSERT_TRUE(PostMessageA(dialog, WM_TIMER, 5, reinterpret_cast<LPARAM>(&stranger)));
    ASSERT_TRUE(PostMessageA(dialog, WM_TIMER, 5, reinterpret_cast<LPARAM>(&timer_a)));
    MSG m;
    while (PeekMessageA(&m, dialog, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        DispatchMessageA(&m);
    }
    EXPECT_EQ(g_timer_calls, (std::vector<std::pair<char, UINT_PTR>>{{'a', 5}}));
    EXPECT_TRUE(KillTimer(dialog, 5));
    DestroyWindow(dialog);
}

// ---- Hook chains -----------------------------------------------------------

struct chain_log {
    std::vector<char> calls;
    HHOOK older = nullptr;
    HHOOK newer = nullptr;
    BOOL unhooked = FALSE;
};
chain_log* g_chain = nullptr;

LRESULT CALLBACK older_hook(int code, WPARAM wparam, LPARAM lparam) {
    g_chain->calls.push_back('o');
    return CallNextHookEx(g_chain->older, code, wparam, lparam);
}

// Takes itself out of the chain, then passes the message on.
LRESULT CALLBACK leaving_hook(int code, WPARAM wparam, LPARAM lparam) {
    g_chain->calls.push_back('n');
    g_chain->unhooked = UnhookWindowsHookEx(g_chain->newer);
    return CallNextHookEx(g_chain->newer, code, wparam, lparam);
}

class hooks_test : public ui_fixture {};

TEST_F(hooks_test, AHookThatUnhooksItselfStillPassesTheMessageOn) {
    chain_log log;
    g_chain = &log;
    log.older = SetWindowsHookExW(WH_MSGFILTER, &older_hook, nullptr, GetCurrentThreadId());
    log.newer = SetWindowsHookExW(WH_MSGFILTER, &leaving_hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(log.older, nullptr);
    ASSERT_NE(log.newer, nullptr);
    MSG key = {};
    key.message = WM_KEYDOWN;
    key.wParam = VK_F3;
    the_app.seen.clear();
    CallMsgFilterW(&key, MSGF_DIALOGBOX);
    EXPECT_TRUE(log.unhooked);
    EXPECT_EQ(log.calls, (std::vector<char>{'n', 'o'})) << "the older hook came after it";
    EXPECT_EQ(the_app.seen.size(), 1u) << "and the application's, the oldest, last";
    EXPECT_FALSE(UnhookWindowsHookEx(log.newer)) << "it is gone";

    log.calls.clear();
    CallMsgFilterW(&key, MSGF_DIALOGBOX);
    EXPECT_EQ(log.calls, std::vector<char>{'o'}) << "the next call finds it gone";
    EXPECT_TRUE(UnhookWindowsHookEx(log.older));
    g_chain = nullptr;
}

}  // namespace
}  // namespace ui_test
