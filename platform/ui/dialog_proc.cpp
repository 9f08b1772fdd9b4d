// The default dialog procedure (DefDlgProc), dialog creation from the
// registered templates (CreateDialogParam), the system's own modal run
// (DialogBoxParam, EndDialog) and the dialog manager's keyboard handling
// (IsDialogMessage).
#include "ui_internal.h"

#include <QWidget>

#include <algorithm>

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

ui_window* default_button(ui_window* dialog) {
    for (ui_window* c : dialog->children) {
        if (c->kind == window_kind::button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return c;
        }
    }
    return nullptr;
}

void send_command(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Enter: the focused push button, else the default one, else IDOK.
void press_default(ui_window* dialog) {
    HWND handle = dialog->handle;
    ui_window* focus = find_window(GetFocus());
    int id = IDOK;
    if (focus != nullptr && focus->parent == dialog && focus->kind == window_kind::button) {
        id = focus->id;
    } else if (ui_window* def = default_button(dialog)) {
        id = def->id;
    }
    HWND control = GetDlgItem(handle, id);
    if (control != nullptr && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    send_command(handle, id);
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

BOOL is_dialog_message(HWND dialog, LPMSG msg, bool unicode) {
    ui_window* d = find_window(dialog);
    if (d == nullptr || d->kind != window_kind::dialog || msg == nullptr) {
        return FALSE;
    }
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) {
        return FALSE;
    }
    HWND target = msg->hwnd;
    switch (msg->message) {
        case WM_KEYDOWN: {
            LRESULT code = SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (code & DLGC_WANTMESSAGE) {
                break;
            }
            switch (msg->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) {
                        break;
                    }
                    move_focus(d, GetKeyState(VK_SHIFT) < 0);  // the high bit: held
                    return TRUE;
                case VK_RETURN:
                    press_default(d);
                    return TRUE;
                case VK_ESCAPE:
                    send_command(dialog, IDCANCEL);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    // Keys aimed at the dialog itself (it has no control to
                    // focus) reach its client area.
                    if ((code & DLGC_WANTARROWS) || target == dialog) {
                        break;
                    }
                    move_in_group(d, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                    return TRUE;
                default:
                    break;
            }
            break;
        }
        case WM_CHAR: {
            LRESULT code = SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) {
                break;
            }
            // The characters of Tab, Enter and Escape: their key did the work.
            if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == '\x1b') {
                return TRUE;
            }
            // A control that takes no characters leaves them to the mnemonics.
            if (ui_window* b =
                    mnemonic_button(d, QChar(static_cast<char16_t>(msg->wParam)).toUpper().unicode())) {
                SendMessageW(b->handle, BM_CLICK, 0, 0);
                return TRUE;
            }
            break;
        }
        case WM_SYSCHAR:
            if (ui_window* b =
                    mnemonic_button(d, QChar(static_cast<char16_t>(msg->wParam)).toUpper().unicode())) {
                SendMessageW(b->handle, BM_CLICK, 0, 0);
                return TRUE;
            }
            break;
        default:
            break;
    }
    TranslateMessage(msg);
    if (unicode) {
        DispatchMessageW(msg);
    } else {
        DispatchMessageA(msg);
    }
    return TRUE;
}

HWND create_from(LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, bool unicode) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND: templates are found by number
        return nullptr;
    }
    const ORVIK_DIALOG_TEMPLATE* t = orvik_find_dialog(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
    if (t == nullptr) {
        SetLastError(1812);  // ERROR_RESOURCE_DATA_NOT_FOUND
        return nullptr;
    }
    return create_dialog_param(t, owner, proc, param, unicode);
}

INT_PTR dialog_box_from(LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, bool unicode) {
    HWND dialog = create_from(name, owner, proc, param, unicode);
    return dialog != nullptr ? dialog_box(dialog, owner) : -1;
}

}  // namespace

ui_window* mnemonic_button(ui_window* dialog, UINT c) {
    if (c == 0) {
        return nullptr;
    }
    for (ui_window* b : dialog->children) {
        if (b->kind == window_kind::button && IsWindowEnabled(b->handle) && (b->style & WS_VISIBLE) &&
            mnemonic_of(b->text) == c) {
            return b;
        }
    }
    return nullptr;
}

