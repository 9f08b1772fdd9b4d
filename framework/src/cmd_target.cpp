// Command targets and their message maps.
#include "framework_internal.h"

namespace {

// Searches the most derived map first and then its bases, so a derived class's entry hides a
// base's entry for the same message. Each table must end with an entry whose pfn is null. Code and
// id matter only for WM_COMMAND, where an entry for 100 to 110 takes id 105.
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map != NULL; map = map->pfnGetBaseMap != NULL ? map->pfnGetBaseMap() : NULL) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != NULL && e->pfn != NULL; ++e) {
            if (e->nMessage != message) {
                continue;
            }
            if (message != WM_COMMAND || (e->nCode == code && id >= e->nID && id <= e->nLastID)) {
                return e;
            }
        }
    }
    return NULL;
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, NULL}};
    // The null pfnGetBaseMap ends the search through the chain of maps.
    static const AFX_MSGMAP map = {NULL, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (e == NULL) {
        return FALSE;
    }
    // The handler's return value is dropped: finding an entry is enough to count the command as
    // handled.
    e->pfn(this, 0, 0);
    return TRUE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    BOOL handled = FALSE;
    // Commands go through OnCommand, which unpacks id and code for the lookup; their result stays
    // 0.
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
    } else {
        const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), message, 0, 0);
        if (e != NULL) {
            result = e->pfn(this, wParam, lParam);
            handled = TRUE;
        }
    }
    if (handled && pResult != NULL) {
        *pResult = result;
    }
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    UINT id = LOWORD(wParam);
    // An edit control 100 reporting EN_CHANGE arrives as 0x03000064, giving id 100 and code 0x300.
    // Being non-zero, that code keeps the notification from being offered to the application
    // below.
    int code = HIWORD(wParam);
    if (OnCmdMsg(id, code, NULL, NULL)) {
        return TRUE;
    }
    // Commands a top-level window leaves alone reach the application; system
    // commands (SC_SIZE and above) do not.
    if (m_hWnd != NULL && !(::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD)) {
        CWinApp* app = AfxGetApp();
        if (app != NULL && code == 0 && id < SC_SIZE && app->OnCmdMsg(id, code, NULL, NULL)) {
            return TRUE;
        }
    }
    return FALSE;
}
