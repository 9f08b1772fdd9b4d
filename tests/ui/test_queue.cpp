// The message queue: posting, looking and taking with filters, WM_QUIT last,
// key translation, dispatch, the wait for Qt's events; the message filter
// hooks.
#include "ui_fixture.h"

#ifndef _WIN32
#include <QTimer>
#endif

#include <thread>

namespace ui_test {
namespace {

// Posts messages to two dialogs and to the thread itself, then checks what the peek, get,
// translate and dispatch calls make of them. The fixture creates both dialogs and empties the
// queue before a test body runs, so a test counts just what it posted; the peek and translate
// tables drain again before a case for the same reason. The filter-hook part works through one
// global log, which the hook procedures write and the installing test reads. Order matters there:
// the log is set before the hooks are installed and let go after they are removed.
class queue_test : public ui_fixture {
protected:
    void SetUp() override {
        ui_fixture::SetUp();
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &quiet_proc, 0);
        ASSERT_NE(dialog, nullptr);
        other = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &quiet_proc, 0);
        ASSERT_NE(other, nullptr);
        drain();
    }
    void TearDown() override {
        drain();
        DestroyWindow(dialog);
        // A test may have destroyed this one already; the call then fails, and its result is not
        // looked at.
        DestroyWindow(other);
        ui_fixture::TearDown();
    }
    // Messages are dropped, not dispatched, and a WM_QUIT left by a test goes with them. The loop
    // can end because the dialogs are hidden: a visible window's WM_PAINT would be handed out
    // again and again, since taking it does not validate the window.
    static void drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // FALSE leaves a message to the dialog's default handling, which the dispatch test relies on
    // to have WM_SETTEXT change the title.
    static INT_PTR CALLBACK quiet_proc(HWND, UINT message, WPARAM, LPARAM) {
        if (message == kProbeMessage) {
            return TRUE;
        }
        return message == WM_INITDIALOG;
    }

public:
    // Public because the peek table forms &queue_test::dialog inside a test class derived from
    // this one; C++ lets a derived class form a pointer to a protected member only through its own
    // name.
    HWND dialog = nullptr;
    HWND other = nullptr;
    // Not a window: as a filter, -1 selects the messages posted with a null window.
    HWND thread_only = reinterpret_cast<HWND>(-1);
};

struct peek_case {
    const char* name;
    HWND queue_test::*window;  // the filter's window, null member for none
    UINT first, last;
    UINT remove;
    // Which of the three posted messages comes out (index), -1 for none;
    // and how many stay queued.
    int taken;
    size_t left;
};

TEST_F(queue_test, PeekMessageTakesTheFirstMatchInPostingOrder) {
    const peek_case cases[] = {
        {"any", nullptr, 0, 0, PM_REMOVE, 0, 3},
        {"any, left in place", nullptr, 0, 0, PM_NOREMOVE, 0, 4},
        {"for the other window", &queue_test::dialog, 0, 0, PM_REMOVE, 1, 3},
        {"by range", nullptr, WM_USER + 2, WM_USER + 3, PM_REMOVE, 2, 3},
        {"range with nothing", nullptr, WM_USER + 10, WM_USER + 20, PM_REMOVE, -1, 4},
        {"the thread's own", &queue_test::thread_only, 0, 0, PM_REMOVE, 3, 3},
    };
    for (const peek_case& c : cases) {
        drain();
        // wParam is 10 plus the posting index, so c.taken can be read back from it. With the range
        // WM_USER + 2 to WM_USER + 3, the two WM_USER + 1 posts are passed over and the third
        // comes out with wParam 12: index 2, three left.
        ASSERT_TRUE(PostMessageA(other, WM_USER + 1, 10, 0));
        ASSERT_TRUE(PostMessageA(dialog, WM_USER + 1, 11, 0));
        ASSERT_TRUE(PostMessageA(other, WM_USER + 2, 12, 0));
        ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 4, 13, 0));
        MSG m = {};
        // A null member pointer in the table becomes a null window, which filters by no window;
        // otherwise the handle is read from this fixture when the case runs.
        BOOL got =
            PeekMessageA(&m, c.window != nullptr ? this->*c.window : nullptr, c.first, c.last, c.remove);
        EXPECT_EQ(got != FALSE, c.taken >= 0) << c.name;
        if (got) {
            EXPECT_EQ(m.wParam, static_cast<WPARAM>(10 + c.taken)) << c.name;
        }
        size_t left = 0;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            ++left;
        }
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST_F(queue_test, WaitMessageReturnsOnceSomethingIsQueued) {
    ASSERT_TRUE(PostMessageA(dialog, WM_USER, 0, 0));
    EXPECT_TRUE(WaitMessage());
    HWND target = dialog;
    // Without this, the message posted above could satisfy the second wait, and the other thread's
    // post would go untested.
    drain();
    // Posted by another thread while this one waits (or just before).
    std::thread poster([target] { PostMessageA(target, WM_USER + 1, 0, 0); });
    // EXPECT and not ASSERT: a failed ASSERT returns from the test, and destroying a std::thread
    // that has not been joined ends the whole program.
    EXPECT_TRUE(WaitMessage());
    poster.join();
    MSG m = {};
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
}

