// Window procedures: the window and dialog words, calling a procedure (with
// its texts on its own side, CP932 or UTF-16), SendMessage.
#include "ui_internal.h"

#include <vector>

namespace orvik_ui {

namespace {

// Stores the words of a window and carries sent messages to its procedure. SendMessage runs the
// hooks, then send_message keeps the record alive and puts the message in g_current, then
// call_procedure converts text when sender and procedure are on different sides. The Get and Set
// calls work on the same record that sending reads, so a new procedure set with GWLP_WNDPROC
// receives the next message.
MSG g_current = {};

// Messages not listed here cross between the sides with their parameters untouched. One added here
// also needs its own case in call_procedure, whose default branch answers with a text length.
bool is_text_message(UINT message) {
    return message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH;
}

// The whole text a procedure of the `unicode` side gives for WM_GETTEXT.
QString text_from(WNDPROC proc, bool unicode, HWND handle) {
    LRESULT length = proc(handle, WM_GETTEXTLENGTH, 0, 0);
    // A negative length cast to size_t would ask for an enormous buffer.
    if (length < 0) {
        return QString();
    }
    // WM_GETTEXTLENGTH leaves out the terminator: "abc" answers 3 and needs 4 units.
    size_t units = static_cast<size_t>(length) + 1;
    if (unicode) {
        std::vector<WCHAR> buffer(units, 0);
        proc(handle, WM_GETTEXT, units, reinterpret_cast<LPARAM>(buffer.data()));
        return from_wide(buffer.data());
    }
    std::vector<char> buffer(units, '\0');
    proc(handle, WM_GETTEXT, units, reinterpret_cast<LPARAM>(buffer.data()));
    return from_ansi(buffer.data());
}

}  // namespace

// Points at the live global, not at a copy: the fields change when a nested send starts and change
// back when it ends.
const MSG* current_message() {
    return &g_current;
}

// Known procedures are recognised by address, since their side is fixed whoever installs them. For
// an unknown address nothing tells the side, so the caller's `otherwise` decides.
bool procedure_is_unicode(WNDPROC proc, bool otherwise) {
    if (proc == &DefWindowProcW || proc == &DefDlgProcW ||
        proc == control_procedure(window_kind::button, true) ||
        proc == control_procedure(window_kind::static_text, true)) {
        return true;
    }
    if (proc == &DefWindowProcA || proc == &DefDlgProcA ||
        proc == control_procedure(window_kind::button, false) ||
        proc == control_procedure(window_kind::static_text, false)) {
        return false;
    }
    return otherwise;
}

LRESULT call_procedure(WNDPROC proc, bool proc_unicode, bool unicode, HWND handle, UINT message,
                       WPARAM wparam, LPARAM lparam) {
    if (proc == nullptr) {
        return 0;
    }
    if (proc_unicode == unicode || !is_text_message(message)) {
        return proc(handle, message, wparam, lparam);
    }
    switch (message) {
        case WM_SETTEXT: {
            // A null text stays null instead of going through the conversion.
            if (lparam == 0) {
                return proc(handle, message, wparam, 0);
            }
            if (proc_unicode) {
                // The converted text lives in this local only until the procedure returns, so a
                // procedure that keeps the pointer would be left with a dangling one.
                QString text = from_ansi(reinterpret_cast<const char*>(lparam));
                return proc(handle, message, wparam, reinterpret_cast<LPARAM>(text.utf16()));
            }
            std::string text = to_ansi(from_wide(reinterpret_cast<const WCHAR*>(lparam)));
            return proc(handle, message, wparam, reinterpret_cast<LPARAM>(text.c_str()));
        }
        case WM_GETTEXT: {
            // The sender's size counts its own units, so it cannot be handed to a procedure of the
            // other side. The whole text is fetched first and then copied out in the sender's
            // units.
            QString text = text_from(proc, proc_unicode, handle);
            int size = static_cast<int>(wparam);
            return unicode ? copy_text_out(text, reinterpret_cast<WCHAR*>(lparam), size)
                           : copy_text_out(text, reinterpret_cast<char*>(lparam), size);
        }
        default: {  // WM_GETTEXTLENGTH, in the sender's units
            // The length cannot be computed from the other side's count, so the text itself is
            // fetched: 道路 is 2 units in UTF-16 but 4 bytes in CP932.
            QString text = text_from(proc, proc_unicode, handle);
            return unicode ? static_cast<LRESULT>(text.size()) : static_cast<LRESULT>(to_ansi(text).size());
        }
    }
}

LRESULT send_message(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    // The procedure may destroy its own window; the guard keeps the record allocated until this
    // call returns.
    busy_guard guard(w);
    // Sends nest: a handler may send another message, and restoring the copy gives the outer
    // handler its own message back.
    MSG saved = g_current;
    g_current.hwnd = w->handle;
    g_current.message = message;
    g_current.wParam = wparam;
    g_current.lParam = lparam;
    LRESULT result = call_procedure(w->proc, w->unicode, unicode, w->handle, message, wparam, lparam);
    g_current = saved;
    return result;
}

}  // namespace orvik_ui

