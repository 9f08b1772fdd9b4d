// The procedures of the controls' kinds: a push button is pressed by space
// or the left button and clicks (BN_CLICKED to its dialog) when released over
// itself; a static text answers as a static.
#include "ui_internal.h"

#include <QAbstractButton>

namespace orvik_ui {

namespace {

// Gives buttons and statics their behaviour as window procedures. The pressed flag in ui_window
// carries a click from press to release: the key and mouse paths set it through set_pressed, which
// also draws the Qt button down, and a release clicks only while the flag is still set.
// notify_clicked then sends WM_COMMAND to the parent. The A and W entry points differ only in the
// flag that ends up in default_window_proc, and control_procedure picks among them.
void set_pressed(ui_window* w, bool pressed) {
    w->pressed = pressed;
    if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
        button->setDown(pressed);
    }
}

void notify_clicked(ui_window* w) {
    if (w->parent != nullptr) {
        SendMessageW(w->parent->handle, WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(w->handle));
    }
}

// Space presses the button and its release clicks it.
void button_key(ui_window* w, UINT message, WPARAM key) {
    if (key != VK_SPACE) {
        return;
    }
    if (message == WM_KEYDOWN && !w->pressed) {
        set_pressed(w, true);
    } else if (message == WM_KEYUP && w->pressed) {
        set_pressed(w, false);
        notify_clicked(w);
    }
}

// The left button takes the focus and presses the button; released over it,
// it clicks.
void button_mouse(ui_window* w, UINT message, LPARAM lparam) {
    HWND handle = w->handle;
    if (message == WM_LBUTTONDOWN) {
        SetFocus(handle);
        if (find_window(handle) != nullptr) {
            set_pressed(w, true);
        }
        return;
    }
    if (!w->pressed) {
        return;
    }
    set_pressed(w, false);
    RECT client = {};
    GetClientRect(handle, &client);
    POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    if (PtInRect(&client, at)) {
        notify_clicked(w);
    }
}

LRESULT button_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_BUTTON |
                   ((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case WM_KEYDOWN:
        case WM_KEYUP:
            button_key(w, message, wparam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            button_mouse(w, message, lparam);
            return 0;
        case BM_CLICK:
            // As the platform does it: a press and a release of the left button.
            if (IsWindowEnabled(handle)) {
                SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageW(handle, WM_LBUTTONUP, 0, 0);
            }
            return 0;
        case WM_KILLFOCUS:
            // A press the focus leaves is no click.
            if (w->pressed) {
                set_pressed(w, false);
            }
            return 0;
        case BM_GETSTATE:
            return w->pressed ? BST_PUSHED : 0;
        case BM_SETSTATE:
            set_pressed(w, wparam != 0);
            return 0;
        default:
            return default_window_proc(handle, message, wparam, lparam, unicode);
    }
}

LRESULT static_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    if (message == WM_GETDLGCODE) {
        return DLGC_STATIC;
    }
    if (message == STM_GETICON) {
        ui_window* w = find_window(handle);
        return w != nullptr ? reinterpret_cast<LRESULT>(w->icon_big) : 0;
    }
    return default_window_proc(handle, message, wparam, lparam, unicode);
}

LRESULT CALLBACK button_proc_a(HWND h, UINT m, WPARAM w, LPARAM l) {
    return button_proc(h, m, w, l, false);
}
LRESULT CALLBACK button_proc_w(HWND h, UINT m, WPARAM w, LPARAM l) {
    return button_proc(h, m, w, l, true);
}
LRESULT CALLBACK static_proc_a(HWND h, UINT m, WPARAM w, LPARAM l) {
    return static_proc(h, m, w, l, false);
}
LRESULT CALLBACK static_proc_w(HWND h, UINT m, WPARAM w, LPARAM l) {
    return static_proc(h, m, w, l, true);
}

}  // namespace

WNDPROC control_procedure(window_kind kind, bool unicode) {
    if (kind == window_kind::button) {
        return unicode ? &button_proc_w : &button_proc_a;
    }
    // Text and icon statics share this procedure; a kind other than button ends here.
    return unicode ? &static_proc_w : &static_proc_a;
}

}  // namespace orvik_ui