TEST_F(queue_test, QuitComesAfterEveryOtherMessageAndOnce) {
    // Asked for before the other message is posted, so arrival order alone would bring WM_QUIT out
    // first.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(dialog, WM_USER, 1, 0));
    MSG m = {};
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE) << "WM_QUIT ends a GetMessage loop";
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u) << "with the exit code";
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "taken once";
}

TEST_F(queue_test, PostingToAWindowThatIsGoneFails) {
    HWND gone = other;
    DestroyWindow(gone);
    // Cleared so that the code checked below must come from the failed post and not from an
    // earlier call.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), 1400u);
    MSG m;
    // The error result is neither TRUE nor FALSE; a loop that only tests for nonzero would carry
    // on with it.
    EXPECT_EQ(GetMessageA(&m, gone, 0, 0), -1) << "nor can its messages be waited for";
}

TEST_F(queue_test, MessagesOfADestroyedWindowLeaveTheQueue) {
    ASSERT_TRUE(PostMessageA(other, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessageA(dialog, WM_USER, 2, 0));
    DestroyWindow(other);
    MSG m = {};
    // Both posts match this filter and the destroyed window's came first, so it would be the one
    // returned here had it stayed queued.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, dialog);
}

struct translate_case {
    const char* name;
    UINT message;
    WPARAM vk;
    // TRUE says the message was a key message, not that a character followed: the arrow and key-up
    // cases give TRUE and queue nothing.
    BOOL result;
    UINT char_message;  // 0: none posted
    WPARAM character;
};

TEST_F(queue_test, TranslateMessagePostsTheCharactersOfKeyDowns) {
    const translate_case cases[] = {
        {"letter", WM_KEYDOWN, 'Q', TRUE, WM_CHAR, 'q'},
        {"digit", WM_KEYDOWN, '7', TRUE, WM_CHAR, '7'},
        {"Enter", WM_KEYDOWN, VK_RETURN, TRUE, WM_CHAR, '\r'},
        {"arrow", WM_KEYDOWN, VK_LEFT, TRUE, 0, 0},
        {"Alt and a letter", WM_SYSKEYDOWN, 'Z', TRUE, WM_SYSCHAR, 'z'},
        {"key-up", WM_KEYUP, 'Q', TRUE, 0, 0},
        {"not a key", WM_USER, 'Q', FALSE, 0, 0},
    };
    for (const translate_case& c : cases) {
        drain();
        MSG key = {};
        key.hwnd = dialog;
        key.message = c.message;
        key.wParam = c.vk;
        // Nonzero, so that the lParam check below can tell a copied value from one left at zero.
        key.lParam = 0x20000001;
        EXPECT_EQ(TranslateMessage(&key), c.result) << c.name;
        MSG m = {};
        BOOL got = PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        EXPECT_EQ(got != FALSE, c.char_message != 0) << c.name;
        if (got) {
            EXPECT_EQ(m.message, c.char_message) << c.name;
            EXPECT_EQ(m.wParam, c.character) << c.name;
            EXPECT_EQ(m.lParam, key.lParam) << c.name << ": the key's own lParam";
            EXPECT_EQ(m.hwnd, dialog) << c.name;
        }
    }
}

TEST_F(queue_test, DispatchMessageCallsTheProcedureAndGivesItsResult) {
    MSG m = {};
    m.hwnd = dialog;
    m.message = WM_SETTEXT;
    // A pointer is fine here because DispatchMessage calls the procedure before it returns;
    // nothing is queued that could outlive the string.
    m.lParam = reinterpret_cast<LPARAM>("配達済み");
    EXPECT_EQ(DispatchMessageA(&m), TRUE);
    char title[32];
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "配達済み");
    m.hwnd = nullptr;
    EXPECT_EQ(DispatchMessageA(&m), 0) << "a thread message has no procedure";
}

