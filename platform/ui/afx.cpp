// The framework's classes: command targets and their maps, windows, dialogs,
// the application object, the drawing wrappers.
#include "ui_internal.h"

#include "orvik_platform.h"

#include <cstdlib>
#include <cstring>

using namespace orvik_ui;

namespace {

// Connects windows to C++ objects and messages to their handlers. object_proc finds the object
// attached to a handle and calls its WindowProc, which searches the message maps and otherwise
// falls back to the procedure saved in afx_super. Commands go through OnCommand to OnCmdMsg and
// may go on to the application object. DoModal creates a dialog whose WM_INITDIALOG attaches the
// object, then pumps messages until the window is ended or gone. A CWinApp fills the module state
// in its constructor, and until then AfxGetApp returns null.
AFX_MODULE_STATE g_module_state = {};
HHOOK g_filter_hook = nullptr;

// Searches the most derived map first and then its bases, so a derived class's handler wins over
// an inherited one. An entry with a null pfn ends each table.
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->pfn != nullptr; ++e) {
            if (e->nMessage != message) {
                continue;
            }
            // Command entries cover an inclusive ID range: one with nID 100 and nLastID 105 takes
            // 103 but not 106, and the code must match as well. For other messages code and ID are
            // ignored.
            if (message != WM_COMMAND || (e->nCode == code && id >= e->nID && id <= e->nLastID)) {
                return e;
            }
        }
    }
    return nullptr;
}

bool is_input_message(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The copy comes from malloc because ~CWinApp releases the names with free; a null text gives
// null.
char* copy_text(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t n = strlen(text) + 1;
    char* out = static_cast<char*>(malloc(n));
    if (out != nullptr) {
        memcpy(out, text, n);
    }
    return out;
}

// The dialog whose DoModal is creating and initialising it.
const CDialog* g_starting_modal = nullptr;

// Centres a top-level window over its owner (over the screen when it has
// none), kept on the screen where the screen is known.
void centre_over_owner(HWND window) {
    RECT r = {};
    if (!::GetWindowRect(window, &r)) {
        return;
    }
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    int screen_w = ::GetSystemMetrics(SM_CXSCREEN);
    int screen_h = ::GetSystemMetrics(SM_CYSCREEN);
    RECT area = {0, 0, screen_w, screen_h};
    HWND owner = ::GetParent(window);
    if (owner != nullptr) {
        ::GetWindowRect(owner, &area);
    }
    // An owner spanning 100 to 500 and a window 200 wide give 100 + (400 - 200) / 2 = 200, with
    // equal margins on both sides.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    if (screen_w > 0 && screen_h > 0) {
        x = x > screen_w - width ? screen_w - width : x;
        y = y > screen_h - height ? screen_h - height : y;
        // The lower bound is applied last, so a window larger than the screen starts at 0 and
        // overhangs on the right or bottom instead.
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
    }
    ::MoveWindow(window, x, y, width, height, FALSE);
}

// The message filter hook: the application's ProcessMessageFilter first.
LRESULT CALLBACK filter_hook(int code, WPARAM wparam, LPARAM lparam) {
    CWinApp* app = AfxGetApp();
    if (code >= 0 && app != nullptr && app->ProcessMessageFilter(code, reinterpret_cast<LPMSG>(lparam))) {
        return TRUE;
    }
    return CallNextHookEx(g_filter_hook, code, wparam, lparam);
}

// The procedure of a window with an attached object: its WindowProc; once
// the window is gone, the object lets go of it.
LRESULT CALLBACK object_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    ui_window* w = find_window(handle);
    CWnd* object = w != nullptr ? w->object : nullptr;
    if (object == nullptr) {
        return DefWindowProcA(handle, message, wparam, lparam);
    }
    LRESULT result = object->WindowProc(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The handler may have removed the window, so the record is looked up afresh instead of
        // reusing w.
        w = find_window(handle);
        if (w != nullptr && w->object == object) {
            w->object = nullptr;
            w->proc = w->afx_super;
            w->afx_super = nullptr;
        }
        if (object->m_hWnd == handle) {
            object->m_hWnd = nullptr;
            CWinApp* app = AfxGetApp();
            if (app != nullptr && app->m_pMainWnd == object) {
                app->m_pMainWnd = nullptr;
                main_window_destroyed();
            }
            // This comes last because an override may delete the object; nothing here touches it
            // afterwards, and result is a local.
            object->PostNcDestroy();
        }
    }
    return result;
}

