// Dialogs: creation from the template, the dialog procedure that attaches
// the object, the modal run and its loop.
#include "framework_internal.h"

namespace orvik_framework {

HWND modal_owner(HWND parent) {
    HWND owner = parent != NULL ? parent : ::GetActiveWindow();
    if (owner == NULL && AfxGetMainWnd() != NULL) {
        owner = AfxGetMainWnd()->GetSafeHwnd();
    }
    // A window that runs on its own is owned by a top-level window, never by
    // a control.
    while (owner != NULL && (::GetWindowLongW(owner, GWL_STYLE) & WS_CHILD) != 0) {
        owner = ::GetParent(owner);
    }
    if (parent == NULL && owner != NULL) {
        owner = ::GetLastActivePopup(owner);
    }
    return owner;
}

namespace {

bool is_input_message(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Centres a top-level window over its owner (over the screen when it has
// none), kept on the screen.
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
    HWND owner = ::GetWindow(window, GW_OWNER);
    if (owner != NULL) {
        ::GetWindowRect(owner, &area);
    }
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    if (screen_w > 0 && screen_h > 0) {
        x = x > screen_w - width ? screen_w - width : x;
        y = y > screen_h - height ? screen_h - height : y;
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
    }
    ::MoveWindow(window, x, y, width, height, FALSE);
}

// The dialog procedure of every dialog the framework makes. The object comes
// with WM_INITDIALOG; from then on the framework's window procedure runs the
// window, and the dialog class's procedure (which calls this one again for
// each message it gets) is the default handling.
INT_PTR CALLBACK framework_dlgproc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG || attached_object(hwnd) != NULL || lParam == 0) {
        return FALSE;
    }
    CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
    attach_object(hwnd, dialog);
    subclass_window(hwnd, dialog);
    return call_window_proc(dialog, hwnd, message, wParam, lParam) != 0;
}

}  // namespace

}  // namespace orvik_framework

using namespace orvik_framework;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(NULL), m_pParentWnd(NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {}

INT_PTR CDialog::DoModal() {
    if (m_lpszTemplateName == NULL || m_hWnd != NULL) {
        return -1;
    }
    HWND owner = modal_owner(m_pParentWnd != NULL ? m_pParentWnd->GetSafeHwnd() : NULL);
    m_hWndOwner = owner;
    m_bOwnerDisabled = owner != NULL && ::IsWindowEnabled(owner);
    if (m_bOwnerDisabled) {
        ::EnableWindow(owner, FALSE);
    }
    m_nModalResult = -1;
    m_bContinueModal = true;
    m_bLeftInPlace = false;

    wide_string name;
    LPCWSTR resource = NULL;
    if (IS_INTRESOURCE(m_lpszTemplateName)) {
        resource = MAKEINTRESOURCEW(LOWORD(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName)));
    } else {
        name = to_wide(m_lpszTemplateName);
        resource = name.c_str();
    }
    HWND hwnd = ::CreateDialogParamW(AfxGetResourceHandle(), resource, owner, &framework_dlgproc,
                                     reinterpret_cast<LPARAM>(this));
    if (hwnd != NULL && m_bContinueModal && m_hWnd == hwnd) {
        RunModalLoop();
    }
    m_bContinueModal = false;

    // The owner comes back before the dialog goes, so that the window
    // manager gives the activation back to it rather than to another
    // program's window.
    if (m_bOwnerDisabled) {
        ::EnableWindow(owner, TRUE);
        m_bOwnerDisabled = false;
    }
    if (hwnd != NULL && m_hWnd == hwnd) {
        DestroyWindow();
    }
    m_hWndOwner = NULL;
    drop_dead_wrappers();
    return m_nModalResult;
}

int CDialog::RunModalLoop() {
    HWND hwnd = m_hWnd;
    bool shown = (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    MSG msg;
    while (m_bContinueModal && m_hWnd == hwnd && hwnd != NULL) {
        // A dialog its template left hidden shows once its first messages are
        // done; centred over its owner, which it shuts out while it runs,
        // unless its initialisation moved it. A dialog shown by its template
        // keeps its place.
        if (!shown && !::PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (m_bLeftInPlace) {
                centre_over_owner(hwnd);
            }
            ::ShowWindow(hwnd, SW_SHOWNORMAL);
            ::UpdateWindow(hwnd);
            shown = true;
            continue;
        }
        BOOL got = ::GetMessageW(&msg, NULL, 0, 0);
        if (got == -1) {
            break;
        }
        if (got == 0) {
            // The end of the application ends the run; the outer loops see it too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The dialog's IsDialogMessage, in the pre-translation, calls the
        // message filter (MSGF_DIALOGBOX) first.
        if (!pretranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(m_nModalResult);
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    if (m_bContinueModal) {
        m_bContinueModal = false;
        // As the system's own modal dialogs do: the owner is enabled before the
        // dialog hides, so that it can take the activation.
        if (m_bOwnerDisabled && m_hWndOwner != NULL) {
            ::EnableWindow(m_hWndOwner, TRUE);
            m_bOwnerDisabled = false;
        }
    }
    if (m_hWnd != NULL) {
        ::EndDialog(m_hWnd, nResult);
        // Wakes the loop when this came from outside its messages.
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

BOOL CDialog::UpdateData(BOOL) {
    CDataExchange dx;
    DoDataExchange(&dx);
    return TRUE;
}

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
    if (pMsg == NULL || m_hWnd == NULL || !is_input_message(pMsg->message)) {
        return FALSE;
    }
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) {
        return FALSE;
    }
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    RECT before = {};
    ::GetWindowRect(m_hWnd, &before);
    LRESULT result = OnInitDialog();
    // Whether the modal loop may centre it (see there).
    RECT after = {};
    m_bLeftInPlace = m_hWnd != NULL && ::GetWindowRect(m_hWnd, &after) && ::EqualRect(&before, &after);
    return result;
}
