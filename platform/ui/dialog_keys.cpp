// The dialog manager's keyboard handling (IsDialogMessage): Tab, Enter,
// Escape, the arrow keys, mnemonics; everything else is dispatched.
#include "ui_internal.h"

#include <QWidget>

#include <algorithm>

namespace orvik_ui {

namespace {

// Enter: the focused push button, else the default one, else IDOK.
void press_default(ui_window* dialog) {
    HWND handle = dialog->handle;
    ui_window* focus = find_window(GetFocus());
    int id = IDOK;
    // Only a button that is a direct child of the dialog counts. With the focus on a Cancel
    // button, Enter therefore sends IDCANCEL even if another button is the default.
    if (focus != nullptr && focus->parent == dialog && focus->kind == window_kind::button) {
        id = focus->id;
    } else if (ui_window* def = default_button(dialog)) {
        id = def->id;
    }
    // A disabled control blocks the command with a beep. An id without a control, such as the IDOK
    // fallback in a dialog with no such button, is still sent.
    HWND control = GetDlgItem(handle, id);
    if (control != nullptr && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    send_command(handle, id);
}

// A control that takes no characters leaves them to the mnemonics.
bool click_mnemonic(ui_window* d, WPARAM character) {
    ui_window* b = mnemonic_button(d, QChar(static_cast<char16_t>(character)).toUpper().unicode());
    if (b == nullptr) {
        return false;
    }
    SendMessageW(b->handle, BM_CLICK, 0, 0);
    return true;
}

// The dialog's own use of a key: true when it took the key.
bool dialog_key(ui_window* d, const MSG* msg, LRESULT code) {
    switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) {
                return false;
            }
            move_focus(d, GetKeyState(VK_SHIFT) < 0);  // the high bit: held
            return true;
        case VK_RETURN:
            press_default(d);
            return true;
        case VK_ESCAPE:
            send_command(d->handle, IDCANCEL);
            return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // Keys aimed at the dialog itself (it has no control to focus)
            // reach its client area; the system's dialog manager keeps them
            // (a departure the window suite names).
            if ((code & DLGC_WANTARROWS) || msg->hwnd == d->handle) {
                return false;
            }
            move_in_group(d, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            return true;
        default:
            return false;
    }
}

// The dialog's handling of one message of its windows: true when it took it.
// The control can destroy the dialog while it answers WM_GETDLGCODE; the
// caller's guard keeps `d` readable, and a dialog that is gone takes the key.
bool dialog_handles(ui_window* d, MSG* msg) {
    switch (msg->message) {
        case WM_KEYDOWN: {
            LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (!d->alive) {
                return true;
            }
            return !(code & DLGC_WANTMESSAGE) && dialog_key(d, msg, code);
        }
        case WM_CHAR: {
            LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (!d->alive) {
                return true;
            }
            if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) {
                return false;
            }
            // The characters of Tab, Enter and Escape: their key did the work.
            if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == '\x1b') {
                return true;
            }
            return click_mnemonic(d, msg->wParam);
        }
        case WM_SYSCHAR:
            return click_mnemonic(d, msg->wParam);
        default:
            return false;
    }
}

BOOL is_dialog_message(HWND dialog, LPMSG msg, bool unicode) {
    ui_window* d = find_window(dialog);
    if (d == nullptr || d->kind != window_kind::dialog || msg == nullptr) {
        return FALSE;
    }
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) {
        return FALSE;
    }
    busy_guard guard(d);
    // The message filter first (MSGF_DIALOGBOX), as the system's does.
    if (CallMsgFilterW(msg, MSGF_DIALOGBOX) || !d->alive) {
        return TRUE;
    }
    if (dialog_handles(d, msg) || !d->alive) {
        return TRUE;
    }
    TranslateMessage(msg);
    if (unicode) {
        DispatchMessageW(msg);
    } else {
        DispatchMessageA(msg);
    }
    return TRUE;
}

}  // namespace

// Moves the focus among the buttons of one group and wraps at its ends. Nothing happens if the
// focus isn't on a direct child of the dialog.
void move_in_group(ui_window* dialog, bool backwards) {
    ui_window* focus = find_window(GetFocus());
    const std::vector<ui_window*>& all = dialog->children;
    auto at = std::find(all.begin(), all.end(), focus);
    if (at == all.end()) {
        return;
    }
    // The group: from the control marked WS_GROUP at or before the focus (the
    // first control starts one) up to the next one so marked.
    size_t i = static_cast<size_t>(at - all.begin());
    size_t first = i;
    // With WS_GROUP on children 0 and 3 of five and the focus on 1, first becomes 0 and end 3, so
    // the group is children 0 to 2.
    while (first > 0 && !(all[first]->style & WS_GROUP)) {
        --first;
    }
    size_t end = i + 1;
    while (end < all.size() && !(all[end]->style & WS_GROUP)) {
        ++end;
    }
    size_t count = end - first;
    // Stops short of count, so the focused control itself isn't tried again; a group of one does
    // nothing.
    for (size_t step = 1; step < count; ++step) {
        // Offsets wrap within the group. With first 2 and count 3, forwards from 4 gives 2 + (2 +
        // 1) % 3 = 2, and backwards from 2 gives 2 + (0 + 3 - 1) % 3 = 4. Adding count before
        // subtracting step keeps the unsigned value from going below zero.
        size_t j =
            backwards ? first + (i - first + count - step) % count : first + (i - first + step) % count;
        ui_window* c = all[j];
        // isVisibleTo asks whether the control would show if the dialog did, so it also works
        // while the dialog is hidden. Buttons that fail the test are stepped over.
        bool can_focus = c->kind == window_kind::button && c->widget != nullptr &&
                         c->widget->isVisibleTo(dialog->widget) && IsWindowEnabled(c->handle);
        if (can_focus) {
            SetFocus(c->handle);
            return;
        }
    }
}

// Tab order is the order of the dialog's children. The stops are gathered anew on each call, so
// controls hidden or disabled since the last one drop out.
void move_focus(ui_window* dialog, bool backwards) {
    std::vector<ui_window*> stops;
    for (ui_window* c : dialog->children) {
        if ((c->style & WS_TABSTOP) && c->widget && c->widget->isVisibleTo(dialog->widget) &&
            c->widget->isEnabled()) {
            stops.push_back(c);
        }
    }
    if (stops.empty()) {
        return;
    }
    ui_window* focus = find_window(GetFocus());
    // The size serves as "not found". With the focus on no stop, Tab then starts at the first one
    // and Shift+Tab at the last.
    size_t at = stops.size();
    for (size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == focus) {
            at = i;
        }
    }
    size_t next;
    if (at == stops.size()) {
        next = backwards ? stops.size() - 1 : 0;
    } else if (backwards) {
        next = at == 0 ? stops.size() - 1 : at - 1;
    } else {
        // With three stops, index 2 goes to (2 + 1) % 3 = 0.
        next = (at + 1) % stops.size();
    }
    SetFocus(stops[next]->handle);
}

// The comparison is exact, so callers pass the character in upper case. If two buttons share a
// mnemonic, the first in child order wins. Zero never matches.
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

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    return is_dialog_message(dialog, msg, false);
}

// The A and W forms differ only in the final dispatch; the queries and clicks sent on the way use
// SendMessageW in both.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    return is_dialog_message(dialog, msg, true);
}

}  // extern "C"