// The dialog procedure of the framework's dialogs: attaches the object and
// subclasses the window at WM_INITDIALOG; the message map does the rest.
INT_PTR CALLBACK dialog_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    // Other messages are handled by the message map through object_proc once it is installed;
    // FALSE leaves them to the default dialog handling.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    CDialog* dialog = reinterpret_cast<CDialog*>(lparam);
    ui_window* w = find_window(handle);
    if (dialog == nullptr || w == nullptr) {
        return FALSE;
    }
    // The object is attached before object_proc is installed, because that procedure gives
    // messages for a window without an object to DefWindowProcA.
    w->object = dialog;
    dialog->m_hWnd = handle;
    w->afx_super = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&object_proc)));
    // This message was already under way to dialog_proc when the procedure was swapped, so it is
    // handed to the object directly.
    return dialog->WindowProc(WM_INITDIALOG, wparam, lparam);
}

bool pre_translate(MSG* msg) {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->PreTranslateMessage(msg) != FALSE : walk_pretranslate(msg);
}

// The modal loop: the dialog is shown once nothing is queued (unless the
// template showed it); each message for it passes the message filter first.
INT_PTR run_dialog_loop(HWND handle) {
    bool shown = IsWindowVisible(handle) != FALSE;
    for (;;) {
        // Looked up on each pass, since a dispatched message may have destroyed the window; that
        // ends the loop with -1.
        ui_window* w = find_window(handle);
        if (w == nullptr) {
            return -1;
        }
        if (w->ended) {
            return w->result;
        }
        MSG msg;
        // PM_NOREMOVE leaves the message queued for GetMessageA below, so this only tests for an
        // empty queue.
        if (!shown && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            shown = true;
            if (!find_window(handle)->ended) {
                ShowWindow(handle, SW_SHOW);
            }
            continue;
        }
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) {
                // WM_QUIT also concerns the loops outside this one, which has just consumed it, so
                // it is posted again with the same exit code.
                PostQuitMessage(static_cast<int>(msg.wParam));
            }
            return -1;
        }
        if ((msg.hwnd == handle || ::IsChild(handle, msg.hwnd)) && CallMsgFilterA(&msg, MSGF_DIALOGBOX)) {
            continue;
        }
        if (!pre_translate(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- command targets

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The single entry has a null pfn and the map has no base function, so find_entry's search
    // ends here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Finding an entry is what counts as handled: the handler's own return value is dropped, and it
// gets zeros for both message parameters.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (e == nullptr) {
        return FALSE;
    }
    e->pfn(this, 0, 0);
    return TRUE;
}

// ---------------------------------------------------------------- windows

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() {
    // A window still attached goes with its object.
    ui_window* w = find_window(m_hWnd);
    // Derived parts of the object are already gone, so messages sent during this destruction run
    // with CWnd's own virtual methods; a derived PostNcDestroy is not called.
    if (w != nullptr && w->object == this) {
        ::DestroyWindow(m_hWnd);
    }
}

// Gives null for a window that has no object attached and makes no temporary wrapper. GetDlgItem,
// GetParent, SetFocus and GetFocus return through here, so their callers must expect null.
CWnd* CWnd::FromHandle(HWND hWnd) {
    ui_window* w = find_window(hWnd);
    return w != nullptr ? w->object : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return pWnd != nullptr && ::IsChild(m_hWnd, pWnd->m_hWnd);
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
    return ::EnableWindow(m_hWnd, bEnable);
}
BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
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
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

