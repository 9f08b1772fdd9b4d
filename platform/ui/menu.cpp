// Menus: the window's system menu and the calls that read and extend it.
#include "ui_internal.h"

#include <QAction>
#include <QMenu>

#include <cstring>
#include <map>

namespace orvik_ui {

namespace {

struct menu {
    HMENU handle = nullptr;
    std::vector<menu_item> items;
};

// Owns the menus by handle. Handles only count up and are not given out again, so one kept after
// destroy_menu finds nothing instead of another menu. Each menu is allocated on its own, so its
// address holds while others are added or removed.
struct menu_registry {
    std::map<uintptr_t, std::unique_ptr<menu>> menus;
    uintptr_t next_handle = kFirstMenuHandle;
};

menu_registry& menus() {
    // Made on first use and never deleted, so it can still be used while other static objects are
    // being destroyed.
    static menu_registry* r = new menu_registry;
    return *r;
}

menu* find_menu(HMENU handle) {
    auto& r = menus();
    auto it = r.menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == r.menus.end() ? nullptr : it->second.get();
}

HMENU create_menu() {
    auto& r = menus();
    std::unique_ptr<menu> m(new menu);
    m->handle = reinterpret_cast<HMENU>(r.next_handle);
    r.next_handle += kHandleStep;
    HMENU handle = m->handle;
    r.menus[reinterpret_cast<uintptr_t>(handle)] = std::move(m);
    return handle;
}

// The platform's own items of a dialog's system menu.
HMENU create_system_menu() {
    HMENU handle = create_menu();
    menu* m = find_menu(handle);
    for (const menu_item& item :
         {menu_item{MF_STRING, SC_MOVE, QString::fromUtf8("移動(&M)"), std::string()},
          menu_item{MF_STRING, SC_CLOSE, QString::fromUtf8("閉じる(&C)\tAlt+F4"), std::string()}}) {
        m->items.push_back(item);
        // Each item keeps its text twice, in UTF-16 for display and GetMenuStringW, in CP932 for
        // GetMenuStringA; both must be filled whenever an item is added.
        m->items.back().ansi = to_ansi(item.text);
    }
    return handle;
}

// Without MF_BYPOSITION the number is a command. Separators take up a position but are skipped by
// command, since they all carry id 0 and would otherwise answer for it.
const menu_item* item_at(const menu* m, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        return item < m->items.size() ? &m->items[item] : nullptr;
    }
    for (const menu_item& i : m->items) {
        if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            return &i;
        }
    }
    return nullptr;
}

const menu_item* item_of(HMENU handle, UINT item, UINT flags) {
    const menu* m = find_menu(handle);
    return m != nullptr ? item_at(m, item, flags) : nullptr;
}

}  // namespace

// Frees the items too, so pointers from menu_items or item_of end here. An unknown handle is
// ignored.
void destroy_menu(HMENU handle) {
    auto& r = menus();
    auto it = r.menus.find(reinterpret_cast<uintptr_t>(handle));
    if (it != r.menus.end()) {
        r.menus.erase(it);
    }
}

// The list itself, not a copy: appending to the menu can move its items in memory, so pointers to
// them must not be kept across that.
const std::vector<menu_item>* menu_items(HMENU handle) {
    menu* m = find_menu(handle);
    return m != nullptr ? &m->items : nullptr;
}

