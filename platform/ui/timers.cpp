// Timers: SetTimer and KillTimer over Qt's timers. A timer that fires posts
// WM_TIMER unless one of its own still waits; the queue hands WM_TIMER out
// only when nothing else is there.
#include "ui_internal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <memory>
#include <vector>

namespace orvik_ui {

namespace {

struct timer {
    HWND window;
    UINT_PTR id;
    std::unique_ptr<QTimer> qt;
};

std::vector<timer>& timers() {
    static std::vector<timer>* t = new std::vector<timer>;
    return *t;
}

// Identifiers of timers without a window, as the platform makes them.
UINT_PTR g_next_thread_timer = 0x7FF0;

bool remove_timer(HWND window, UINT_PTR id) {
    auto& all = timers();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->window == window && it->id == id) {
            all.erase(it);
            drop_queued(window, WM_TIMER, id);
            return true;
        }
    }
    return false;
}

}  // namespace

void kill_window_timers(HWND window) {
    auto& all = timers();
    for (auto it = all.begin(); it != all.end();) {
        it = it->window == window ? all.erase(it) : it + 1;
    }
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if ((window != nullptr && !IsWindow(window)) || QCoreApplication::instance() == nullptr) {
        SetLastError(1400);
        return 0;
    }
    if (window == nullptr) {
        id = g_next_thread_timer++;
    }
    if (elapse < USER_TIMER_MINIMUM) {
        elapse = USER_TIMER_MINIMUM;
    }
    // Setting a timer again restarts it with the new period.
    remove_timer(window, id);
    timers().push_back({window, id, std::unique_ptr<QTimer>(new QTimer)});
    QTimer* qt = timers().back().qt.get();
    qt->setInterval(static_cast<int>(elapse));
    QObject::connect(qt, &QTimer::timeout, [window, id, proc]() {
        if (!is_queued(window, WM_TIMER, id)) {
            MSG msg = {};
            msg.hwnd = window;
            msg.message = WM_TIMER;
            msg.wParam = id;
            msg.lParam = reinterpret_cast<LPARAM>(proc);
            msg.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
            post_message(msg);
        }
    });
    qt->start();
    return window != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    if (!remove_timer(window, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