void CWnd::GetWindowText(CString& rString) const {
    // Holds 1023 bytes of text and the terminator; longer titles are cut.
    char buffer[1024];
    ::GetWindowTextA(m_hWnd, buffer, sizeof buffer);
    rString = buffer;
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption != nullptr ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::DestroyWindow() {
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
    } else {
        const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), message, 0, 0);
        if (e != nullptr) {
            result = e->pfn(this, wParam, lParam);
            // An entry counts as handled whatever its result; a handler that wants the default
            // action as well calls Default itself.
            handled = TRUE;
        }
    }
    if (handled && pResult != nullptr) {
        *pResult = result;
    }
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // The low word is the control or menu ID and the high word the notification code, which is 0
    // for a menu choice or BN_CLICKED.
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    if (OnCmdMsg(id, code, nullptr, nullptr)) {
        return TRUE;
    }
    // Commands a top-level window leaves alone reach the application; system
    // commands (SC_SIZE and above) do not.
    if (GetParent() == nullptr || dynamic_cast<CDialog*>(this) != nullptr) {
        // GetParent is also null when the parent has no attached object, so commands of such a
        // child window get here too.
        CWinApp* app = AfxGetApp();
        if (app != nullptr && code == 0 && id < SC_SIZE && app->OnCmdMsg(id, code, nullptr, nullptr)) {
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ui_window* w = find_window(m_hWnd);
    if (w != nullptr && w->afx_super != nullptr) {
        return ::CallWindowProcA(w->afx_super, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

// Takes the message from current_message, not from the handler's arguments, so a handler that
// alters its arguments does not change what the default procedure sees. The handlers below rely on
// this and leave theirs unnamed.
LRESULT CWnd::Default() {
    const MSG* m = current_message();
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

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

// ---------------------------------------------------------------- dialogs

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {}

INT_PTR CDialog::DoModal() {
    // A dialog needs a numbered template, and one that already has a window cannot be run a second
    // time.
    if (m_lpszTemplateName == nullptr || !IS_INTRESOURCE(m_lpszTemplateName) || m_hWnd != nullptr) {
        return -1;
    }
    // The owner: the parent given, else the innermost modal window, else the
    // main window.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (owner == nullptr && !modal_stack().empty()) {
        owner = modal_stack().back();
    }
    if (owner == nullptr) {
        CWnd* main = AfxGetMainWnd();
        if (main != nullptr && main != this) {
            owner = main->GetSafeHwnd();
        }
    }
    // Dialogs can nest: a DoModal started from this one's handlers puts its own object here and
    // restores this one on return.
    const CDialog* outer = g_starting_modal;
    g_starting_modal = this;
    // Only an owner that was enabled is disabled and later enabled again; one already shut out by
    // another dialog stays as it was.
    bool disabled_owner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disabled_owner) {
        ::EnableWindow(owner, FALSE);
    }
    // The object travels as the lParam of WM_INITDIALOG, where dialog_proc picks it up, so
    // OnInitDialog has already run when this call returns a window.
    HWND handle = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, owner, &dialog_proc,
                                       reinterpret_cast<LPARAM>(this));
    INT_PTR result = handle != nullptr ? run_dialog_loop(handle) : -1;
    g_starting_modal = outer;
    // The owner is enabled before the dialog goes away, because a disabled window cannot take the
    // activation back.
    if (disabled_owner) {
        ::EnableWindow(owner, TRUE);
    }
    if (handle != nullptr && ::IsWindow(handle)) {
        ::DestroyWindow(handle);
    }
    if (m_hWnd != nullptr && !::IsWindow(m_hWnd)) {
        m_hWnd = nullptr;
    }
    return result;
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

// FALSE carries the members' values to the controls and TRUE reads them back; a derived
// DoDataExchange does the work, the one here being empty.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

// TRUE lets the dialog manager place the initial focus; an override that sets the focus itself
// returns FALSE.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg == nullptr || m_hWnd == nullptr || !is_input_message(pMsg->message)) {
        return FALSE;
    }
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) {
        return FALSE;
    }
    // IsDialogMessageA handles Tab, Enter, Escape and the arrow keys and dispatches what it takes,
    // so TRUE tells the loop not to dispatch the message again.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    RECT before = {};
    ::GetWindowRect(m_hWnd, &before);
    LRESULT result = OnInitDialog();
    // A modal dialog made hidden, that its initialisation left where the
    // template put it, is centred over its owner, which it shuts out while it
    // runs. A dialog shown by its template keeps its place.
    RECT after = {};
    if (g_starting_modal == this && m_hWnd != nullptr &&
        !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) && !::IsWindowVisible(m_hWnd) &&
        ::GetWindowRect(m_hWnd, &after) && ::EqualRect(&before, &after)) {
        centre_over_owner(m_hWnd);
    }
    return result;
}

