// Timers: SetTimer and KillTimer over Qt's timers. A timer that fires is
// marked due; the queue makes its WM_TIMER when nothing else is there, one
// however often it fired meanwhile.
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
    TIMERPROC proc;
    std::unique_ptr<QTimer> qt;
    bool due;
};

std::vector<timer>& timers() {
    static std::vector<timer>* t = new std::vector<timer>;
    return *t;
}

// Identifiers of timers without a window, as the platform makes them.
UINT_PTR g_next_thread_timer = 0x7FF0;

timer* find_timer(HWND window, UINT_PTR id) {
    for (timer& t : timers()) {
        if (t.window == window && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

bool remove_timer(HWND window, UINT_PTR id) {
    auto& all = timers();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->window == window && it->id == id) {
            all.erase(it);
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

bool take_due_timer(const std::function<bool(HWND)>& wanted, bool remove, MSG* out) {
    for (timer& t : timers()) {
        if (t.due && wanted(t.window)) {
            MSG m = {};
            m.hwnd = t.window;
            m.message = WM_TIMER;
            m.wParam = t.id;
            m.lParam = reinterpret_cast<LPARAM>(t.proc);
            m.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
            *out = m;
            if (remove) {
                t.due = false;
            }
            return true;
        }
    }
    return false;
}

bool is_timer_procedure(TIMERPROC proc) {
    for (const timer& t : timers()) {
        if (t.proc == proc) {
            return true;
        }
    }
    return false;
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if ((window != nullptr && !IsWindow(window)) || QCoreApplication::instance() == nullptr) {
        SetLastError(1400);
        return 0;
    }
    // A thread timer gets an identifier of its own, unless the call names one
    // that exists: that one is set again.
    if (window == nullptr && (id == 0 || find_timer(nullptr, id) == nullptr)) {
        id = g_next_thread_timer++;
    }
    if (elapse < USER_TIMER_MINIMUM) {
        elapse = USER_TIMER_MINIMUM;
    }
    // Setting a timer again restarts it with the new period and procedure.
    remove_timer(window, id);
    timers().push_back({window, id, proc, std::unique_ptr<QTimer>(new QTimer), false});
    QTimer* qt = timers().back().qt.get();
    qt->setInterval(static_cast<int>(elapse));
    QObject::connect(qt, &QTimer::timeout, [window, id]() {
        if (timer* t = find_timer(window, id)) {
            t->due = true;
            wake_queue();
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