namespace {

// The popup of the system menu's items as they are now.
QMenu* make_popup(ui_window* w, const menu& m) {
    // A child of the window's widget, so Qt destroys it with the window; callers hold it in a
    // QPointer for that reason.
    auto* popup = new QMenu(w->widget);
    // Moving is the window manager's: where it cannot, the item is left out.
    bool can_move = system_move_available(w);
    for (const menu_item& item : m.items) {
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        // The low four bits of a system command are not part of its number: 0xF012 & 0xFFF0 is
        // 0xF010, SC_MOVE.
        if ((item.id & 0xFFF0) == SC_MOVE && !can_move) {
            continue;
        }
        QAction* action = popup->addAction(item.text);
        // The command travels with the action; run_popup reads it back from the one chosen.
        action->setData(QVariant::fromValue<qulonglong>(item.id));
        action->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
        if (item.flags & MF_CHECKED) {
            // Checkable comes first, as an action shows a check mark only when it can be checked.
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    return popup;
}

// The menu's own loop, the thread's messages dispatched meanwhile; the
// command chosen, 0 for none.
UINT_PTR run_popup(QPointer<QMenu> popup, HWND menu_handle, QPoint global_position) {
    // The window is named by handle, not pointer, since messages dispatched in the loop may remove
    // its record; it is looked up again afterwards.
    ui_window* mw = find_window(menu_handle);
    enter_own_loop(MSGF_MENU, popup, mw != nullptr ? mw->owner : nullptr);
    QAction* chosen = popup->exec(global_position);
    leave_own_loop();
    // Read before the popup is deleted, because the popup owns its actions. An item whose id is 0
    // cannot be told from no choice.
    UINT_PTR id = chosen != nullptr ? static_cast<UINT_PTR>(chosen->data().toULongLong()) : 0;
    if (ui_window* again = find_window(menu_handle)) {
        remove_window(again);
    }
    // The QPointer is null if the popup has already gone with its parent, and deleting null does
    // nothing.
    delete popup.data();
    return id;
}

}  // namespace

// Shows the menu and waits for the choice; true only when a command was chosen. The command is
// sent after the popup, its window record and the focus change are all done with.
bool open_system_menu(ui_window* w, QPoint global_position) {
    if (w == nullptr || w->widget == nullptr) {
        return false;
    }
    // Kept because w may be gone once the menu's loop has run; from there on only the handle is
    // used.
    HWND handle = w->handle;
    // Builds the menu on first use. It is null for a window that is not a dialog or has no
    // WS_SYSMENU, and no popup opens then.
    const menu* m = find_menu(GetSystemMenu(handle, FALSE));
    if (m == nullptr) {
        return false;
    }
    QPointer<QMenu> popup = make_popup(w, *m);
    // Registered as a window of kind menu, so that keys arriving for the popup go to the message
    // filter hooks and not to the queue.
    ui_window* mw = add_window(window_kind::menu, popup);
    mw->owner = handle;
    HWND menu_handle = mw->handle;
    // The window has its focus back once the menu is gone, as after a modal window.
    covered_focus covered = remember_focus(handle);
    if (ui_window* open = find_window(menu_handle)) {
        // route_key reads this to address the menu's keys to the window that had the focus, so it
        // must be set before the loop starts.
        open->covered = covered;
    }
    UINT_PTR id = run_popup(popup, menu_handle, global_position);
    give_back_focus(covered);
    // The dialog may have been destroyed while the menu was open. The choice still counts as made,
    // but there is no window left to send it to.
    if (id != 0 && IsWindow(handle)) {
        SendMessageW(handle, WM_SYSCOMMAND, id, MAKELPARAM(global_position.x(), global_position.y()));
    }
    return id != 0;
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

HMENU WINAPI GetSystemMenu(HWND handle, BOOL revert) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->kind != window_kind::dialog || !(w->style & WS_SYSMENU)) {
        return nullptr;
    }
    if (revert) {
        // Back to the platform's own menu; the copy the program changed is gone.
        if (w->system_menu != nullptr) {
            destroy_menu(w->system_menu);
            // Cleared so that the next call without revert builds a fresh menu. The reverting call
            // itself returns null even on success.
            w->system_menu = nullptr;
        }
        return nullptr;
    }
    if (w->system_menu == nullptr) {
        w->system_menu = create_system_menu();
    }
    return w->system_menu;
}

DWORD WINAPI CheckMenuItem(HMENU handle, UINT id, UINT check) {
    menu* m = find_menu(handle);
    if (m == nullptr || (check & MF_BYPOSITION) != 0) {
        return (DWORD)-1;  // items are found by command only here
    }
    for (menu_item& item : m->items) {
        if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            DWORD previous = item.flags & MF_CHECKED;
            // Only the check bit changes: an item that is grayed and checked (1 | 8 = 9) becomes 1
            // when unchecked, and the call returns the earlier 8. An unknown command gives -1,
            // which no earlier state can be.
            item.flags = (item.flags & ~MF_CHECKED) | (check & MF_CHECKED);
            return previous;
        }
    }
    return (DWORD)-1;
}

}  // extern "C"

