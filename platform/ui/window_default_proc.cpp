// The default window procedure: what a dialog or control does with a message
// its object leaves alone.
#include "ui_internal.h"

#include <QAbstractButton>
#include <QWindow>

namespace orvik_ui {

namespace {

// The platform keeps the low four bits of a system command for itself.
const WPARAM kSystemCommandMask = 0xFFF0;

// The default erase: the window's face colour over its client area, through
// the context given (a paint context clips it to the update rectangle).
BOOL erase_background(ui_window* w, HDC dc) {
    QRect client = client_rect(w);
    if (dc == nullptr || client.isEmpty()) {
        return FALSE;
    }
    QColor face = face_color(w);
    const uint32_t pixel = (static_cast<uint32_t>(face.red()) << 16) | (face.green() << 8) | face.blue();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return StretchDIBits(dc, 0, 0, client.width(), client.height(), 0, 0, 1, 1, &pixel, &info, DIB_RGB_COLORS,
                         SRCCOPY) != 0;
}

void apply_window_icon(ui_window* w) {
    if (w->widget == nullptr) {
        return;
    }
    QIcon icon;
    for (HICON h : {w->icon_big, w->icon_small}) {
        if (h != nullptr) {
            QImage image = icon_image(h);
            if (!image.isNull()) {
                icon.addPixmap(QPixmap::fromImage(image));
            }
        }
    }
    w->widget->setWindowIcon(icon);
}

LRESULT dialog_default_proc(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND handle = w->handle;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (BeginPaint(handle, &ps) != nullptr) {
                EndPaint(handle, &ps);
            }
            return 0;
        }
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND:
            return erase_background(w, reinterpret_cast<HDC>(wparam));
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lparam);
            HICON previous;
            if (wparam == ICON_BIG) {
                previous = w->icon_big;
                w->icon_big = icon;
            } else {
                previous = w->icon_small;
                w->icon_small = icon;
            }
            apply_window_icon(w);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->icon_big : w->icon_small);
        case WM_CLOSE: {
            // The close box cancels a dialog.
            HWND cancel = GetDlgItem(handle, IDCANCEL);
            SendMessageA(handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_SYSCOMMAND:
            switch (wparam & kSystemCommandMask) {
                case SC_CLOSE:
                    SendMessageA(handle, WM_CLOSE, 0, 0);
                    break;
                case SC_MOVE:
                    if (w->widget != nullptr && w->widget->windowHandle() != nullptr) {
                        w->widget->windowHandle()->startSystemMove();
                    }
                    break;
                case SC_MINIMIZE:
                    if (w->widget != nullptr) {
                        w->widget->showMinimized();
                    }
                    break;
                case SC_RESTORE:
                    if (w->widget != nullptr) {
                        w->widget->showNormal();
                    }
                    break;
                case SC_KEYMENU:
                    open_system_menu(w, client_origin(w));
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETTEXT:
            if (w->widget != nullptr) {
                w->widget->setWindowTitle(from_ansi(reinterpret_cast<const char*>(lparam)));
            }
            return TRUE;
        case WM_INITDIALOG:
            return TRUE;
        default:
            return 0;
    }
}

}  // namespace

LRESULT default_window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    if (w->kind == window_kind::dialog) {
        return dialog_default_proc(w, message, wparam, lparam);
    }
    if (w->kind == window_kind::button && message == BM_CLICK) {
        if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
            button->click();
        }
    }
    return 0;
}

}  // namespace orvik_ui
