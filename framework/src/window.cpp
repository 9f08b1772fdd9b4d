// Windows: the handle maps, the framework's window procedure, CWnd.
#include "framework_internal.h"

#include <map>

namespace orvik_framework {

namespace {

// Ties window handles to CWnd objects and routes messages through them. Windows with an object of
// their own are in the attached map, and other handles get wrappers from a separate table;
// FromHandle asks the map first. framework_wndproc finds the object, and call_window_proc records
// the message, runs WindowProc and lets go of the window after WM_NCDESTROY. Messages the object
// does not handle go to the procedure the window had before subclassing, or to the platform's
// default.
std::map<HWND, CWnd*>& attached() {
    static std::map<HWND, CWnd*> objects;
    return objects;
}

handle_wrappers<HWND, CWnd, &CWnd::m_hWnd>& window_wrappers() {
    static handle_wrappers<HWND, CWnd, &CWnd::m_hWnd> wrappers;
    return wrappers;
}

// The message each running WindowProc handles, for Default().
MSG g_current_message = {};

// Messages that arrive before attach_object or after detach_object find no object and get the
// platform's default handling.
LRESULT CALLBACK framework_wndproc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* object = attached_object(hwnd);
    if (object == NULL) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return call_window_proc(object, hwnd, message, wParam, lParam);
}

// The window's last message has been handled: the object lets go of it.
void finish_window(CWnd* object, HWND hwnd) {
    // The old procedure goes back only while framework_wndproc is still the window's current one.
    // If other code has subclassed the window since, writing here would cut that code out of the
    // chain.
    if (object->m_pfnSuper != NULL &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &framework_wndproc) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->m_pfnSuper));
    }
    object->m_pfnSuper = NULL;
    detach_object(hwnd);
    object->m_hWnd = NULL;
    CWinApp* app = AfxGetApp();
    if (app != NULL && app->m_pMainWnd == object) {
        // The application ends with its main window.
        app->m_pMainWnd = NULL;
        ::PostQuitMessage(0);
    }
    // This comes last because an override may delete the object. m_hWnd is already null, so the
    // destructor does not try to destroy the window a second time.
    object->PostNcDestroy();
}

}  // namespace

CWnd* attached_object(HWND hwnd) {
    auto it = attached().find(hwnd);
    return it != attached().end() ? it->second : NULL;
}

void attach_object(HWND hwnd, CWnd* object) {
    attached()[hwnd] = object;
    object->m_hWnd = hwnd;
    // A wrapper made before the object came is not wanted any more.
    window_wrappers().forget(hwnd);
}

void detach_object(HWND hwnd) {
    attached().erase(hwnd);
}

void drop_dead_wrappers() {
    window_wrappers().drop_dead([](HWND hwnd) { return ::IsWindow(hwnd) != FALSE; });
    drop_dead_menu_wrappers();
}

int wrapper_count() {
    return window_wrappers().size() + menu_wrapper_count();
}

// Puts framework_wndproc in front of the window's own procedure, which is kept in m_pfnSuper for
// DefWindowProc and for finish_window to restore.
void subclass_window(HWND hwnd, CWnd* object) {
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&framework_wndproc)));
    // If framework_wndproc was already in place, keeping it as m_pfnSuper would make DefWindowProc
    // call back into it without end.
    if (old != &framework_wndproc) {
        object->m_pfnSuper = old;
    }
}

LRESULT call_window_proc(CWnd* object, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler that sends a message comes through here again before it returns. Each level keeps
    // the outer message in a local and puts it back, so Default() in the outer handler still sees
    // its own message.
    MSG outer = g_current_message;
    g_current_message.hwnd = hwnd;
    g_current_message.message = message;
    g_current_message.wParam = wParam;
    g_current_message.lParam = lParam;
    LRESULT result = object->WindowProc(message, wParam, lParam);
    // WindowProc may have detached or deleted the object, so the map is asked before the object is
    // touched again. The test compares the pointer without following it.
    if (message == WM_NCDESTROY && attached_object(hwnd) == object) {
        finish_window(object, hwnd);
    }
    g_current_message = outer;
    return result;
}

