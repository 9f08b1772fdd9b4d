// Menus: CMenu and the wrappers kept for menu handles.
#include "framework_internal.h"

namespace orvik_framework {

namespace {

// Wraps menu handles in CMenu objects and converts menu text between code page 932 and the UTF-16
// that the platform calls take. One static table keeps the wrappers that FromHandle gives out. A
// handle the table does not know first causes a sweep of dead wrappers, for windows as well as
// menus.
handle_wrappers<HMENU, CMenu, &CMenu::m_hMenu>& menu_wrappers() {
    static handle_wrappers<HMENU, CMenu, &CMenu::m_hMenu> wrappers;
    return wrappers;
}

}  // namespace

void drop_dead_menu_wrappers() {
    menu_wrappers().drop_dead([](HMENU menu) { return ::IsMenu(menu) != FALSE; });
}

int menu_wrapper_count() {
    return menu_wrappers().size();
}

}  // namespace orvik_framework

using namespace orvik_framework;

BOOL CMenu::Attach(HMENU hMenu) {
    if (hMenu == NULL) {
        return FALSE;
    }
    m_hMenu = hMenu;
    return TRUE;
}

// Lets go of the handle without destroying the menu, which is then the caller's to destroy.
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = NULL;
    return h;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    // Only a string item's last argument is text; the others pass unchanged.
    if ((nFlags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) != 0 || lpszNewItem == NULL) {
        return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, reinterpret_cast<LPCWSTR>(lpszNewItem));
    }
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, to_wide(lpszNewItem).c_str());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // Without a buffer the call only measures. The length leaves out the terminator, hence the + 1
    // below.
    int length = ::GetMenuStringW(m_hMenu, nIDItem, NULL, 0, nFlags);
    if (length <= 0) {
        rString.Empty();
        return 0;
    }
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
    int n = ::GetMenuStringW(m_hMenu, nIDItem, &buffer[0], length + 1, nFlags);
    std::string text = to_cp932(&buffer[0], n > 0 ? n : 0);
    rString = text.c_str();
    // The result counts CP932 bytes, not UTF-16 units: one double-byte character counts as 2.
    return static_cast<int>(text.size());
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == NULL || !::IsMenu(hMenu)) {
        return NULL;
    }
    if (!menu_wrappers().has(hMenu)) {
        drop_dead_wrappers();
    }
    return menu_wrappers().get(hMenu);
}
