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
    // Says once, in a message box naming the folder, that no ANSI form of the
    // program's folder exists (so neither its configuration nor its log can
    // be found there); TRUE when it did.
    static BOOL TellIfFolderUnspellable(LPCWSTR module_path);
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);

    DECLARE_MESSAGE_MAP()
};

extern OrvikApp theApp;

#endif
