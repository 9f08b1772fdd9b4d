// Dialogs from the registered templates (CreateDialogParam) and the system's
// own modal run (DialogBoxParam).
#include "ui_internal.h"

#include <QWidget>

namespace orvik_ui {

namespace {

// Set while DialogBox makes its dialog, having disabled the owner for it.
bool g_modal_owner_disabled = false;

// A string name or null fails here, before the lookup. Null needs its own test because
// IS_INTRESOURCE accepts it: its high bits are zero too. The unicode flag goes along to the
// dialog's creation.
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
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND: templates are found by number
        return -1;
    }
    const ORVIK_DIALOG_TEMPLATE* t = orvik_find_dialog(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
    if (t == nullptr) {
        SetLastError(1812);  // ERROR_RESOURCE_DATA_NOT_FOUND
        return -1;
    }
    return dialog_box_indirect(t, owner, proc, param, unicode, 0);
}

}  // namespace

std::vector<HWND>& modal_stack() {
    static std::vector<HWND>* stack = new std::vector<HWND>;
    return *stack;
}

// The owner is shut out before the dialog is made, so that the dialog is
// modal from its first show.
INT_PTR dialog_box_indirect(const ORVIK_DIALOG_TEMPLATE* t, HWND owner, DLGPROC proc, LPARAM param,
                            bool unicode, int filter_code) {
    bool disable = owner != nullptr && IsWindowEnabled(owner);
    if (disable) {
        EnableWindow(owner, FALSE);
    }
    g_modal_owner_disabled = disable;
    HWND dialog = create_dialog_param(t, owner, proc, param, unicode);
    g_modal_owner_disabled = false;
    if (dialog == nullptr) {
        if (disable) {
            EnableWindow(owner, TRUE);
        }
        return -1;
    }
    return dialog_box(dialog, owner, filter_code);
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
    w->owner_disabled = g_modal_owner_disabled;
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

INT_PTR dialog_box(HWND dialog, HWND owner, int filter_code) {
    ui_window* w = find_window(dialog);
    bool owner_disabled = w != nullptr && w->owner_disabled;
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
        if (filter_code != 0 && CallMsgFilterW(&msg, filter_code)) {
            continue;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // EndDialog has enabled the owner already, unless the dialog went
    // another way.
    w = find_window(dialog);
    if (owner_disabled && (w == nullptr || w->owner_disabled)) {
        if (w != nullptr) {
            w->owner_disabled = false;
        }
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
    // A dialog that shuts its owner out (or has none to leave usable) runs
    // modally; a modeless one is no modal window.
    if (w->owner == nullptr || w->owner_disabled || !IsWindowEnabled(w->owner)) {
        modal_stack().push_back(w->handle);
    }
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

HWND WINAPI CreateDialogParamA(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return create_from(name, owner, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    // The cast is enough, because create_from takes only numeric names and never reads characters
    // through the pointer.
    return create_from(reinterpret_cast<LPCSTR>(name), owner, proc, param, true);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return dialog_box_from(name, owner, proc, param, false);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return dialog_box_from(reinterpret_cast<LPCSTR>(name), owner, proc, param, true);
}

}  // extern "C"
