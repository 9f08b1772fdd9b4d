// Start-up of the program and the routing of its key presses.
#include "Orvik.h"

#ifndef _WIN32
#include <orvik_resources.h>
#endif

#include "OrvikDlg.h"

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

BOOL OrvikApp::InitInstance() {
    m_dialog_hwnd = NULL;
    AfxEnableControlContainer();
    Enable3dControls();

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
