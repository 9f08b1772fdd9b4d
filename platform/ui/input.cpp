// Keyboard and mouse input: Qt's events become the platform's messages, which
// pass the application's pre-translation and message filter before anything
// else sees them.
#include "ui_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <set>

namespace orvik_ui {

namespace {

Qt::KeyboardModifiers g_modifiers;
std::set<UINT> g_keys_down;

struct key_code {
    int qt;
    UINT vk;
};

const key_code kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Home, VK_HOME},       {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},        {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Space, VK_SPACE},      {Qt::Key_Semicolon, 0xBA},     {Qt::Key_Equal, 0xBB},
    {Qt::Key_Comma, 0xBC},          {Qt::Key_Minus, 0xBD},         {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},          {Qt::Key_QuoteLeft, 0xC0},     {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},      {Qt::Key_BracketRight, 0xDD},  {Qt::Key_Apostrophe, 0xDE},
};

// Scan codes of the platform's keyboard (set 1); the extended ones carry 0x100.
UINT scan_code_of(UINT vk) {
    static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const UINT row_start[] = {0x10, 0x1E, 0x2C};
    if (vk >= 'A' && vk <= 'Z') {
        for (int r = 0; r < 3; ++r) {
            for (const char* p = rows[r]; *p != '\0'; ++p) {
                if (static_cast<UINT>(*p) == vk) {
                    return row_start[r] + static_cast<UINT>(p - rows[r]);
                }
            }
        }
    }
    if (vk >= '1' && vk <= '9') {
        return 0x02 + (vk - '1');
    }
    if (vk >= VK_F1 && vk <= VK_F10) {
        return 0x3B + (vk - VK_F1);
    }
    switch (vk) {
        case '0':
            return 0x0B;
        case VK_ESCAPE:
            return 0x01;
        case VK_BACK:
            return 0x0E;
        case VK_TAB:
            return 0x0F;
        case VK_RETURN:
            return 0x1C;
        case VK_CONTROL:
            return 0x1D;
        case VK_SHIFT:
            return 0x2A;
        case VK_MENU:
            return 0x38;
        case VK_SPACE:
            return 0x39;
        case VK_F11:
            return 0x57;
        case VK_F12:
            return 0x58;
        case VK_HOME:
            return 0x147;
        case VK_UP:
            return 0x148;
        case VK_PRIOR:
            return 0x149;
        case VK_LEFT:
            return 0x14B;
        case VK_RIGHT:
            return 0x14D;
        case VK_END:
            return 0x14F;
        case VK_DOWN:
            return 0x150;
        case VK_NEXT:
            return 0x151;
        case VK_INSERT:
            return 0x152;
        case VK_DELETE:
            return 0x153;
        default:
            return 0;
    }
}

LPARAM key_lparam(UINT vk, bool press, bool repeat, bool alt) {
    UINT scan = scan_code_of(vk);
    LPARAM l = 1;  // repeat count
    l |= static_cast<LPARAM>(scan & 0xFF) << 16;
    if (scan & 0x100) {
        l |= static_cast<LPARAM>(1) << 24;
    }
    if (alt) {
        l |= static_cast<LPARAM>(1) << 29;
    }
    if (!press || repeat) {
        l |= static_cast<LPARAM>(1) << 30;  // the key was down before
    }
    if (!press) {
        l |= static_cast<LPARAM>(static_cast<DWORD>(1u << 31));
    }
    return static_cast<LPARAM>(static_cast<DWORD>(l));
}

POINT cursor_point() {
    QPoint p = QCursor::pos();
    POINT out = {p.x(), p.y()};
    return out;
}

ui_window* top_of(ui_window* w) {
    return w->parent != nullptr ? w->parent : w;
}

