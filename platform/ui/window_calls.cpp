// The exported window calls for state, relations, focus and text.
#include "ui_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>

#include <cstring>

namespace orvik_ui {

void set_button_text(QAbstractButton* button, const QString& text) {
    // Qt derives a shortcut from an ampersand in the text each time setText runs, so the clearing
    // has to come after it and has to be repeated for each new text.
    button->setText(control_text(text, true));
    // The mnemonic is the dialog's to handle, after the message filter; the
    // toolkit's own shortcut would act before the filter sees the key.
    button->setShortcut(QKeySequence());
}

// Gives the upper-case code of the letter or digit after the first single ampersand, or 0 when
// there is none. A doubled ampersand stands for itself: in "Fish && &Chips" the pair is stepped
// over and the answer is 'C'.
UINT mnemonic_of(const QString& text) {
    // Stopping one short of the end keeps text[i + 1] in range; a lone ampersand at the very end
    // is not looked at, and an empty text gives 0.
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
            // The first single ampersand settles the answer. In "& &A" the space after it gives 0,
            // and the A is not reached.
            return 0;
        }
    }
    return 0;
}

namespace {

// The window last told that it is active. It can lag behind GetActiveWindow, and notify_activation
// works from the difference between the two.
HWND g_told_active = nullptr;

// The window at the end of the chain of owners of a top-level window.
ui_window* root_owner(ui_window* w) {
    // A control has a parent, so the climb does not start and it comes back as it is; null comes
    // back as null.
    while (w != nullptr && w->parent == nullptr && w->owner != nullptr) {
        ui_window* owner = find_window(w->owner);
        // An owner handle that no longer resolves ends the chain, and the last window found counts
        // as the root.
        if (owner == nullptr) {
            break;
        }
        w = owner;
    }
    return w;
}

void remember_last_active(HWND active) {
    ui_window* w = find_window(active);
    ui_window* root = root_owner(w);
    if (root != nullptr) {
        // The record is kept on the root only. With dialog B owned by A, activating B stores B in
        // A; activating A itself clears the record, and GetLastActivePopup then answers A.
        root->last_active_popup = root == w ? nullptr : active;
    }
}

}  // namespace

void notify_activation() {
    HWND now = GetActiveWindow();
    HWND before = g_told_active;
    // The toolkit reports a switch to the window that loses activation as well as to the one that
    // gains it, so the same state can arrive here twice.
    if (now == before) {
        return;
    }
    // Stored before any message goes out: a WM_ACTIVATE handler may change the activation and
    // bring control back here, and that inner call must compare with the new value.
    g_told_active = now;
    remember_last_active(now);
    if (IsWindow(before)) {
        SendMessageW(before, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(now));
    }
    // The handler of the message above may have destroyed the new window or activated another.
    // Without this second look a window could be told that it is active when it is not.
    if (IsWindow(now) && GetActiveWindow() == now) {
        SendMessageW(now, WM_ACTIVATE, WA_ACTIVE,
                     reinterpret_cast<LPARAM>(IsWindow(before) ? before : nullptr));
    }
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
    // The walk starts at the parent, so a window is not its own child. Owners are not followed, so
    // a dialog is not a child of the window that owns it.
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
    // Both tests are needed: EnableWindow leaves the widget of a top-level window enabled and sets
    // only the style bit, while isEnabled is also false for a control whose parent widget is
    // disabled.
    return w != nullptr && w->widget != nullptr && !(w->style & WS_DISABLED) && w->widget->isEnabled();
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    // The result of the call is the earlier state, so it has to be read before the style changes
    // below.
    BOOL was_disabled = (w->style & WS_DISABLED) != 0;
    // A disabled top-level window takes no input but looks the same; a
    // disabled control is drawn grey.
    if (w->parent != nullptr) {
        w->widget->setEnabled(enable != FALSE);
    }
    if (enable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
    }
    // True only on a real change. Enabling a disabled window compares 1 with 0 and sends
    // WM_ENABLE; enabling it again compares 0 with 0 and stays silent. The style is already
    // updated, so the handler sees the new state.
    if (was_disabled != (enable == FALSE)) {
        SendMessageW(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return was_disabled;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    BOOL was_visible = (w->style & WS_VISIBLE) != 0 && w->widget->isVisible();
    // WM_SHOWWINDOW goes out before the widget changes, and only when the visibility will change.
    // Its handler may destroy the window, hence the fresh lookup after it.
    if (was_visible != (command != SW_HIDE)) {
        SendMessageW(handle, WM_SHOWWINDOW, command != SW_HIDE ? TRUE : FALSE, 0);
        w = find_window(handle);
        if (w == nullptr || w->widget == nullptr) {
            return was_visible;
        }
    }
    // Has to come before the widget is shown, as showing can take the focus away from the owner.
    // Once shown_once is set, a later show leaves the remembered focus alone.
    if (command != SW_HIDE && w->kind == window_kind::dialog && !w->shown_once) {
        w->covered = remember_focus(w->owner);
    }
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
            // A refusal leaves the window shown but not activated. Controls are not asked about,
            // since only top-level windows are activated.
            if (w->parent == nullptr && !cbt_refuses_activation(handle, GetActiveWindow())) {
                w->widget->activateWindow();
            }
            break;
    }
    if (command != SW_HIDE && w->kind == window_kind::dialog) {
        dialog_first_shown(w);
    }
    return was_visible;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return FALSE;
    }
    return destroy_window(w) ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return nullptr;
    }
    // A control answers with its parent, a top-level window with its owner, which is null if it
    // has none.
    return w->parent != nullptr ? w->parent->handle : w->owner;
}