// ---------------------------------------------------------------- application

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pMainWnd(nullptr), m_pszAppName(copy_text(lpszAppName)), m_pszExeName(nullptr), m_hInstance(nullptr) {
    g_module_state.m_pCurrentWinApp = this;
    g_module_state.m_hCurrentInstanceHandle = AfxGetInstanceHandle();
    g_module_state.m_hCurrentResourceHandle = AfxGetInstanceHandle();
    m_hInstance = AfxGetInstanceHandle();
    // One hook serves the thread: a further CWinApp takes over the module state but finds the hook
    // already set.
    if (g_filter_hook == nullptr) {
        g_filter_hook = ::SetWindowsHookExA(WH_MSGFILTER, &filter_hook, nullptr, ::GetCurrentThreadId());
    }
}

CWinApp::~CWinApp() {
    // Only the current application clears the shared state and the hook; one that has been
    // replaced just frees its names.
    if (g_module_state.m_pCurrentWinApp == this) {
        if (g_filter_hook != nullptr) {
            ::UnhookWindowsHookEx(g_filter_hook);
            g_filter_hook = nullptr;
        }
        g_module_state.m_pCurrentWinApp = nullptr;
        // This points to the same text as m_pszAppName, which is freed below.
        g_module_state.m_lpszCurrentAppName = nullptr;
    }
    free(const_cast<char*>(m_pszAppName));
    free(const_cast<char*>(m_pszExeName));
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != nullptr) {
        run_main_loop();
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    return pMsg != nullptr && walk_pretranslate(pMsg);
}

BOOL CWinApp::ProcessMessageFilter(int code, LPMSG lpMsg) {
    if (lpMsg == nullptr) {
        return FALSE;
    }
    // F1 in a dialog, a message box or a menu asks for help.
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX || code == MSGF_MENU) &&
        lpMsg->message == WM_KEYDOWN && lpMsg->wParam == VK_F1) {
        CWnd* main = m_pMainWnd;
        if (main != nullptr && main->GetSafeHwnd() != nullptr) {
            // The main window's map gets the command first, and OnCommand can pass it to the
            // application if nothing there takes it.
            main->SendMessage(WM_COMMAND, ID_HELP, 0);
        } else {
            OnCmdMsg(ID_HELP, 0, nullptr, nullptr);
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CWinApp::Enable3dControls() {
    // Controls are drawn three-dimensional by the desktop's style already.
    return TRUE;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const {
    return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}

void CWinApp::OnHelp() {
    // There is no help viewer on this platform: the request is answered with
    // the bell, as a key without effect is.
    MessageBeep(MB_OK);
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    return &g_module_state;
}
CWinApp* AFXAPI AfxGetApp() {
    return g_module_state.m_pCurrentWinApp;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return ::GetModuleHandleW(nullptr);
}
HINSTANCE AFXAPI AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

LPCSTR AFXAPI AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return "";
    }
    set_application_names(app);
    return app->m_pszAppName != nullptr ? app->m_pszAppName : "";
}

void AFXAPI AfxEnableControlContainer() {
    // The dialogs of this platform host only its own controls; there is no
    // component container to switch on.
}

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
    // A box whose caller names no icon gets the one its buttons suggest.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
                nType |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNO:
            case MB_YESNOCANCEL:
                nType |= MB_ICONQUESTION;
                break;
            default:
                break;
        }
    }
    // The innermost modal window comes first, since the main window may be disabled beneath it.
    HWND owner = !modal_stack().empty() ? modal_stack().back() : nullptr;
    if (owner == nullptr && AfxGetMainWnd() != nullptr) {
        owner = AfxGetMainWnd()->GetSafeHwnd();
    }
    return ::MessageBoxA(owner, lpszText, AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp);
}