TEST_F(queue_test, MessagesThatCarryPointersCanOnlyBeSent) {
    const char* text = "投函";
    for (UINT message : {WM_SETTEXT, WM_GETTEXT, WM_CREATE}) {
        for (bool wide : {false, true}) {
            // Reset for each call, or the code left by the first refusal would satisfy the checks
            // of the later ones.
            SetLastError(0);
            LPARAM l = reinterpret_cast<LPARAM>(text);
            EXPECT_FALSE(wide ? PostMessageW(dialog, message, 0, l) : PostMessageA(dialog, message, 0, l))
                << message << (wide ? " W" : " A");
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY)) << message;
        }
    }
    MSG m = {};
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "nothing was queued";
    EXPECT_TRUE(PostMessageA(dialog, WM_GETTEXTLENGTH, 0, 0)) << "one without a pointer is posted";
}

#ifndef _WIN32
// Linux only: Qt's events, run while the layer waits.
TEST_F(queue_test, GetMessageForOneWindowWaitsForQtsEventsWhileOthersMessagesWait) {
    // Keeps the queue from being empty while nothing in it matches the filter used below:
    // GetMessage must go on waiting, not stop at a message it may not return.
    ASSERT_TRUE(PostMessageA(other, WM_USER + 6, 0, 0));
    HWND target = dialog;
    // A zero timer fires only when this thread runs Qt's events, and GetMessage is the only call
    // left to run them. If it slept without doing so, the test would hang, not fail.
    QTimer::singleShot(0, [target] { PostMessageA(target, WM_USER + 7, 77, 0); });
    MSG m = {};
    ASSERT_EQ(GetMessageA(&m, dialog, 0, 0), TRUE);
    EXPECT_EQ(m.wParam, 77u);
    EXPECT_TRUE(PeekMessageA(&m, other, 0, 0, PM_REMOVE)) << "the other window's message waits on";
}
#endif

#ifndef _WIN32
// Linux only: Qt's events, run while the layer waits.
TEST_F(queue_test, GetMessageRunsQtsEventsWhileItWaits) {
    HWND target = dialog;
    QTimer::singleShot(0, [target] { PostMessageA(target, WM_USER + 5, 55, 0); });
    MSG m = {};
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(m.wParam, 55u);
}
#endif

// ---- Message filter hooks --------------------------------------------------

struct hook_log {
    std::vector<std::pair<char, int>> calls;  // which hook, code
    bool first_takes = false;
    HHOOK first = nullptr;
    HHOOK second = nullptr;
};
// Hook procedures get no context argument, so they find the running test's log here. It points to
// a local of that test and must not be used after it.
hook_log* g_hooks = nullptr;