HWND WINAPI GetWindow(HWND handle, UINT relation) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        SetLastError(1400);
        return nullptr;
    }
    if (relation == GW_OWNER) {
        return w->parent == nullptr ? w->owner : nullptr;
    }
    if (relation == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front()->handle;
    }
    // Siblings: the controls of one dialog, in template order. Top-level
    // windows are the window manager's to order.
    if (w->parent == nullptr) {
        return nullptr;
    }
    const std::vector<ui_window*>& siblings = w->parent->children;
    // Finds the window's place among its siblings. For the second of three controls it is 1, so
    // the next is index 2 and the previous index 0. If the window is not in the list, it equals
    // the size and both of those cases give null.
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != w) {
        ++at;
    }
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front()->handle;
        case GW_HWNDLAST:
            return siblings.back()->handle;
        case GW_HWNDNEXT:
            return at + 1 < siblings.size() ? siblings[at + 1]->handle : nullptr;
        case GW_HWNDPREV:
            return at > 0 && at < siblings.size() ? siblings[at - 1]->handle : nullptr;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

BOOL WINAPI EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lparam) {
    // Only the calling thread's windows can be listed; another thread's id is refused.
    if (proc == nullptr || thread != GetCurrentThreadId()) {
        return FALSE;
    }
    for (HWND h : top_level_windows()) {
        // The callback may destroy windows that are still to come, so each handle is checked just
        // before its turn.
        if (IsWindow(h) && !proc(h, lparam)) {
            break;
        }
    }
    return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
    ui_window* w = find_window(parent);
    if (w == nullptr || proc == nullptr) {
        return FALSE;
    }
    // The handles are copied first because the callback may create or destroy controls, which
    // would change the list under the loop. The parent is not touched again after the copy.
    std::vector<HWND> children;
    for (ui_window* c : w->children) {
        children.push_back(c->handle);
    }
    for (HWND c : children) {
        if (IsWindow(c) && !proc(c, lparam)) {
            break;
        }
    }
    return TRUE;
}

int WINAPI GetClassNameW(HWND handle, LPWSTR name, int size) {
    ui_window* w = find_window(handle);
    if (w == nullptr || name == nullptr || size <= 0) {
        SetLastError(1400);
        return 0;
    }
    // The platform's names of the classes these windows are.
    const char* class_name = "#32770";
    // A kind without a case of its own, dialogs included, keeps the name set above.
    switch (w->kind) {
        case window_kind::button:
            class_name = "Button";
            break;
        case window_kind::static_text:
        case window_kind::static_icon:
            class_name = "Static";
            break;
        case window_kind::menu:
            class_name = "#32768";
            break;
        default:
            break;
    }
    return copy_text_out(QString::fromLatin1(class_name), name, size);
}