// The application object, if there is one, sees the message first; otherwise the walk up the
// windows starts at once.
BOOL pretranslate(MSG* msg) {
    CWinApp* app = AfxGetApp();
    return app != NULL ? app->PreTranslateMessage(msg) : walk_pretranslate(msg);
}

// Offers the message to the target window's object and then to each parent's, stopping at the
// first that takes it. Windows without an object are passed over, but the walk goes on through
// them.
BOOL walk_pretranslate(MSG* msg) {
    for (HWND hwnd = msg->hwnd; hwnd != NULL;) {
        CWnd* object = attached_object(hwnd);
        if (object != NULL && object->PreTranslateMessage(msg)) {
            return TRUE;
        }
        // The object's PreTranslateMessage may have destroyed the window, so it is checked again.
        // The walk ends at a window without WS_CHILD, because for a popup GetParent gives the
        // owner and the message would carry on into another top-level window.
        if (!::IsWindow(hwnd) || !(::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
            break;
        }
        hwnd = ::GetParent(hwnd);
    }
    return FALSE;
}

}  // namespace orvik_framework

using namespace orvik_framework;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL) {}

// The derived part of the object is already gone here, so messages sent during DestroyWindow reach
// CWnd's own virtual methods and not the overrides.
CWnd::~CWnd() {
    // A window still attached goes with its object.
    if (m_hWnd != NULL && attached_object(m_hWnd) == this) {
        // Kept in a local because finish_window sets m_hWnd to null while DestroyWindow runs.
        HWND hwnd = m_hWnd;
        ::DestroyWindow(hwnd);
        // Normally finish_window has removed the entry by now. If the window was not destroyed,
        // the entry must still go, or the map would point at a dead object.
        if (attached_object(hwnd) == this) {
            detach_object(hwnd);
        }
    }
}

// Gives the attached object if there is one, so callers get the derived object and not a bare
// wrapper. A null or dead handle gives null.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == NULL) {
        return NULL;
    }
    if (CWnd* object = attached_object(hWnd)) {
        return object;
    }
    if (!::IsWindow(hWnd)) {
        return NULL;
    }
    // Dead wrappers are swept only when an unknown handle turns up, so repeated lookups of a known
    // window do not pay for it.
    if (!window_wrappers().has(hWnd)) {
        drop_dead_wrappers();
    }
    return window_wrappers().get(hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return pWnd != NULL && ::IsChild(m_hWnd, pWnd->m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL bEnable) {
    // The result tells the earlier state: nonzero if the window was disabled before the call.
    return ::EnableWindow(m_hWnd, bEnable);
}
BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, NULL, bErase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}
void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// The right and bottom edges lie outside the rectangle, so left 10 and right 110 give a width of
// 100.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                 lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

// With bRevert set the platform resets the menu and returns no handle, so the result is null.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
// Returns the window that had the focus before, or null if there was none.
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextW(m_hWnd, to_wide(lpszString).c_str());
}

void CWnd::GetWindowText(CString& rString) const {
    int length = ::GetWindowTextLengthW(m_hWnd);
    std::vector<WCHAR> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
    // The measured length can be more than the text needs, so the count copied here decides how
    // much is converted. A window without text still gets a buffer of one unit, for the
    // terminator.
    int n = ::GetWindowTextW(m_hWnd, &buffer[0], static_cast<int>(buffer.size()));
    rString = to_cp932(&buffer[0], n > 0 ? n : 0).c_str();
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    wide_string text = to_wide(lpszText);
    wide_string caption = to_wide(lpszCaption != NULL ? lpszCaption : AfxGetAppName());
    return ::MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), nType);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != NULL && ::DestroyWindow(m_hWnd);
}

// FALSE lets walk_pretranslate go on to the parent.
BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// The message map gets the first chance. Only a message that OnWndMsg does not take goes on to
// DefWindowProc, whose result then replaces the one set here.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != NULL) {
        // The stored value may be a special handle rather than a plain function address, so it
        // must go through CallWindowProcW and not be called directly.
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

// Repeats the message recorded by call_window_proc, so changes a handler made to its own arguments
// have no effect here. It makes sense only while this window's message is being handled.
LRESULT CWnd::Default() {
    const MSG& m = g_current_message;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// This and the handlers below receive unpacked arguments, so they go through Default(), which
// still has the original wParam and lParam.
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
