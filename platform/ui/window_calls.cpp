// The exported window calls for state, relations, focus and text.
#include "ui_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>

#include <cstring>

namespace orvik_ui {

void set_button_text(QAbstractButton* button, const char* text) {
    button->setText(control_text(text, true));
    // The mnemonic is the dialog's to handle, after the message filter; the
    // toolkit's own shortcut would act before the filter sees the key.
    button->setShortcut(QKeySequence());
}

UINT mnemonic_of(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            QChar c = text[i + 1].toUpper();
            if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
                return c.unicode();
            }
            return 0;
        }
    }
    return 0;
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

BOOL WINAPI IsChild(HWND parent, HWND handle) {
    ui_window* p = find_window(parent);
    ui_window* w = find_window(handle);
    if (p == nullptr || w == nullptr) {
        return FALSE;
    }
    for (ui_window* up = w->parent; up != nullptr; up = up->parent) {
        if (up == p) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI IsIconic(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->widget != nullptr && w->widget->isWindow() && w->widget->isMinimized();
}

BOOL WINAPI IsWindowVisible(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->widget != nullptr && w->widget->isVisible();
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->widget != nullptr && w->widget->isEnabled();
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    BOOL was_disabled = !w->widget->isEnabled();
    w->widget->setEnabled(enable != FALSE);
    if (enable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
    }
    return was_disabled;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    BOOL was_visible = w->widget->isVisible();
    if (command == SW_HIDE) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    } else {
        w->style |= WS_VISIBLE;
    }
    switch (command) {
        case SW_HIDE:
            w->widget->hide();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            w->widget->showMinimized();
            break;
        case SW_RESTORE:
            w->widget->showNormal();
            break;
        default:
            w->widget->show();
            break;
    }
    return was_visible;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return FALSE;
    }
    destroy_window(w);
    return TRUE;
}

HWND WINAPI GetParent(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return nullptr;
    }
    return w->parent != nullptr ? w->parent->handle : w->owner;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    ui_window* w = find_window(dialog);
    if (w == nullptr) {
        return nullptr;
    }
    for (ui_window* c : w->children) {
        if (c->id == id) {
            return c->handle;
        }
    }
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->parent != nullptr ? w->id : 0;
}

HWND WINAPI GetFocus(void) {
    ui_window* w = window_of_widget(QApplication::focusWidget());
    return w != nullptr ? w->handle : nullptr;
}

HWND WINAPI SetFocus(HWND handle) {
    HWND previous = GetFocus();
    ui_window* w = find_window(handle);
    if (w != nullptr && w->widget != nullptr) {
        w->widget->setFocus(Qt::OtherFocusReason);
    } else if (handle == nullptr && QApplication::focusWidget() != nullptr) {
        QApplication::focusWidget()->clearFocus();
    }
    return previous;
}

HWND WINAPI GetActiveWindow(void) {
    ui_window* w = window_of_widget(QApplication::activeWindow());
    return w != nullptr ? w->handle : nullptr;
}

LONG WINAPI GetWindowLongA(HWND handle, int index) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->ex_style);
        case GWL_ID:
            return w->id;
        default:
            return 0;
    }
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    switch (w->kind) {
        case window_kind::button:
            if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
                set_button_text(button, text);
            }
            break;
        case window_kind::static_text:
            if (auto* label = qobject_cast<QLabel*>(w->widget.data())) {
                label->setText(control_text(text, (w->style & SS_NOPREFIX) != 0));
            }
            break;
        default:
            w->widget->setWindowTitle(from_ansi(text));
            break;
    }
    return TRUE;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int size) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr || text == nullptr || size <= 0) {
        return 0;
    }
    QString value;
    if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
        value = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(w->widget.data())) {
        value = label->text();
    } else {
        value = w->widget->windowTitle();
    }
    std::string bytes = to_ansi(value);
    // Never end on the first byte of a double-byte character.
    size_t i = whole_characters(bytes.c_str(), static_cast<size_t>(size - 1));
    memcpy(text, bytes.data(), i);
    text[i] = '\0';
    return static_cast<int>(i);
}

}  // extern "C"
