// The application object.
#ifndef ORVIK_ORVIK_H
#define ORVIK_ORVIK_H

#include <afxwin.h>

#include "resource.h"

class OrvikApp : public CWinApp {
public:
    OrvikApp();

    // The simulator window while it exists, so that its keys can be routed to it.
    HWND m_dialog_hwnd;

    virtual BOOL InitInstance();
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);

    DECLARE_MESSAGE_MAP()
};

extern OrvikApp theApp;

#endif