namespace {

// The ending shared by both AppendMenu calls. A null text means the caller gave none, which only a
// separator may do; an empty string is accepted.
BOOL append_menu(HMENU handle, UINT flags, UINT_PTR id, const QString* text, const char* ansi) {
    menu* m = find_menu(handle);
    if (m == nullptr) {
        return FALSE;
    }
    if (flags & MF_SEPARATOR) {
        m->items.push_back({MF_SEPARATOR, 0, QString(), std::string()});
        return TRUE;
    }
    if ((flags & (MF_POPUP | MF_BITMAP | MF_OWNERDRAW)) || text == nullptr) {
        return FALSE;  // submenus and owner-drawn items are not part of this layer
    }
    // Only the state bits are stored, so item flags hold nothing but these or MF_SEPARATOR. Text
    // that came as CP932 is kept byte for byte for GetMenuStringA; otherwise it is converted.
    m->items.push_back({flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED), id, *text,
                        ansi != nullptr ? std::string(ansi) : to_ansi(*text)});
    return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI AppendMenuA(HMENU handle, UINT flags, UINT_PTR id, LPCSTR text) {
    QString t = from_ansi(text);
    return append_menu(handle, flags, id, text != nullptr ? &t : nullptr, text);
}

BOOL WINAPI AppendMenuW(HMENU handle, UINT flags, UINT_PTR id, LPCWSTR text) {
    QString t = from_wide(text);
    return append_menu(handle, flags, id, text != nullptr ? &t : nullptr, nullptr);
}

int WINAPI GetMenuItemCount(HMENU handle) {
    menu* m = find_menu(handle);
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

// In a new system menu position 0 gives SC_MOVE and position 1 SC_CLOSE. A separator gives 0, a
// position outside the menu or an unknown handle -1.
UINT WINAPI GetMenuItemID(HMENU handle, int position) {
    menu* m = find_menu(handle);
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
        return static_cast<UINT>(-1);
    }
    const menu_item& item = m->items[static_cast<size_t>(position)];
    return (item.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(item.id);
}

int WINAPI GetMenuStringA(HMENU handle, UINT item, LPSTR text, int size, UINT flags) {
    const menu_item* i = item_of(handle, item, flags);
    if (i == nullptr) {
        return 0;
    }
    if (text == nullptr || size <= 0) {
        // Without a buffer the answer is the full length in bytes, terminator not counted, so a
        // caller needs one byte more.
        return static_cast<int>(i->ansi.size());
    }
    // Cut to the buffer by whole characters, never after a lead byte alone.
    size_t n = whole_characters(i->ansi.c_str(), static_cast<size_t>(size - 1));
    // n is at most size - 1, which leaves the last byte for the terminator.
    memcpy(text, i->ansi.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

int WINAPI GetMenuStringW(HMENU handle, UINT item, LPWSTR text, int size, UINT flags) {
    const menu_item* i = item_of(handle, item, flags);
    if (i == nullptr) {
        return 0;
    }
    if (text == nullptr || size <= 0) {
        // Here the length is in UTF-16 units, so it can differ from what GetMenuStringA reports
        // for the same item: a double-byte CP932 character is two bytes there and one unit here.
        return static_cast<int>(i->text.size());
    }
    return copy_text_out(i->text, text, size);
}

BOOL WINAPI IsMenu(HMENU handle) {
    return find_menu(handle) != nullptr;
}

}  // extern "C"
