// Start-up of the program and the routing of its key presses.
#include "Orvik.h"

#ifndef _WIN32
#include <orvik_resources.h>
#endif

#include "OrvikDlg.h"
#include "path.h"

#include <string>

namespace {

const WCHAR WIDE_SEPARATORS[] = {WCHAR('\\'), WCHAR('/'), WCHAR(0)};

std::basic_string<WCHAR> from_cp932(const char* text) {
    int n = ::MultiByteToWideChar(932, 0, text, -1, NULL, 0);
    std::basic_string<WCHAR> out(n > 0 ? n : 0, WCHAR(0));
    if (n > 0) {
        ::MultiByteToWideChar(932, 0, text, -1, &out[0], n);
        out.resize(n - 1);
    }
    return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(OrvikApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

OrvikApp::OrvikApp() : CWinApp(NULL), m_dialog_hwnd(NULL) {}

// The one application object. It must be the first global object of the
// program, so it lives here, ahead of everything the library constructs.
OrvikApp theApp;

#ifndef _WIN32
// On Windows the executable carries its resources itself.
extern const ORVIK_RESOURCES orvik_app_resources;
static orvik_resource_registration registration(&orvik_app_resources);
#endif

BOOL OrvikApp::TellIfFolderUnspellable(LPCWSTR module_path) {
    qo_string ansi;
    if (module_path == NULL || module_path[0] == 0 || qo_ansi_path(module_path, ansi)) {
        return FALSE;
    }
    // The folder as the system names it, and the program's own texts from
    // code page 932, so that both show whatever the ANSI code page is.
    std::basic_string<WCHAR> folder(module_path);
    size_t cut = folder.find_last_of(WIDE_SEPARATORS);
    if (cut != std::basic_string<WCHAR>::npos) {
        folder.erase(cut);
    }
    std::basic_string<WCHAR> text = from_cp932("フォルダ(");
    text += folder;
    text += from_cp932(
        ")の名前をこのシステムの文字コードで表せないため、設定ファイルを読めず、"
        "ログも書けません。英数字だけの名前のフォルダに置いてください");
    std::basic_string<WCHAR> caption = from_cp932(AfxGetAppName());
    ::MessageBoxW(NULL, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

BOOL OrvikApp::InitInstance() {
    m_dialog_hwnd = NULL;
    AfxEnableControlContainer();
    Enable3dControls();

    WCHAR module_path[MAX_PATH] = {0};
    DWORD n = ::GetModuleFileNameW(NULL, module_path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        TellIfFolderUnspellable(module_path);
    }

    OrvikDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = NULL;

    // The dialog has closed: end the program rather than run a message loop.
    return FALSE;
}

BOOL OrvikApp::ProcessMessageFilter(int code, LPMSG lpMsg) {
    // The arrow keys drive the robot whatever control has the focus, so the
    // window takes every key-down aimed at it or at one of its buttons; only
    // from the dialog's keyboard handling, as a menu or a message box open
    // over the window needs its keys for itself.
    if (code == MSGF_DIALOGBOX && m_dialog_hwnd != NULL && lpMsg != NULL && lpMsg->message == WM_KEYDOWN &&
        (lpMsg->hwnd == m_dialog_hwnd || ::IsChild(m_dialog_hwnd, lpMsg->hwnd))) {
        if (lpMsg->hwnd != m_dialog_hwnd) {
            ::SendMessage(m_dialog_hwnd, WM_KEYDOWN, lpMsg->wParam, lpMsg->lParam);
        }
        return TRUE;
    }
    return CWinApp::ProcessMessageFilter(code, lpMsg);
}