LRESULT default_dialog_handling(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    HWND handle = w->handle;
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_CLOSE: {
            // The close box cancels, unless Cancel is there and disabled.
            HWND cancel = GetDlgItem(handle, IDCANCEL);
            if (cancel != nullptr && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            send_command(handle, IDCANCEL);
            return 0;
        }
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
            for (ui_window* c : w->children) {
                if (c->kind == window_kind::button) {
                    DWORD type = c->id == static_cast<int>(wparam) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
                    c->style = (c->style & ~static_cast<DWORD>(BS_TYPEMASK)) | type;
                }
            }
            return TRUE;
        default:
            return default_window_proc(handle, message, wparam, lparam, unicode);
    }
}

HWND create_dialog_param(const ORVIK_DIALOG_TEMPLATE* t, HWND owner, DLGPROC proc, LPARAM param,
                         bool unicode) {
    HWND handle = create_dialog(t, owner, unicode);
    if (handle == nullptr) {
        return nullptr;
    }
    ui_window* w = find_window(handle);
    w->dialog_proc = proc;
    w->dialog_unicode = unicode;
    // The dialog's font: to every control, then to the dialog itself.
    if (t->style & DS_SETFONT) {
        static uintptr_t next_font = 0x30010;
        w->font_handle = reinterpret_cast<HFONT>(next_font);
        next_font += 4;
        std::vector<HWND> controls;
        for (ui_window* c : w->children) {
            controls.push_back(c->handle);
        }
        for (HWND c : controls) {
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(w->font_handle), FALSE);
        }
        if (!IsWindow(handle)) {
            return nullptr;
        }
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(w->font_handle), FALSE);
    }
    w = find_window(handle);
    if (w == nullptr) {
        return nullptr;
    }
    ui_window* first = first_tab_stop(w);
    HWND first_handle = first != nullptr ? first->handle : nullptr;
    LRESULT set_focus = SendMessageW(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_handle), param);
    w = find_window(handle);
    if (w == nullptr) {
        return nullptr;
    }
    if (set_focus && first_handle != nullptr && IsWindow(first_handle)) {
        SetFocus(first_handle);
    }
    if ((t->style & WS_VISIBLE) && !w->ended) {
        ShowWindow(handle, SW_SHOW);
    }
    return IsWindow(handle) ? handle : nullptr;
}

INT_PTR dialog_box(HWND dialog, HWND owner) {
    bool disabled_owner = owner != nullptr && IsWindowEnabled(owner);
    if (disabled_owner) {
        EnableWindow(owner, FALSE);
    }
    ui_window* w = find_window(dialog);
    if (w != nullptr && !w->ended && !IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_SHOW);
    }
    INT_PTR result = -1;
    for (;;) {
        w = find_window(dialog);
        if (w == nullptr) {
            break;
        }
        if (w->ended) {
            result = w->result;
            break;
        }
        MSG msg;
        if (!next_message(&msg)) {
            break;
        }
        bool for_dialog = msg.hwnd == dialog || IsChild(dialog, msg.hwnd);
        if (for_dialog && CallMsgFilterW(&msg, MSGF_DIALOGBOX)) {
            continue;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (disabled_owner) {
        EnableWindow(owner, TRUE);
    }
    if (IsWindow(dialog)) {
        DestroyWindow(dialog);
    }
    return result;
}

void dialog_first_shown(ui_window* w) {
    if (w->shown_once || w->dialog_template == nullptr) {
        return;
    }
    w->shown_once = true;
    HWND handle = w->handle;
    modal_stack().push_back(handle);
    if (test_hooks* h = hooks()) {
        if (h->dialog_shown) {
            h->dialog_shown(w->dialog_template->id);
        }
        if (h->modal_shown && w->widget != nullptr) {
            QMetaObject::invokeMethod(
                w->widget,
                [handle]() {
                    if (ui_window* shown = find_window(handle)) {
                        if (test_hooks* later = hooks()) {
                            later->modal_shown(shown);
                        }
                    }
                },
                Qt::QueuedConnection);
        }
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

HWND WINAPI CreateDialogParamA(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return create_from(name, owner, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return create_from(reinterpret_cast<LPCSTR>(name), owner, proc, param, true);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return dialog_box_from(name, owner, proc, param, false);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return dialog_box_from(reinterpret_cast<LPCSTR>(name), owner, proc, param, true);
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    return is_dialog_message(dialog, msg, false);
}

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    return is_dialog_message(dialog, msg, true);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    ui_window* w = find_window(dialog);
    if (w == nullptr || w->kind != window_kind::dialog) {
        SetLastError(1400);
        return FALSE;
    }
    w->ended = true;
    w->result = result;
    // The dialog's loop ends at its next message (one is posted to wake it);
    // a dialog no loop runs is hidden.
    if (IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_HIDE);
    }
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

}  // extern "C"