using namespace orvik_ui;

namespace {

LONG_PTR get_word(HWND handle, int index) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        // Zero is also a valid word, so only the last error tells a failure from a stored 0.
        SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_USERDATA:
            return w->user_data;
        case GWLP_ID:
            return w->id;
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(GetModuleHandleW(nullptr));
        case GWL_STYLE:
            // Going through LONG makes a style with the top bit set, such as 0x80000000, come back
            // negative.
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->ex_style);
        default:
            break;
    }
    // Dialog indices are zero or above and the general ones negative, so they cannot clash; on any
    // other kind of window they end in the error below.
    if (w->kind == window_kind::dialog) {
        switch (index) {
            case DWLP_MSGRESULT:
                return w->msg_result;
            case DWLP_DLGPROC:
                return reinterpret_cast<LONG_PTR>(w->dialog_proc);
            case DWLP_USER:
                return w->dialog_user;
            default:
                break;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);  // ERROR_INVALID_INDEX on the platform
    return 0;
}

LONG_PTR set_word(HWND handle, int index, LONG_PTR value, bool unicode) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        SetLastError(1400);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            // The side follows the procedure, not just the call: putting DefWindowProcW back
            // through SetWindowLongPtrA still marks the window as UTF-16.
            w->unicode = procedure_is_unicode(w->proc, unicode);
            return previous;
        case GWLP_USERDATA:
            previous = w->user_data;
            w->user_data = value;
            return previous;
        case GWLP_ID:
            previous = w->id;
            w->id = static_cast<int>(value);
            return previous;
        case GWL_STYLE:
            // The style word is stored; what it shows is set by the calls that change it.
            previous = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(value);
            return previous;
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(w->ex_style);
            w->ex_style = static_cast<DWORD>(value);
            return previous;
        default:
            break;
    }
    if (w->kind == window_kind::dialog) {
        switch (index) {
            case DWLP_MSGRESULT:
                previous = w->msg_result;
                w->msg_result = value;
                return previous;
            case DWLP_DLGPROC:
                previous = reinterpret_cast<LONG_PTR>(w->dialog_proc);
                w->dialog_proc = reinterpret_cast<DLGPROC>(value);
                // Dialog procedures are not looked up by address; the side of the setting call
                // counts.
                w->dialog_unicode = unicode;
                return previous;
            case DWLP_USER:
                previous = w->dialog_user;
                w->dialog_user = value;
                return previous;
            default:
                break;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// A sent message: the WH_CALLWNDPROC hooks see it first (a dispatched one
// they do not).
LRESULT sent(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    if (find_window(handle) == nullptr) {
        return 0;
    }
    call_window_proc_hooks(handle, message, wparam, lparam);
    // A hook may have destroyed the window and freed its record, so the handle is looked up again.
    ui_window* w = find_window(handle);
    return w != nullptr ? send_message(w, message, wparam, lparam, unicode) : 0;
}

}  // namespace

extern "C" {

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    return sent(handle, message, wparam, lparam, false);
}

LRESULT WINAPI SendMessageW(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    return sent(handle, message, wparam, lparam, true);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index) {
    return get_word(handle, index);
}
LONG_PTR WINAPI GetWindowLongPtrW(HWND handle, int index) {
    return get_word(handle, index);
}
LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    return set_word(handle, index, value, false);
}
LONG_PTR WINAPI SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    return set_word(handle, index, value, true);
}
LONG WINAPI GetWindowLongA(HWND handle, int index) {
    // Where pointers have 64 bits, this cut drops the upper half of pointer words; those need the
    // Ptr form.
    return static_cast<LONG>(get_word(handle, index));
}
LONG WINAPI GetWindowLongW(HWND handle, int index) {
    return static_cast<LONG>(get_word(handle, index));
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    // An unknown procedure is taken to be on the caller's side, so its text passes unconverted.
    return call_procedure(proc, procedure_is_unicode(proc, false), false, handle, message, wparam, lparam);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    return call_procedure(proc, procedure_is_unicode(proc, true), true, handle, message, wparam, lparam);
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    return default_window_proc(handle, message, wparam, lparam, false);
}

LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    return default_window_proc(handle, message, wparam, lparam, true);
}

}  // extern "C"