LRESULT CALLBACK first_hook(int code, WPARAM wparam, LPARAM lparam) {
    g_hooks->calls.push_back({'1', code});
    EXPECT_EQ(reinterpret_cast<MSG*>(lparam)->message, static_cast<UINT>(WM_KEYDOWN));
    // A nonzero result takes the message and ends the chain; otherwise the result is that of the
    // older hooks.
    return g_hooks->first_takes ? TRUE : CallNextHookEx(g_hooks->first, code, wparam, lparam);
}

LRESULT CALLBACK second_hook(int code, WPARAM wparam, LPARAM lparam) {
    g_hooks->calls.push_back({'2', code});
    return CallNextHookEx(g_hooks->second, code, wparam, lparam);
}

TEST_F(queue_test, MessageFilterHooksRunNewestFirstUntilOneTakesTheMessage) {
    hook_log log;
    g_hooks = &log;
    log.first = SetWindowsHookExW(WH_MSGFILTER, &first_hook, nullptr, GetCurrentThreadId());
    // One hook is set through the W call and one through the A call, and both filter calls are
    // used below: the chain is the same for either.
    log.second = SetWindowsHookExA(WH_MSGFILTER, &second_hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(log.first, nullptr);
    ASSERT_NE(log.second, nullptr);
    MSG key = {};
    key.hwnd = dialog;
    key.message = WM_KEYDOWN;
    key.wParam = VK_F2;
    the_app.seen.clear();
    EXPECT_FALSE(CallMsgFilterW(&key, MSGF_DIALOGBOX)) << "no hook took it";
    EXPECT_EQ(log.calls, (std::vector<std::pair<char, int>>{{'2', MSGF_DIALOGBOX}, {'1', MSGF_DIALOGBOX}}));
    ASSERT_EQ(the_app.seen.size(), 1u) << "the application's own hook, the oldest, came last";
    EXPECT_EQ(the_app.seen[0].code, MSGF_DIALOGBOX);

    log.calls.clear();
    the_app.seen.clear();
    // The first hook is the older of the two, so the second still runs before it: two calls
    // logged, and the application's hook is not reached.
    log.first_takes = true;
    EXPECT_TRUE(CallMsgFilterA(&key, MSGF_MENU));
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_TRUE(the_app.seen.empty()) << "a hook that takes the message ends the chain";

    EXPECT_TRUE(UnhookWindowsHookEx(log.second));
    EXPECT_FALSE(UnhookWindowsHookEx(log.second)) << "a hook is removed once";
    log.calls.clear();
    CallMsgFilterA(&key, MSGF_MESSAGEBOX);
    // first_takes is still set, but the newer hook is gone, so a single entry is left.
    EXPECT_EQ(log.calls, (std::vector<std::pair<char, int>>{{'1', MSGF_MESSAGEBOX}}));
    EXPECT_TRUE(UnhookWindowsHookEx(log.first));
    g_hooks = nullptr;
}

#ifndef _WIN32
// Linux only: our layer refuses the hooks it does not carry (global ones,
// another thread's, other kinds), which the system has.
TEST_F(queue_test, OnlyTheThreadsOwnMessageFilterCanBeHooked) {
    struct refused {
        int id;
        HINSTANCE module;
        DWORD thread;
    };
    // Each row differs in one respect from the installs that succeed in the test above: thread 0
    // (all threads), a thread id that is not this one, a module handle, another kind of hook.
    for (const refused& r :
         {refused{WH_MSGFILTER, nullptr, 0}, refused{WH_MSGFILTER, nullptr, GetCurrentThreadId() + 1},
          refused{WH_MSGFILTER, GetModuleHandleW(nullptr), GetCurrentThreadId()},
          refused{2 /* WH_KEYBOARD */, nullptr, GetCurrentThreadId()}}) {
        EXPECT_EQ(SetWindowsHookExW(r.id, &second_hook, r.module, r.thread), nullptr)
            << r.id << " " << r.thread;
    }
}
#endif

}  // namespace
}  // namespace ui_test
