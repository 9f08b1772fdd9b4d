// The about box.
#ifndef ORVIK_ABOUTDLG_H
#define ORVIK_ABOUTDLG_H

#include <afxwin.h>

#include "resource.h"

class AboutDlg : public CDialog {
public:
    AboutDlg();

    // The constructor passes this template id to CDialog, and DoModal builds the box from it.
    enum { IDD = IDD_ABOUTBOX };

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    DECLARE_MESSAGE_MAP()
};

#endif
