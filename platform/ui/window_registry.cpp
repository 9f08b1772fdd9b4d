// The window registry: handles, the widgets behind them, their lifetime.
#include "ui_internal.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace orvik_ui {

namespace {

struct registry {
    std::map<uintptr_t, std::unique_ptr<ui_window>> windows;
    // Records of windows that are gone while a call still holds them; each
    // goes when the last of those calls returns.
    std::vector<std::unique_ptr<ui_window>> retired;
    std::map<const QObject*, ui_window*> by_widget;
    // Handles are never reused, so a destroyed window's handle stays invalid.
    uintptr_t next_handle = kFirstWindowHandle;
};

// The registry is allocated once and never freed, so lookups from destructors that run at program
// exit still find it alive.
registry& reg() {
    static registry* r = new registry;
    return *r;
}

// The GUI thread changes the registry under this lock; IsWindow, which any
// thread may call (PostMessage does), reads under it. The GUI thread's own
// reads need none.
std::mutex& registry_lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

}  // namespace

busy_guard::busy_guard(ui_window* w) : m_window(w) {
    if (w != nullptr) {
        ++w->busy;
    }
}

busy_guard::~busy_guard() {
    ui_window* w = m_window;
    if (w == nullptr || --w->busy > 0 || w->alive) {
        return;
    }
    auto& retired = reg().retired;
    for (auto it = retired.begin(); it != retired.end(); ++it) {
        if (it->get() == w) {
            retired.erase(it);
            return;
        }
    }
}

ui_window* find_window(HWND handle) {
    auto& r = reg();
    auto it = r.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == r.windows.end() ? nullptr : it->second.get();
}

ui_window* find_window(const QObject* object) {
    auto& r = reg();
    auto it = r.by_widget.find(object);
    // The address alone is not enough: a new object may live where a deleted one did.
    if (it == r.by_widget.end() || it->second->widget.data() != object) {
        return nullptr;
    }
    return it->second;
}

// Tests the widget itself, then its parents, and stops at the first Qt window, so a dialog without
// a record is not taken for its parent's window.
ui_window* window_of_widget(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        ui_window* found = find_window(w);
        if (found != nullptr) {
            return found;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

ui_window* add_window(window_kind kind, QWidget* widget) {
    auto& r = reg();
    std::unique_ptr<ui_window> w(new ui_window);
    w->kind = kind;
    w->widget = widget;
    w->handle = reinterpret_cast<HWND>(r.next_handle);
    r.next_handle += kHandleStep;
    ui_window* raw = w.get();
    {
        std::lock_guard<std::mutex> held(registry_lock());
        r.windows[reinterpret_cast<uintptr_t>(raw->handle)] = std::move(w);
    }
    if (widget != nullptr) {
        r.by_widget[widget] = raw;
        // A widget Qt deletes (with its Qt parent, say) takes its entry along.
        QObject::connect(widget, &QObject::destroyed, [widget]() {
            auto& now = reg();
            auto it = now.by_widget.find(widget);
            if (it != now.by_widget.end() && it->second->widget == nullptr) {
                now.by_widget.erase(it);
            }
        });
    }
    return raw;
}

// Whether `widget` is `top` or lies inside it, owned windows (Qt children of
// their owner's widget) included.
static bool widget_within(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == top) {
            return true;
        }
    }
    return false;
}

// Whether a handler of a window whose widget lies inside `widget` runs: Qt
// would delete that widget under it.
static bool widget_in_use(const QWidget* widget) {
    auto& r = reg();
    for (const auto& entry : r.windows) {
        if (entry.second->busy > 0 && widget_within(entry.second->widget.data(), widget)) {
            return true;
        }
    }
    for (const auto& retired : r.retired) {
        if (retired->busy > 0 && widget_within(retired->widget.data(), widget)) {
            return true;
        }
    }
    return false;
}

static void unregister(ui_window* w) {
    auto& r = reg();
    for (ui_window* c : w->children) {
        // A control's record may outlive its dialog's.
        c->parent = nullptr;
        unregister(c);
    }
    w->children.clear();
    w->alive = false;
    if (w->widget != nullptr) {
        r.by_widget.erase(w->widget.data());
    }
    // Another thread's IsWindow reads the table; a record still in use by a
    // call on this thread stays, retired, until that call returns.
    std::unique_ptr<ui_window> gone;
    {
        std::lock_guard<std::mutex> held(registry_lock());
        auto it = r.windows.find(reinterpret_cast<uintptr_t>(w->handle));
        if (it == r.windows.end()) {
            return;
        }
        gone = std::move(it->second);
        r.windows.erase(it);
    }
    // Freed here, outside the lock, unless a call still holds it.
    if (w->busy > 0) {
        r.retired.push_back(std::move(gone));
    }
}

void remove_window(ui_window* w) {
    if (w == nullptr) {
        return;
    }
    // Menus belong to the code that made them.
    bool owns_widget = w->kind != window_kind::menu;
    QPointer<QWidget> widget = w->widget;
    if (w->parent != nullptr) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    if (w->system_menu != nullptr) {
        destroy_menu(w->system_menu);
        w->system_menu = nullptr;
    }
    unregister(w);
    if (owns_widget && widget != nullptr) {
        widget->hide();
        if (widget_in_use(widget)) {
            widget->deleteLater();
        } else {
            delete widget.data();
        }
    }
}

int live_window_count() {
    return static_cast<int>(reg().windows.size());
}

std::vector<HWND> top_level_windows() {
    std::vector<HWND> out;
    for (const auto& entry : reg().windows) {
        if (entry.second->parent == nullptr) {
            out.push_back(entry.second->handle);
        }
    }
    return out;
}

// w must not be null.
ui_window* top_of(ui_window* w) {
    while (w->parent != nullptr) {
        w = w->parent;
    }
    return w;
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

BOOL WINAPI IsWindow(HWND handle) {
    std::lock_guard<std::mutex> held(registry_lock());
    return reg().windows.count(reinterpret_cast<uintptr_t>(handle)) != 0;
}

}  // extern "C"
