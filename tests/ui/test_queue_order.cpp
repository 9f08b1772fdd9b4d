// The order in which GetMessage and PeekMessage hand out what waits: posted
// messages, WM_QUIT, input, WM_PAINT, WM_TIMER; WM_QUIT whatever the filter;
// WM_PAINT made when asked for and left until the window is painted;
// TranslateMessage's characters next.
#include "ui_fixture.h"

#ifndef _WIN32
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#endif

namespace ui_test {
namespace {

// Runs `body` on the window's thread inside the modal run of a probe dialog
// with no controls (whose own paints would come between), and counts its
// paints.
class queue_order_test : public ui_fixture {
protected:
    void run(const std::function<void(HWND)>& body) {
        dlg.painter = [](CPaintDC&) {};
        orvik_test_run_modal(dlg, [&](HWND h) {
            on_window_thread(h, [&] {
                settle();
                body(h);
                KillTimer(h, kTimer);
                settle();
            });
        });
    }
    int paints() const { return static_cast<int>(dlg.paint_rects.size()); }
    // Everything waiting taken and dispatched, so that painting is done too.
    static void settle() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message != WM_QUIT) {
                DispatchMessageA(&m);
            }
        }
    }
    // Waits (without taking anything) until the timer has fired.
    static void wait_for_timer(HWND h) {
        MSG m;
        while (!PeekMessageA(&m, h, WM_TIMER, WM_TIMER, PM_NOREMOVE)) {
#ifdef _WIN32
            WaitMessage();
#else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
#endif
        }
    }
#ifndef _WIN32
    // Linux only: a left click in the client area, queued as input while the
    // test holds the thread, as the window system delivers it; the seam's
    // input waits for its handling, which the holding thread would block.
    static void click() {
        QWidget* w = shown_modal_widget();
        ASSERT_NE(w, nullptr);
        QPoint at(4, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
#endif

    static constexpr UINT_PTR kTimer = 7;
    probe_dialog dlg{kPlainDialog};
};

#ifndef _WIN32
// Linux only: input queued among posted messages (see click).
TEST_F(queue_order_test, PostedThenQuitThenInputThenPaintThenTimer) {
    std::vector<UINT> order;
    run([&](HWND h) {
        ASSERT_NE(SetTimer(h, kTimer, USER_TIMER_MINIMUM, nullptr), 0u);
        wait_for_timer(h);
        // Arrivals in the opposite order of the retrieval expected.
        InvalidateRect(h, nullptr, FALSE);
        click();
        ASSERT_TRUE(PostMessageA(h, WM_USER + 1, 0, 0));
        PostQuitMessage(4);
        ASSERT_TRUE(PostMessageA(h, WM_USER + 2, 0, 0));
        MSG m;
        while (order.size() < 7 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            order.push_back(m.message);
            if (m.message != WM_QUIT) {
                DispatchMessageA(&m);
            }
        }
    });
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                        WM_PAINT, WM_TIMER}));
}
#endif

struct quit_filter_case {
    const char* name;
    bool only_the_window;
    UINT first, last;
};

TEST_F(queue_order_test, QuitIsTakenWhateverTheRange) {
    const quit_filter_case cases[] = {
        {"no filter", false, 0, 0},
        {"a range without it", false, WM_USER + 100, WM_USER + 200},
        {"keys only", false, WM_KEYFIRST, WM_KEYLAST},
        {"a range and a window", true, WM_USER + 100, WM_USER + 200},
    };
    run([&](HWND h) {
        for (const quit_filter_case& c : cases) {
            settle();
#ifndef _WIN32
            click();
#endif
            PostQuitMessage(9);
            MSG m = {};
            ASSERT_TRUE(PeekMessageA(&m, c.only_the_window ? h : nullptr, c.first, c.last, PM_REMOVE))
                << c.name;
            EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT)) << c.name << ": ahead of the input";
            EXPECT_EQ(m.wParam, 9u) << c.name;
        }
        settle();
        PostQuitMessage(2);
        MSG m = {};
        EXPECT_EQ(GetMessageA(&m, nullptr, WM_USER + 100, WM_USER + 200), FALSE)
            << "GetMessage ends its loop";
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    });
}

TEST_F(queue_order_test, PaintIsTakenNotDoneInsidePeekMessage) {
    run([&](HWND h) {
        int before = paints();
        InvalidateRect(h, nullptr, FALSE);
        MSG m = {};
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(m.hwnd, h);
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
        EXPECT_EQ(paints(), before) << "taking WM_PAINT paints nothing";
        EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            << "it stays until the window is painted";
        DispatchMessageA(&m);
        EXPECT_EQ(paints(), before + 1);
        EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) << "painted: nothing left";
        EXPECT_EQ(paints(), before + 1);
    });
}

INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST_F(queue_order_test, AHiddenWindowHasNothingToPaint) {
    run([&](HWND) {
        HWND hidden = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
        ASSERT_NE(hidden, nullptr);
        InvalidateRect(hidden, nullptr, TRUE);
        MSG m = {};
        EXPECT_FALSE(PeekMessageA(&m, hidden, WM_PAINT, WM_PAINT, PM_NOREMOVE));
        DestroyWindow(hidden);
    });
}

TEST_F(queue_order_test, TheTimerWaitsWhileAWindowHasSomethingToPaint) {
    run([&](HWND h) {
        ASSERT_NE(SetTimer(h, kTimer, USER_TIMER_MINIMUM, nullptr), 0u);
        wait_for_timer(h);
        InvalidateRect(h, nullptr, FALSE);
        MSG m = {};
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        DispatchMessageA(&m);
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(m.wParam, kTimer);
    });
}

TEST_F(queue_order_test, TranslatedCharactersComeNext) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine queues the character behind the messages already posted";
#endif
    run([&](HWND h) {
        ASSERT_TRUE(PostMessageA(h, WM_USER + 1, 0, 0));
        MSG key = {};
        key.hwnd = h;
        key.message = WM_KEYDOWN;
        key.wParam = 'K';
        key.lParam = 0x00250001;
        ASSERT_TRUE(TranslateMessage(&key));
        MSG m = {};
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR)) << "the character goes ahead of what was posted";
        EXPECT_EQ(m.wParam, static_cast<WPARAM>('k'));
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    });
}

}  // namespace
}  // namespace ui_test
