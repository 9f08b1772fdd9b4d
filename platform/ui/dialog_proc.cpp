// The default dialog procedure (DefDlgProc): the dialog's DLGPROC first,
// then the default handling of dialogs; EndDialog.
#include "ui_internal.h"

#include <QApplication>

namespace orvik_ui {

namespace {

// Messages whose DLGPROC result is the result itself, not DWLP_MSGRESULT.
bool result_is_direct(UINT message) {
    switch (message) {
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return true;
        default:
            return false;
    }
}

LRESULT def_dlg_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    if (w->kind != window_kind::dialog) {
        return default_window_proc(handle, message, wparam, lparam, unicode);
    }
    if (DLGPROC proc = w->dialog_proc) {
        bool proc_unicode = w->dialog_unicode;
        // A result the procedure set for an earlier message is not this one's.
        w->msg_result = 0;
        LRESULT r = call_procedure(reinterpret_cast<WNDPROC>(proc), proc_unicode, unicode, handle, message,
                                   wparam, lparam);
        w = find_window(handle);
        if (r != 0 || w == nullptr) {
            return result_is_direct(message) || w == nullptr ? r : w->msg_result;
        }
        if (message == WM_INITDIALOG) {
            return FALSE;  // the procedure has set the focus itself
        }
    }
    return default_dialog_handling(w, message, wparam, lparam, unicode);
}

// WM_NEXTDLGCTL: the control wParam names (lParam's low word set), else the
// next tab stop (wParam 0) or the previous one.
void next_dialog_control(ui_window* w, WPARAM wparam, LPARAM lparam) {
    if (LOWORD(lparam) == 0) {
        move_focus(w, wparam != 0);
        return;
    }
    ui_window* c = find_window(reinterpret_cast<HWND>(wparam));
    if (c != nullptr && c->parent == w) {
        SetFocus(c->handle);
    }
}

}  // namespace

ui_window* default_button(ui_window* dialog) {
    for (ui_window* c : dialog->children) {
        if (c->kind == window_kind::button && c->id == dialog->default_id) {
            return c;
        }
    }
    return nullptr;
}

// Imitates a click on the control. If no control has the id, lparam is null and the command is
// sent all the same. The message is handled before this returns, so the dialog may have ended or
// been destroyed by then.
void send_command(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

LRESULT default_dialog_handling(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    HWND handle = w->handle;
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_CLOSE: {
            // The close box cancels, unless Cancel is there and disabled; the
            // command comes as a posted message.
            HWND cancel = GetDlgItem(handle, IDCANCEL);
            if (cancel != nullptr && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            PostMessageW(handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_NEXTDLGCTL:
            next_dialog_control(w, wparam, lparam);
            return 0;
        case WM_ACTIVATE: {
            // Leaving, the dialog keeps which control had the focus; coming
            // back without it, the focus goes there again (or to the dialog,
            // with no control that can take it).
            HWND focus = GetFocus();
            bool inside = focus != nullptr && (focus == handle || IsChild(handle, focus));
            // A control given the focus while the dialog was hidden gets it
            // as the toolkit activates the window.
            ui_window* pending = window_of_widget(w->widget->focusWidget());
            inside = inside || (pending != nullptr && pending->parent == w);
            if (LOWORD(wparam) == WA_INACTIVE) {
                if (inside && focus != handle) {
                    w->saved_focus = focus;
                }
            } else if (!inside && !HIWORD(wparam)) {
                ui_window* target = focus_target(w);
                SetFocus(target != nullptr ? target->handle : handle);
            }
            return 0;
        }
        case WM_SETFOCUS:
            // The dialog hands the focus on to a control; one without any
            // keeps it. A toolkit widget of the dialog's own that took the
            // focus keeps it too.
            if (QApplication::focusWidget() == nullptr || QApplication::focusWidget() == w->widget) {
                if (ui_window* target = focus_target(w)) {
                    SetFocus(target->handle);
                }
            }
            return 0;
        case WM_GETDLGCODE:
            return 0;
        case WM_SETFONT:
            w->font_handle = reinterpret_cast<HFONT>(wparam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font_handle);
        case DM_GETDEFID: {
            ui_window* def = default_button(w);
            return def != nullptr ? MAKELONG(def->id, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            w->default_id = static_cast<int>(wparam);
            show_default_button(w);
            return TRUE;
        default:
            return default_window_proc(handle, message, wparam, lparam, unicode);
    }
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return def_dlg_proc(dialog, message, wparam, lparam, false);
}

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return def_dlg_proc(dialog, message, wparam, lparam, true);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    ui_window* w = find_window(dialog);
    if (w == nullptr || w->kind != window_kind::dialog) {
        SetLastError(1400);
        return FALSE;
    }
    w->ended = true;
    w->result = result;
    // The owner DialogBox disabled comes back before the dialog hides, so
    // that the activation can go back to it.
    if (w->owner_disabled) {
        w->owner_disabled = false;
        EnableWindow(w->owner, TRUE);
        w = find_window(dialog);
        if (w == nullptr) {
            return TRUE;
        }
    }
    // The dialog's loop ends at its next message (one is posted to wake it);
    // a dialog no loop runs is hidden.
    if (IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_HIDE);
    }
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

}  // extern "C"
