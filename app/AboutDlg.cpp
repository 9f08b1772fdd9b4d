/*
 * Leaves the dialog's behaviour to CDialog, adding no fields or handlers.
 */
#include "AboutDlg.h"

AboutDlg::AboutDlg() : CDialog(AboutDlg::IDD) {}

void AboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

BEGIN_MESSAGE_MAP(AboutDlg, CDialog)
END_MESSAGE_MAP()
