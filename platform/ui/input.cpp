// Keyboard and mouse input: Qt's events aimed at a dialog's windows become the
// platform's messages, posted to the queue; Qt never delivers them itself.
// Message boxes and menus are Qt's: their keys pass the message filter hooks
// first.
#include "ui_internal.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <set>

namespace orvik_ui {

namespace {

// The modifier keys as of the input message taken from the queue last (or
// of the input Qt delivered last, for what goes to Qt itself).
Qt::KeyboardModifiers g_modifiers;

// Posts an input message with the modifiers held when it came.
void queue_input(const MSG& msg) {
    post_input(msg, static_cast<int>(g_modifiers.toInt()));
}
std::set<UINT> g_keys_down;
// GetKeyState's high bit: the key is held.
const SHORT kKeyHeld = static_cast<SHORT>(0x8000);

// Where the layer last saw the mouse, on the screen. Asking the window system
// would cost a round trip per key; it is asked once, for a key that comes
// before any mouse event.
QPoint g_mouse;
bool g_mouse_seen = false;

void saw_mouse(const QPointF& global) {
    g_mouse = global.toPoint();
    g_mouse_seen = true;
}

POINT cursor_point() {
    if (!g_mouse_seen) {
        saw_mouse(QCursor::pos());
    }
    POINT out = {g_mouse.x(), g_mouse.y()};
    return out;
}

// The platform's window a key event is for: null when the event is not one
// of its messages.
ui_window* key_target(QWidget* receiver) {
    ui_window* target = window_of_widget(receiver);
    if (target == nullptr) {
        return nullptr;
    }
    // Qt hands a key the receiver did not take on to its parents: only the
    // first delivery, to the focus widget, is the platform's message.
    if (target->kind != window_kind::menu) {
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr ? receiver != focus : !receiver->isWindow()) {
            return nullptr;
        }
    }
    return target;
}

bool is_dialog_family(const ui_window* w) {
    return w->kind == window_kind::dialog || w->kind == window_kind::button ||
           w->kind == window_kind::static_text || w->kind == window_kind::static_icon;
}

// Input for a window that is disabled, or whose top-level window is (the
// owner of a modal dialog), goes nowhere.
bool takes_input(ui_window* w) {
    return IsWindowEnabled(w->handle) && IsWindowEnabled(top_of(w)->handle);
}

// Routing: a menu gets the key through the message filter only, then Qt; a
// dialog's window (a message box's too) through the queue.
bool route_key(ui_window* target, MSG& msg, const QKeyEvent* e) {
    UINT vk = static_cast<UINT>(msg.wParam);
    if (target->kind == window_kind::menu) {
        // A menu never takes the focus: its keys come for the window that
        // has it, as the platform's menu loop gets them.
        msg.hwnd = target->covered.focus != nullptr ? target->covered.focus : target->owner;
        return CallMsgFilterW(&msg, MSGF_MENU) != FALSE;
    }
    if (!takes_input(target)) {
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        remember_key_text(vk, e->text());
    }
    queue_input(msg);
    return true;
}

bool handle_key(QWidget* receiver, QKeyEvent* e) {
    ui_window* target = key_target(receiver);
    if (target == nullptr) {
        return false;
    }
    bool press = e->type() == QEvent::KeyPress;
    g_modifiers = e->modifiers();
    UINT vk = virtual_key(e->key(), e->modifiers());
    if (vk == 0) {
        return is_dialog_family(target);
    }
    if (press) {
        g_keys_down.insert(vk);
    } else {
        if (e->isAutoRepeat()) {
            // The platform repeats key-downs only.
            return is_dialog_family(target);
        }
        g_keys_down.erase(vk);
    }
    MSG msg = key_message(target->handle, vk, e);
    msg.pt = cursor_point();
    return route_key(target, msg, e);
}

bool handle_mouse(QWidget* receiver, QMouseEvent* e) {
    ui_window* target = window_of_widget(receiver);
    if (target == nullptr || target->widget != receiver) {
        return false;
    }
    if (target->kind == window_kind::menu) {
        return false;
    }
    bool left = e->button() == Qt::LeftButton;
    bool right = e->button() == Qt::RightButton;
    if (!left && !right) {
        return false;
    }
    if (!takes_input(target)) {
        return true;
    }
    g_modifiers = e->modifiers();
    bool release = e->type() == QEvent::MouseButtonRelease;
    QPoint local = e->position().toPoint();
    // The buttons still held after this event.
    WPARAM keys = 0;
    if (e->buttons() & Qt::LeftButton) {
        keys |= MK_LBUTTON;
    }
    if (e->buttons() & Qt::RightButton) {
        keys |= MK_RBUTTON;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        keys |= MK_SHIFT;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        keys |= MK_CONTROL;
    }
    MSG msg = {};
    msg.hwnd = target->handle;
    msg.message =
        left ? (release ? WM_LBUTTONUP : WM_LBUTTONDOWN) : (release ? WM_RBUTTONUP : WM_RBUTTONDOWN);
    msg.wParam = keys;
    msg.lParam = MAKELPARAM(local.x(), local.y());
    msg.time = static_cast<DWORD>(e->timestamp());
    QPoint global = e->globalPosition().toPoint();
    msg.pt.x = global.x();
    msg.pt.y = global.y();
    queue_input(msg);
    return true;
}

class input_filter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                saw_mouse(static_cast<QMouseEvent*>(event)->globalPosition());
                break;
            case QEvent::Enter:
                if (auto* enter = dynamic_cast<QEnterEvent*>(event)) {
                    saw_mouse(enter->globalPosition());
                }
                break;
            default:
                break;
        }
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                if (QWidget* w = qobject_cast<QWidget*>(object)) {
                    return handle_key(w, static_cast<QKeyEvent*>(event));
                }
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // Dialogs take no double clicks: the second press is a press.
                if (QWidget* w = qobject_cast<QWidget*>(object)) {
                    return handle_mouse(w, static_cast<QMouseEvent*>(event));
                }
                return false;
            default:
                return false;
        }
    }
};

}  // namespace

void restore_input_state(int modifiers) {
    g_modifiers = Qt::KeyboardModifiers::fromInt(modifiers);
}

void install_input_filter() {
    // The filter goes with its application object; a later one gets its own.
    static QPointer<input_filter> filter;
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && (filter == nullptr || filter->parent() != app)) {
        filter = new input_filter;
        filter->setParent(app);
        app->installEventFilter(filter);
    }
}

}  // namespace orvik_ui

extern "C" SHORT WINAPI GetKeyState(int vk) {
    using namespace orvik_ui;
    bool down;
    switch (vk) {
        case VK_SHIFT:
            down = (g_modifiers & Qt::ShiftModifier) != 0;
            break;
        case VK_CONTROL:
            down = (g_modifiers & Qt::ControlModifier) != 0;
            break;
        case VK_MENU:
            down = (g_modifiers & Qt::AltModifier) != 0;
            break;
        default:
            down = g_keys_down.count(static_cast<UINT>(vk)) != 0;
            break;
    }
    return down ? kKeyHeld : 0;
}