bool handle_key(QWidget* receiver, QKeyEvent* e) {
    ui_window* target = window_of_widget(receiver);
    if (target == nullptr) {
        return false;
    }
    // Qt hands a key the receiver did not take on to its parents: only the
    // first delivery, to the focus widget, is the platform's message.
    if (target->kind != window_kind::menu) {
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr ? receiver != focus : !receiver->isWindow()) {
            return false;
        }
    }
    bool press = e->type() == QEvent::KeyPress;
    g_modifiers = e->modifiers();
    UINT vk = virtual_key(e->key(), e->modifiers(), e->nativeScanCode(), nullptr, nullptr);
    if (vk == 0) {
        return false;
    }
    bool dialog_family = target->kind == window_kind::dialog || target->kind == window_kind::button ||
                         target->kind == window_kind::static_text || target->kind == window_kind::static_icon;
    if (press) {
        g_keys_down.insert(vk);
    } else {
        if (e->isAutoRepeat()) {
            // The platform repeats key-downs only.
            return dialog_family;
        }
        g_keys_down.erase(vk);
    }
    bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    UINT message;
    if (press) {
        message = alt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        message = alt || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
    }
    MSG msg = {};
    msg.hwnd = target->handle;
    msg.message = message;
    msg.wParam = vk;
    msg.lParam = key_lparam(vk, press, press && e->isAutoRepeat(), alt);
    msg.time = static_cast<DWORD>(e->timestamp());
    msg.pt = cursor_point();

    if (target->kind == window_kind::menu) {
        return call_message_filter(MSGF_MENU, &msg) != FALSE;
    }
    if (target->kind == window_kind::message_box) {
        if (call_message_filter(MSGF_MESSAGEBOX, &msg)) {
            return true;
        }
        // Escape does nothing in a box that has no Cancel.
        return vk == VK_ESCAPE && target->widget != nullptr &&
               !target->widget->property("orvik_escapable").toBool();
    }
    HWND handle = target->handle;
    HWND top = top_of(target)->handle;
    busy_guard guard(top_of(target));
    if (pretranslate(&msg)) {
        return true;
    }
    target = find_window(handle);
    if (target == nullptr) {
        return true;
    }
    if (message == WM_SYSKEYDOWN) {
        // The window's keyboard menu: Alt+Space opens the system menu, Alt+F4 closes.
        if (vk == VK_SPACE) {
            SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        } else if (vk == VK_F4) {
            SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (ui_window* dialog = find_window(top)) {
            // Alt and a button's mnemonic press the button.
            for (ui_window* c : dialog->children) {
                auto* button = qobject_cast<QAbstractButton*>(c->widget.data());
                if (button != nullptr && button->isEnabled() && button->isVisibleTo(dialog->widget) &&
                    mnemonic_of(button->text()) == vk) {
                    SendMessageA(c->handle, 0x00F5 /* BM_CLICK */, 0, 0);
                    break;
                }
            }
        }
        return true;
    }
    if (message == WM_SYSKEYUP) {
        return true;
    }
    if (target->kind != window_kind::dialog) {
        return false;  // the control has it
    }
    SendMessageA(handle, message, msg.wParam, msg.lParam);
    if (press && !e->text().isEmpty()) {
        std::string bytes = to_ansi(e->text());
        for (char c : bytes) {
            if (!IsWindow(handle)) {
                break;
            }
            MSG ch = msg;
            ch.message = WM_CHAR;
            ch.wParam = static_cast<unsigned char>(c);
            if (!pretranslate(&ch) && IsWindow(handle)) {
                SendMessageA(handle, WM_CHAR, ch.wParam, ch.lParam);
            }
        }
    }
    return true;
}

bool handle_mouse(QWidget* receiver, QMouseEvent* e) {
    ui_window* target = window_of_widget(receiver);
    if (target == nullptr || target->widget != receiver) {
        return false;
    }
    if (target->kind == window_kind::menu || target->kind == window_kind::message_box) {
        return false;
    }
    bool left = e->button() == Qt::LeftButton;
    bool right = e->button() == Qt::RightButton;
    if (!left && !right) {
        return false;
    }
    g_modifiers = e->modifiers();
    QPoint local = e->position().toPoint();
    WPARAM keys = left ? MK_LBUTTON : MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) {
        keys |= MK_SHIFT;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        keys |= MK_CONTROL;
    }
    MSG msg = {};
    msg.hwnd = target->handle;
    msg.message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    msg.wParam = keys;
    msg.lParam = MAKELPARAM(local.x(), local.y());
    msg.time = static_cast<DWORD>(e->timestamp());
    QPoint global = e->globalPosition().toPoint();
    msg.pt.x = global.x();
    msg.pt.y = global.y();
    HWND handle = target->handle;
    busy_guard guard(top_of(target));
    if (pretranslate(&msg)) {
        return true;
    }
    target = find_window(handle);
    if (target == nullptr) {
        return true;
    }
    if (target->kind == window_kind::button) {
        // A button takes the focus when pressed, whoever made the press.
        if (left) {
            SetFocus(handle);
        }
        return false;
    }
    if (target->kind != window_kind::dialog) {
        return false;
    }
    SendMessageA(handle, msg.message, msg.wParam, msg.lParam);
    if (right && IsWindow(handle)) {
        // The title bar is the window manager's: the client area's right
        // button opens the system menu instead.
        open_system_menu(find_window(handle), global);
    }
    return true;
}

class input_filter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                if (QWidget* w = qobject_cast<QWidget*>(object)) {
                    return handle_key(w, static_cast<QKeyEvent*>(event));
                }
                return false;
            case QEvent::MouseButtonPress:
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

UINT virtual_key(int qt_key, Qt::KeyboardModifiers modifiers, quint32, UINT* scan_code, bool* extended) {
    UINT vk = 0;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        vk = static_cast<UINT>(qt_key);
    } else if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        vk = (modifiers & Qt::KeypadModifier) ? VK_NUMPAD0 + static_cast<UINT>(qt_key - Qt::Key_0)
                                              : static_cast<UINT>(qt_key);
    } else if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
        vk = VK_F1 + static_cast<UINT>(qt_key - Qt::Key_F1);
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Asterisk) {
        vk = VK_MULTIPLY;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Plus) {
        vk = VK_ADD;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Minus) {
        vk = VK_SUBTRACT;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Period) {
        vk = VK_DECIMAL;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Slash) {
        vk = VK_DIVIDE;
    } else {
        for (const key_code& k : kKeys) {
            if (k.qt == qt_key) {
                vk = k.vk;
                break;
            }
        }
    }
    UINT scan = scan_code_of(vk);
    if (scan_code != nullptr) {
        *scan_code = scan & 0xFF;
    }
    if (extended != nullptr) {
        *extended = (scan & 0x100) != 0;
    }
    return vk;
}

void install_input_filter() {
    static input_filter* filter = nullptr;
    if (filter == nullptr && QCoreApplication::instance() != nullptr) {
        filter = new input_filter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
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
    return down ? static_cast<SHORT>(0x8000) : 0;
}
