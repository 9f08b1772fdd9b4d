// The default window procedure (DefWindowProc): what any window does with a
// message its procedure leaves alone.
#include "ui_internal.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWindow>

namespace orvik_ui {

namespace {

// The platform keeps the low four bits of a system command for itself.
const WPARAM kSystemCommandMask = 0xFFF0;

// The default erase: the brush the dialog's WM_CTLCOLORDLG gives, else the
// window's face colour, over its client area, through the context given (a
// paint context clips it to the update rectangle).
BOOL erase_background(ui_window* w, HDC dc) {
    QRect client = client_rect(w);
    // The zero result tells BeginPaint that nothing was erased, and it passes that on in fErase.
    if (dc == nullptr || client.isEmpty()) {
        return FALSE;
    }
    HWND handle = w->handle;
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(handle, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(handle)));
    // The brush is only borrowed: it fills the area and is not deleted here.
    if (brush != nullptr) {
        RECT r = rect_of(client);
        return FillRect(dc, &r, brush) != 0;
    }
    // The handler of the colour message may have destroyed the window, so the pointer is looked up
    // again by the handle saved before.
    w = find_window(handle);
    if (w == nullptr) {
        return FALSE;
    }
    QColor face = face_color(w);
    // Packs the colour as 0x00RRGGBB, the layout of a 32-bit BI_RGB pixel: red 240, green 240,
    // blue 240 give 0x00F0F0F0.
    const uint32_t pixel = (static_cast<uint32_t>(face.red()) << 16) | (face.green() << 8) | face.blue();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // One pixel stretched over the whole client area works as a solid fill, with no brush to
    // create and delete.
    return StretchDIBits(dc, 0, 0, client.width(), client.height(), 0, 0, 1, 1, &pixel, &info, DIB_RGB_COLORS,
                         SRCCOPY) != 0;
}

void apply_window_icon(ui_window* w) {
    if (w->widget == nullptr) {
        return;
    }
    // Built anew from both sizes on each change. With neither set it stays empty, and setting it
    // removes the earlier window icon.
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

// The window the system keys and commands of `w` act on.
HWND top_handle(ui_window* w) {
    return top_of(w)->handle;
}

LRESULT system_command(ui_window* w, WPARAM wparam, LPARAM lparam) {
    HWND handle = w->handle;
    // A command may arrive with its low bits in use: 0xF063 is masked to 0xF060, which is
    // SC_CLOSE.
    switch (wparam & kSystemCommandMask) {
        case SC_CLOSE:
            // Asks and does not destroy, so the window's procedure can refuse; if it leaves
            // WM_CLOSE alone, the default below destroys the window.
            SendMessageW(handle, WM_CLOSE, 0, 0);
            break;
        case SC_MOVE:
            // Qt has no window handle for a widget until its native window exists.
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
            // Alt+Space opens the system menu; Alt and a letter would open the
            // menu bar, which a dialog has not.
            if (lparam == ' ') {
                open_system_menu(w, client_origin(w));
            } else if (lparam != 0) {
                MessageBeep(0);
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

QString window_text(const ui_window* w) {
    // A top-level window's text is the widget's title. A control's is the stored copy, as its
    // widget holds the converted form; without a widget the answer is empty in both cases.
    if (w->parent == nullptr || w->widget == nullptr) {
        return w->widget != nullptr ? w->widget->windowTitle() : QString();
    }
    return w->text;
}

void set_window_text(ui_window* w, const QString& text) {
    if (w->widget == nullptr) {
        return;
    }
    switch (w->kind) {
        case window_kind::button:
            // The text is kept as given, ampersands included, so that WM_GETTEXT returns what
            // WM_SETTEXT brought and not what the widget displays.
            w->text = text;
            if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
                set_button_text(button, text);
            }
            break;
        case window_kind::static_text:
            w->text = text;
            if (auto* label = qobject_cast<QLabel*>(w->widget.data())) {
                label->setText(control_text(text, (w->style & SS_NOPREFIX) != 0));
            }
            break;
        case window_kind::static_icon:
            // Stored for reading back only; the picture does not change.
            w->text = text;
            break;
        default:
            w->widget->setWindowTitle(text);
            break;
    }
}

namespace {

// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, in the sender's units.
LRESULT text_message(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    switch (message) {
        case WM_SETTEXT:
            set_window_text(w, unicode ? from_wide(reinterpret_cast<const WCHAR*>(lparam))
                                       : from_ansi(reinterpret_cast<const char*>(lparam)));
            return TRUE;
        case WM_GETTEXT:
            // Here wparam is the size of the caller's buffer, in wide characters or bytes
            // according to the sender.
            return unicode ? copy_text_out(window_text(w), reinterpret_cast<WCHAR*>(lparam),
                                           static_cast<int>(wparam))
                           : copy_text_out(window_text(w), reinterpret_cast<char*>(lparam),
                                           static_cast<int>(wparam));
        default: {
            QString text = window_text(w);
            // The wide length is in UTF-16 units, so a character outside the basic plane counts as
            // two. The ANSI length is known only after conversion.
            return unicode ? static_cast<LRESULT>(text.size()) : static_cast<LRESULT>(to_ansi(text).size());
        }
    }
}

// WM_SETICON: the previous icon of that size.
HICON set_icon(ui_window* w, WPARAM which, HICON icon) {
    // A reference, so one piece of code swaps either size; any value but ICON_BIG means the small
    // icon. The previous icon goes back to the caller and is not destroyed here.
    HICON& slot = which == ICON_BIG ? w->icon_big : w->icon_small;
    HICON previous = slot;
    slot = icon;
    apply_window_icon(w);
    return previous;
}

}  // namespace

LRESULT default_window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    bool dialog = w->kind == window_kind::dialog;
    switch (message) {
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return text_message(w, message, wparam, lparam, unicode);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Nothing is drawn, but the pair is needed: BeginPaint empties the update region and
            // sends a pending erase. Without it window_to_paint would keep choosing this dialog.
            if (dialog && BeginPaint(handle, &ps) != nullptr) {
                EndPaint(handle, &ps);
            }
            return 0;
        }
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND:
            return dialog ? erase_background(w, reinterpret_cast<HDC>(wparam)) : 0;
        case WM_SETICON:
            return reinterpret_cast<LRESULT>(set_icon(w, wparam, reinterpret_cast<HICON>(lparam)));
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->icon_big : w->icon_small);
        case WM_CLOSE:
            // The window may be gone after this, so w must not be used below it.
            DestroyWindow(handle);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the top-level window.
            if (wparam == VK_F4 && (lparam & (1L << 29)) != 0) {
                SendMessageW(top_handle(w), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCHAR:
            // The character travels as lparam: Alt+Space arrives as 32 and opens the system menu,
            // while Alt+X only beeps.
            SendMessageW(top_handle(w), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
            return 0;
        case WM_SYSCOMMAND:
            // System commands act on top-level windows; a control ignores one sent to it.
            return w->parent == nullptr ? system_command(w, wparam, lparam) : 0;
        case WM_RBUTTONDOWN:
            // The title bar is the window manager's: the client area's right
            // button opens the system menu instead.
            if (dialog && w->parent == nullptr) {
                // The message gives signed client coordinates and the menu is placed on the
                // screen: a click at (10, 20) in a client area that starts at (300, 200) opens it
                // at (310, 220).
                QPoint at = client_origin(w) + QPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
                open_system_menu(w, at);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace orvik_ui
