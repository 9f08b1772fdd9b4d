// Menus: CMenu and the wrappers kept for menu handles.
#include "framework_internal.h"

#include <map>
#include <memory>

namespace orvik_framework {

namespace {

std::map<HMENU, std::unique_ptr<CMenu>>& menu_wrappers() {
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    return wrappers;
}

}  // namespace

void drop_dead_menu_wrappers() {
    auto& wrappers = menu_wrappers();
    for (auto it = wrappers.begin(); it != wrappers.end();) {
        if (!::IsMenu(it->first)) {
            it->second->m_hMenu = NULL;
            it = wrappers.erase(it);
        } else {
            ++it;
        }
    }
}

int menu_wrapper_count() {
    return static_cast<int>(menu_wrappers().size());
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
    int length = ::GetMenuStringW(m_hMenu, nIDItem, NULL, 0, nFlags);
    if (length <= 0) {
        rString.Empty();
        return 0;
    }
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
    int n = ::GetMenuStringW(m_hMenu, nIDItem, &buffer[0], length + 1, nFlags);
    std::string text = to_cp932(&buffer[0], n > 0 ? n : 0);
    rString = text.c_str();
    return static_cast<int>(text.size());
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == NULL || !::IsMenu(hMenu)) {
        return NULL;
    }
    auto& wrappers = menu_wrappers();
    auto it = wrappers.find(hMenu);
    if (it != wrappers.end()) {
        return it->second.get();
    }
    drop_dead_wrappers();
    std::unique_ptr<CMenu> wrapper(new CMenu);
    wrapper->m_hMenu = hMenu;
    CMenu* result = wrapper.get();
    wrappers[hMenu] = std::move(wrapper);
    return result;
}
