// The application object, its message-filter hook, its names, the module
// state and the framework's free functions.
#include "framework_internal.h"

#include <stdlib.h>
#include <string.h>

namespace orvik_framework {

namespace {

AFX_MODULE_STATE g_module_state = {};
HHOOK g_message_filter_hook = NULL;

// The framework's string of the application's title.
const UINT kAppTitleString = 0xE000;

// The copy comes from malloc because the CWinApp destructor releases the names with free. NULL
// stands both for a null input and for a failed allocation, so users of the names test for it.
char* copy_text(const char* text) {
    if (text == NULL) {
        return NULL;
    }
    size_t n = strlen(text) + 1;
    char* out = static_cast<char*>(malloc(n));
    if (out != NULL) {
        memcpy(out, text, n);
    }
    return out;
}

// Every message that passes the keyboard handling of a dialog, a message box
// or a menu reaches the application first.
LRESULT CALLBACK message_filter_hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        CWinApp* app = AfxGetApp();
        if (app != NULL && app->ProcessMessageFilter(code, reinterpret_cast<LPMSG>(lParam))) {
            return TRUE;
        }
    }
    return ::CallNextHookEx(g_message_filter_hook, code, wParam, lParam);
}

}  // namespace

std::string application_name(const WCHAR* title, const WCHAR* module_path) {
    if (title != NULL && *title != 0) {
        return to_cp932(title);
    }
    if (module_path == NULL) {
        return std::string();
    }
    // Separators are looked for in UTF-16, where no character's second half
    // can pass for one (in CP932 it can).
    const WCHAR* base = module_path;
    for (const WCHAR* p = module_path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') {
            base = p + 1;
        }
    }
    const WCHAR* end = base;
    while (*end != 0) {
        ++end;
    }
    const WCHAR* dot = end;
    // The search starts one past the base so that a leading dot counts as part of the name:
    // "tool.v2.exe" gives "tool.v2", ".exe" stays ".exe", and a name without a dot is taken whole
    // because dot still equals end.
    for (const WCHAR* p = base + 1; p < end; ++p) {
        if (*p == '.') {
            dot = p;
        }
    }
    // Reached only when the path is empty or ends in a separator, because the loop above never
    // sets dot to base itself.
    if (dot == base) {
        return std::string();
    }
    return to_cp932(base, static_cast<int>(dot - base));
}

void set_application_name(CWinApp* app) {
    if (app == NULL || app->m_pszAppName != NULL) {
        return;
    }
    std::vector<WCHAR> path(MAX_PATH + 1, 0);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(NULL, &path[0], static_cast<DWORD>(path.size()));
        if (n < path.size() || path.size() >= 0x8000) {
            path[n < path.size() ? n : path.size() - 1] = 0;
            break;
        }
        path.assign(path.size() * 2, 0);
    }
    // The application's title string, else the executable's name.
    WCHAR title[256] = {};
    int n = ::LoadStringW(AfxGetResourceHandle(), kAppTitleString, title, 256);
    title[n > 0 && n < 256 ? n : 0] = 0;
    app->m_pszAppName = copy_text(application_name(title, &path[0]).c_str());
}

}  // namespace orvik_framework

using namespace orvik_framework;

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pMainWnd(NULL), m_pszAppName(copy_text(lpszAppName)) {
    g_module_state.m_pCurrentWinApp = this;
    if (g_message_filter_hook == NULL) {
        g_message_filter_hook =
            ::SetWindowsHookExW(WH_MSGFILTER, &message_filter_hook, NULL, ::GetCurrentThreadId());
    }
}

CWinApp::~CWinApp() {
    if (g_module_state.m_pCurrentWinApp == this) {
        g_module_state.m_pCurrentWinApp = NULL;
        if (g_message_filter_hook != NULL) {
            ::UnhookWindowsHookEx(g_message_filter_hook);
            g_message_filter_hook = NULL;
        }
    }
    free(const_cast<char*>(m_pszAppName));
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    // Without a live main window there is nothing to wait for, for instance when InitInstance has
    // done all its work in a modal dialog, and the run goes directly to ExitInstance.
    if (m_pMainWnd != NULL && m_pMainWnd->GetSafeHwnd() != NULL) {
        MSG msg;
        // The loop ends on WM_QUIT, which gives 0, and on an error, which gives -1. The quit code
        // is not used; the result is whatever ExitInstance returns.
        while (::GetMessageW(&msg, NULL, 0, 0) > 0) {
            if (!PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    return pMsg != NULL && walk_pretranslate(pMsg);
}

BOOL CWinApp::ProcessMessageFilter(int code, LPMSG lpMsg) {
    if (lpMsg == NULL) {
        return FALSE;
    }
    // F1 in a dialog, a message box or a menu asks for help.
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX || code == MSGF_MENU) &&
        lpMsg->message == WM_KEYDOWN && lpMsg->wParam == VK_F1) {
        CWnd* main = m_pMainWnd;
        if (main != NULL && main->GetSafeHwnd() != NULL) {
            // Sent as a menu command with code 0, so the main window's message map can answer
            // before the application's does. The key counts as consumed even if no handler is
            // found.
            main->SendMessage(WM_COMMAND, ID_HELP, 0);
        } else {
            OnCmdMsg(ID_HELP, 0, NULL, NULL);
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CWinApp::Enable3dControls() {
    // Controls are drawn three-dimensional by the system already.
    return TRUE;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const {
    // A resource id packed into the pointer is not an address and must not reach to_wide, which
    // would read it as text.
    if (IS_INTRESOURCE(lpszResourceName)) {
        return ::LoadIconW(AfxGetResourceHandle(),
                           MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(lpszResourceName))));
    }
    return ::LoadIconW(AfxGetResourceHandle(), to_wide(lpszResourceName).c_str());
}

void CWinApp::OnHelp() {
    // The program has no help file: the request is answered with the bell, as
    // a key without effect is.
    ::MessageBeep(MB_OK);
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    return &g_module_state;
}

CWinApp* AFXAPI AfxGetApp() {
    return g_module_state.m_pCurrentWinApp;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app != NULL ? app->m_pMainWnd : NULL;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return ::GetModuleHandleW(NULL);
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

LPCSTR AFXAPI AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    if (app == NULL) {
        return "";
    }
    set_application_name(app);
    return app->m_pszAppName != NULL ? app->m_pszAppName : "";
}

void AFXAPI AfxEnableControlContainer() {
    // The program's dialogs host only the system's own controls.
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
    HWND owner = modal_owner(NULL);
    wide_string text = to_wide(lpszText);
    wide_string caption = to_wide(AfxGetAppName());
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp);
}