BOOL WINAPI SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
    RECT r = {};
    // Success also proves that the window and its widget exist, which the code below relies on
    // without a further check.
    if (!GetWindowRect(handle, &r)) {
        return FALSE;
    }
    ui_window* w = find_window(handle);
    if (w->parent != nullptr) {
        // A control's rectangle is in its dialog's client coordinates.
        POINT origin = {0, 0};
        ClientToScreen(w->parent->handle, &origin);
        // MoveWindow takes a control's position relative to its parent. A control at (150, 120) on
        // the screen, in a dialog whose client area starts at (100, 80), becomes (50, 40).
        OffsetRect(&r, -origin.x, -origin.y);
    }
    // The stacking order is the window manager's.
    if (flags & SWP_NOMOVE) {
        x = r.left;
        y = r.top;
    }
    // The kept size is the outer one, frame included, because MoveWindow takes the frame off again
    // for a top-level window.
    if (flags & SWP_NOSIZE) {
        cx = r.right - r.left;
        cy = r.bottom - r.top;
    }
    return MoveWindow(handle, x, y, cx, cy, TRUE);
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    ui_window* w = find_window(dialog);
    if (w == nullptr) {
        return nullptr;
    }
    // Looks at direct children only; when an id occurs twice, the first in the list wins.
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
    // Read before any activation below, which can itself move the focus.
    HWND previous = GetFocus();
    ui_window* w = find_window(handle);
    if (w != nullptr && w->widget != nullptr) {
        // The focus goes to the active window: a control of another one
        // activates it first.
        HWND top = top_of(w)->handle;
        if (top != GetActiveWindow()) {
            SetActiveWindow(top);
            // Activation can send messages to the program, and a handler may destroy this window,
            // so the old pointer must not be used again.
            w = find_window(handle);
            if (w == nullptr || w->widget == nullptr) {
                return previous;
            }
        }
        w->widget->setFocus(Qt::OtherFocusReason);
    } else if (handle == nullptr && QApplication::focusWidget() != nullptr) {
        // Only a null handle drops the focus. A handle that is not null but names no window
        // changes nothing.
        QApplication::focusWidget()->clearFocus();
    }
    return previous;
}

HWND WINAPI GetActiveWindow(void) {
    ui_window* w = window_of_widget(QApplication::activeWindow());
    return w != nullptr ? w->handle : nullptr;
}

HWND WINAPI GetLastActivePopup(HWND handle) {
    ui_window* w = find_window(handle);
    // Only a root window keeps a record of its popups; a control, an owned window or an unknown
    // handle gets itself back.
    if (w == nullptr || w->parent != nullptr || w->owner != nullptr) {
        return handle;
    }
    ui_window* popup = find_window(w->last_active_popup);
    // The stored handle may be out of date, so the popup has to exist still and its chain of
    // owners has to lead to this window.
    return popup != nullptr && root_owner(popup) == w ? popup->handle : handle;
}

HWND WINAPI SetActiveWindow(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        SetLastError(1400);
        return nullptr;
    }
    HWND previous = GetActiveWindow();
    // The handle of a control activates the top-level window it is in. A hidden one is left alone,
    // though the previous active window is still returned.
    QWidget* top = top_of(w)->widget;
    if (top != nullptr && top->isVisible()) {
        // Where the toolkit allows, its own idea of the active window follows
        // at once, so that the next key reaches it.
        top->activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        // From Qt 6.5 on this call is left out, and only the request to the window system above
        // remains.
        QApplication::setActiveWindow(top);
#endif
    }
    return previous;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    // The text travels as a message, so the window's own procedure can act on it before the
    // default one stores it.
    return IsWindow(handle) && SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

BOOL WINAPI SetWindowTextW(HWND handle, LPCWSTR text) {
    return IsWindow(handle) && SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int size) {
    if (!IsWindow(handle) || text == nullptr || size <= 0) {
        return 0;
    }
    // Ends the string first, so a procedure that writes nothing leaves the caller an empty text
    // instead of old memory.
    text[0] = '\0';
    return static_cast<int>(
        SendMessageA(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextW(HWND handle, LPWSTR text, int size) {
    if (!IsWindow(handle) || text == nullptr || size <= 0) {
        return 0;
    }
    text[0] = 0;
    return static_cast<int>(
        SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

// The default procedure counts the converted ANSI bytes here, so the number can differ from that
// of the W call.
int WINAPI GetWindowTextLengthA(HWND handle) {
    return static_cast<int>(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI GetWindowTextLengthW(HWND handle) {
    return static_cast<int>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0));
}

}  // extern "C"
