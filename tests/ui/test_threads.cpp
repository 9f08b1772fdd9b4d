// PostMessage and PostThreadMessage from other threads: every message
// arrives once and in its poster's order, a waiting GetMessage wakes, and a
// handle or thread that is not there is refused on the poster's side.
#include "ui_fixture.h"

#include <atomic>
#include <thread>

namespace ui_test {
namespace {

INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

class threads_test : public ui_fixture {
protected:
    void SetUp() override {
        ui_fixture::SetUp();
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
        ASSERT_NE(dialog, nullptr);
        drain();
    }
    void TearDown() override {
        drain();
        DestroyWindow(dialog);
        ui_fixture::TearDown();
    }
    static void drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND dialog = nullptr;
};

const UINT kFromThread = WM_APP + 3;
const UINT kDone = WM_APP + 4;

TEST_F(threads_test, MessagesFromOtherThreadsArriveOnceAndInOrder) {
    const int kThreads = 4;
    const int kEach = 500;
    DWORD gui = GetCurrentThreadId();
    HWND target = dialog;
    std::vector<std::thread> posters;
    std::atomic<int> refused{0};
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([=, &refused] {
            for (int i = 0; i < kEach; ++i) {
                // Half to the window, half to the thread: one queue.
                BOOL ok = (i % 2 == 0) ? PostMessageW(target, kFromThread, WPARAM(t), LPARAM(i))
                                       : PostThreadMessageW(gui, kFromThread, WPARAM(t), LPARAM(i));
                refused += ok ? 0 : 1;
            }
            PostThreadMessageW(gui, kDone, WPARAM(t), 0);
        });
    }
    // Meanwhile the thread makes and destroys windows, so that the posters'
    // checks of their handle meet changes of the window list.
    std::vector<int> next(kThreads, 0);
    int done = 0;
    int wrong_window = 0;
    int out_of_order = 0;
    int made = 0;
    MSG m;
    while (done < kThreads && GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message == kDone) {
            ++done;
        } else if (m.message == kFromThread) {
            int t = static_cast<int>(m.wParam);
            int i = static_cast<int>(m.lParam);
            out_of_order += i != next[t];
            next[t] = i + 1;
            wrong_window += m.hwnd != ((i % 2 == 0) ? dialog : nullptr);
            if (i % 100 == 0) {
                HWND extra =
                    CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
                made += extra != nullptr;
                DestroyWindow(extra);
            }
        }
    }
    for (std::thread& p : posters) {
        p.join();
    }
    EXPECT_EQ(done, kThreads);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(wrong_window, 0);
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach)) << "each message came once";
    EXPECT_GT(made, 0);
}

TEST_F(threads_test, APostFromAnotherThreadWakesAWaitingGetMessage) {
    HWND target = dialog;
    // The poster goes only once the thread is waiting: the first message
    // arrives while GetMessage waits for Qt's events.
    std::atomic<bool> go{false};
    std::thread poster([&] {
        while (!go.load()) {
            std::this_thread::yield();
        }
        PostMessageW(target, kFromThread, 1, 0);
    });
    ASSERT_TRUE(PostMessageW(nullptr, WM_APP + 9, 0, 0));
    MSG m = {};
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 9));
    go = true;
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, kFromThread);
    EXPECT_EQ(m.hwnd, dialog);
    poster.join();
}

TEST_F(threads_test, AnotherThreadIsRefusedAWindowOrThreadThatIsNotThere) {
    HWND gone = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    drain();
    DWORD gui = GetCurrentThreadId();
    DWORD window_error = 0, thread_error = 0, pointer_error = 0;
    BOOL to_window = TRUE, to_thread = TRUE, with_pointer = TRUE;
    DWORD poster_id = 0;
    // A thread that makes no window call has no queue. (The poster's own
    // calls may give it one: the system makes a thread's queue at its first
    // call of the window manager.)
    std::atomic<DWORD> idle_id(0);
    std::atomic<bool> done(false);
    std::thread idle([&] {
        idle_id = GetCurrentThreadId();
        while (!done) {
            std::this_thread::yield();
        }
    });
    while (idle_id == 0) {
        std::this_thread::yield();
    }
    std::thread poster([&] {
        poster_id = GetCurrentThreadId();
        SetLastError(0);
        to_window = PostMessageW(gone, kFromThread, 0, 0);
        window_error = GetLastError();
        SetLastError(0);
        to_thread = PostThreadMessageW(idle_id, kFromThread, 0, 0);
        thread_error = GetLastError();
        SetLastError(0);
        with_pointer = PostThreadMessageW(gui, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
        pointer_error = GetLastError();
    });
    poster.join();
    done = true;
    idle.join();
    EXPECT_FALSE(to_window);
    EXPECT_EQ(window_error, 1400u);  // ERROR_INVALID_WINDOW_HANDLE
    EXPECT_FALSE(to_thread);
    EXPECT_EQ(thread_error, static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(with_pointer);
    EXPECT_EQ(pointer_error, static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    EXPECT_NE(poster_id, gui);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "nothing arrived";
}

TEST_F(threads_test, AnotherThreadsQuitEndsOnlyItsOwnLoops) {
    std::thread other([] { PostQuitMessage(3); });
    other.join();
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "no WM_QUIT for this thread";
}

}  // namespace
}  // namespace ui_test