namespace orvik_ui {

bool walk_pretranslate(MSG* msg) {
    for (ui_window* w = find_window(msg->hwnd); w != nullptr;) {
        // The parent's handle is taken before the call and looked up after it, because
        // PreTranslateMessage may destroy either window.
        HWND up = w->parent != nullptr ? w->parent->handle : nullptr;
        CWnd* object = w->object;
        if (object != nullptr && object->PreTranslateMessage(msg)) {
            return true;
        }
        w = find_window(up);
    }
    return false;
}

// The framework's string of the application's title (AFX_IDS_APP_TITLE).
const UINT kAppTitleString = 0xE000;

void set_application_names(CWinApp* app) {
    if (app == nullptr || (app->m_pszAppName != nullptr && app->m_pszExeName != nullptr)) {
        return;
    }
    if (app->m_pszExeName == nullptr) {
        char path[MAX_PATH + 1] = {};
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // The buffer has MAX_PATH + 1 bytes, so even n equal to MAX_PATH leaves room for the
        // terminator; on failure n is 0 and the path is empty.
        path[n <= MAX_PATH ? n : MAX_PATH] = '\0';
        // The base name: after the last separator, before the last dot.
        const char* base = path;
        // CharNextA steps over whole double-byte characters, whose second byte may equal a
        // backslash. C:\bin\tool.exe leaves base at tool.exe.
        for (const char* p = path; *p != '\0'; p = CharNextA(p)) {
            if (*p == '\\' || *p == '/') {
                base = p + 1;
            }
        }
        std::string name(base);
        size_t dot = name.rfind('.');
        // The name tool.exe becomes tool, while one whose only dot is its first character, like
        // .tool, stays whole.
        if (dot != std::string::npos && dot > 0) {
            name.resize(dot);
        }
        app->m_pszExeName = copy_text(name.c_str());
    }
    if (app->m_pszAppName == nullptr) {
        // The application's title string, else the executable's name.
        const char* title = orvik_find_string(kAppTitleString);
        app->m_pszAppName = copy_text(title != nullptr && *title != '\0' ? title : app->m_pszExeName);
    }
    g_module_state.m_lpszCurrentAppName = app->m_pszAppName;
}

}  // namespace orvik_ui

// ---------------------------------------------------------------- drawing

CGdiObject::~CGdiObject() {
    DeleteObject();
}

// The object owns its handle. A null handle, as from a failed CreatePen, is refused and the one
// already held stays; attaching the same handle again does not delete it.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr) {
        return FALSE;
    }
    // The handle this object held is its own: released, not lost.
    if (m_hObject != nullptr && m_hObject != hObject) {
        DeleteObject();
    }
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) {
        return FALSE;
    }
    // Detach clears the member first, so a later DeleteObject or the destructor finds nothing left
    // to delete, even if this call fails.
    return ::DeleteObject(Detach());
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return Attach(::CreateSolidBrush(crColor));
}

CDC::~CDC() {
    if (m_hDC != nullptr) {
        ::DeleteDC(Detach());
    }
}

BOOL CDC::Attach(HDC hDC) {
    if (hDC == nullptr) {
        return FALSE;
    }
    m_hDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    // Without a source the null handle asks for a DC compatible with the screen.
    return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr));
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) {
    memset(&m_ps, 0, sizeof m_ps);
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // A paint DC is released by EndPaint, so the handle is cleared here to keep ~CDC, which runs
    // next, from passing it to DeleteDC.
    m_hDC = nullptr;
}
