// The application framework's subset: application object, windows, modal
// dialogs from templates, message maps, paint device context, pen, brush, menu
// and string wrappers, message boxes. Texts are CP932 at this interface; the
// framework turns them into UTF-16 with code page 932 itself and calls the
// system's wide functions, so they show whatever the ANSI code page is.
#ifndef ORVIK_PLATFORM_AFXWIN_H
#define ORVIK_PLATFORM_AFXWIN_H

#include <windows.h>

#include <string>
#include <type_traits>

#define afx_msg
#define AFXAPI
#define AFX_CDECL

#define ID_HELP 0xE146
#define IDC_STATIC (-1)

// Checks of the debug build; this build has none, but VERIFY still evaluates.
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)

class CObject;
class CCmdTarget;
class CWnd;
class CDialog;
class CWinApp;
class CMenu;
class CDC;
class CString;

// ---------------------------------------------------------------- basic types

class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int x0, int y0) : tagPOINT{x0, y0} {}
    CPoint(POINT p) : tagPOINT(p) {}
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
};

class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int cx0, int cy0) : tagSIZE{cx0, cy0} {}
    CSize(SIZE s) : tagSIZE(s) {}
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
};

class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& r) : tagRECT(r) {}
    CRect(LPCRECT r) : tagRECT(*r) {}
    CRect(POINT p, SIZE s) : tagRECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    BOOL EqualRect(LPCRECT r) const { return ::EqualRect(this, r); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != 0; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
};

// A byte string in the ANSI code page. Copies are independent.
class CString {
public:
    CString() {}
    CString(LPCSTR text) : m_text(text ? text : "") {}
    CString(const CString& other) = default;
    CString& operator=(const CString& other) = default;
    CString& operator=(LPCSTR text) {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(LPCSTR text) {
        if (text)
            m_text += text;
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    operator LPCSTR() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const { return m_text[static_cast<size_t>(index)]; }
    int Compare(LPCSTR text) const { return m_text.compare(text ? text : ""); }
    bool operator==(LPCSTR text) const { return Compare(text) == 0; }
    bool operator!=(LPCSTR text) const { return Compare(text) != 0; }
    // The string resource `id`; FALSE (and empty) when there is none.
    BOOL LoadString(UINT id);
    void Format(LPCSTR format, ...);

private:
    std::string m_text;
};

// ---------------------------------------------------------------- message maps
//
// Each class with DECLARE_MESSAGE_MAP() has a static table of entries and a
// pointer to its base class's table. An entry holds a thunk made for the
// handler's signature kind, so a handler of the wrong signature does not
// compile. Entries name handlers by their bare member name (OnPaint) or by a
// base's qualified name (CWinApp::OnHelp); a message without an entry goes to
// the default handling.

typedef LRESULT (*AFX_MSG_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message; WM_COMMAND for commands
    UINT nCode;     // notification code of a command
    UINT nID;       // first command identifier
    UINT nLastID;   // last command identifier
    AFX_MSG_THUNK pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace orvik_afx {
template <class F>
struct member_of;
template <class C, class R, class... A>
struct member_of<R (C::*)(A...)> {
    typedef C type;
};
template <auto F>
using class_of = typename member_of<decltype(F)>::type;
template <auto F, class Sig>
constexpr bool has_signature = std::is_same<decltype(F), Sig class_of<F>::*>::value;

template <auto F>
LRESULT sig_v(CCmdTarget* t, WPARAM, LPARAM) {
    static_assert(has_signature<F, void()>, "handler must be void ()");
    (static_cast<class_of<F>*>(t)->*F)();
    return 0;
}
template <auto F>
LRESULT sig_v_u_l(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(has_signature<F, void(UINT, LPARAM)>, "handler must be void (UINT, LPARAM)");
    (static_cast<class_of<F>*>(t)->*F)(static_cast<UINT>(w), l);
    return 0;
}
template <auto F>
LRESULT sig_key(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(has_signature<F, void(UINT, UINT, UINT)>, "handler must be void (UINT, UINT, UINT)");
    (static_cast<class_of<F>*>(t)->*F)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
    return 0;
}
template <auto F>
LRESULT sig_mouse(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(has_signature<F, void(UINT, CPoint)>, "handler must be void (UINT, CPoint)");
    // Client coordinates are signed 16-bit halves of lParam.
    int x = static_cast<short>(LOWORD(l));
    int y = static_cast<short>(HIWORD(l));
    (static_cast<class_of<F>*>(t)->*F)(static_cast<UINT>(w), CPoint(x, y));
    return 0;
}
template <auto F>
LRESULT sig_hicon(CCmdTarget* t, WPARAM, LPARAM) {
    static_assert(has_signature<F, HCURSOR()>, "handler must be HCURSOR ()");
    return reinterpret_cast<LRESULT>((static_cast<class_of<F>*>(t)->*F)());
}
template <auto F>
LRESULT sig_l_w_l(CCmdTarget* t, WPARAM w, LPARAM l) {
    static_assert(has_signature<F, LRESULT(WPARAM, LPARAM)>, "handler must be LRESULT (WPARAM, LPARAM)");
    return (static_cast<class_of<F>*>(t)->*F)(w, l);
}
}  // namespace orvik_afx

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        typedef theClass ThisClass;                     \
        typedef baseClass TheBaseClass;                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, nullptr }                                                                       \
    }                                                                                             \
    ;                                                                                             \
    static_assert(sizeof(ThisClass) > 0, "");                                                     \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &::orvik_afx::sig_v<&ThisClass::OnPaint>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &::orvik_afx::sig_v<&ThisClass::OnDestroy>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &::orvik_afx::sig_v<&ThisClass::OnClose>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, &::orvik_afx::sig_v_u_l<&ThisClass::OnSysCommand>},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, 0, &::orvik_afx::sig_hicon<&ThisClass::OnQueryDragIcon>},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, &::orvik_afx::sig_key<&ThisClass::OnChar>},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, &::orvik_afx::sig_key<&ThisClass::OnKeyDown>},
#define ON_WM_KEYUP() {WM_KEYUP, 0, 0, 0, &::orvik_afx::sig_key<&ThisClass::OnKeyUp>},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, &::orvik_afx::sig_mouse<&ThisClass::OnLButtonDown>},
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(id), &::orvik_afx::sig_v<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, (UINT)(id), (UINT)(id), &::orvik_afx::sig_v<&ThisClass::memberFxn>},
#define ON_MESSAGE(message, memberFxn) \
    {(UINT)(message), 0, 0, 0, &::orvik_afx::sig_l_w_l<&ThisClass::memberFxn>},

// ---------------------------------------------------------------- objects

class CObject {
public:
    virtual ~CObject() {}

protected:
    CObject() {}

private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

class CCmdTarget : public CObject {
public:
    // Runs the command handler of this object's map for (id, code); FALSE when it has none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra = NULL, void* pHandlerInfo = NULL);

    DECLARE_MESSAGE_MAP()
};

// What DoDataExchange is handed. The program's dialogs exchange no control
// data, so it carries nothing.
class CDataExchange {};

// ---------------------------------------------------------------- drawing

class CGdiObject : public CObject {
public:
    CGdiObject() : m_hObject(NULL) {}
    virtual ~CGdiObject();
    HGDIOBJ m_hObject;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
};

class CPen : public CGdiObject {
public:
    CPen() {}
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() {}
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CDC : public CObject {
public:
    CDC() : m_hDC(NULL) {}
    virtual ~CDC();
    HDC m_hDC;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* pDC);
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : NULL, xSrc, ySrc, dwRop);
    }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawIcon(POINT p, HICON hIcon) { return ::DrawIcon(m_hDC, p.x, p.y, hIcon); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
};

// The device context of a WM_PAINT handler: BeginPaint on construction,
// EndPaint on destruction.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    virtual ~CPaintDC();
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};

// ---------------------------------------------------------------- menus

class CMenu : public CObject {
public:
    CMenu() : m_hMenu(NULL) {}
    virtual ~CMenu() {}
    HMENU m_hMenu;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = NULL);
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    // A wrapper the framework keeps for the handle until the menu is gone;
    // null for a handle that is not a menu.
    static CMenu* FromHandle(HMENU hMenu);
};

// ---------------------------------------------------------------- windows

class CWnd : public CCmdTarget {
public:
    CWnd();
    virtual ~CWnd();

    HWND m_hWnd;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to a window (dialogs), or a wrapper the framework
    // keeps for any other window (controls) until that window is gone; null
    // for a handle that is not a window.
    static CWnd* FromHandle(HWND hWnd);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL IsChild(const CWnd* pWnd) const;
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL ShowWindow(int nCmdShow);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void ClientToScreen(LPPOINT lpPoint) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    CMenu* GetSystemMenu(BOOL bRevert) const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void SetWindowText(LPCSTR lpszString);
    void GetWindowText(CString& rString) const;
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = NULL, UINT nType = MB_OK);
    virtual BOOL DestroyWindow();

    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Dispatch: the message map first, then the default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window's last message; the object is no longer attached.
    virtual void PostNcDestroy();

    // The window procedure the framework's own replaced when it attached
    // the object (the dialog class's); the default handling calls it.
    WNDPROC m_pfnSuper = NULL;

protected:
    // The default handling of the message being handled.
    LRESULT Default();

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()
};

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    virtual ~CDialog();

    // Creates the window from the template, runs it until EndDialog, destroys
    // it; the value given to EndDialog, or -1 when the window cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Keyboard and mouse input of the dialog goes through the dialog's
    // keyboard handling (and so through the application's message filter).
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    LPCSTR m_lpszTemplateName;
    CWnd* m_pParentWnd;

    // The framework's loop of a modal run: until EndDialog, WM_QUIT or the
    // window's end. Keys and clicks aimed at the dialog reach the message
    // filter (MSGF_DIALOGBOX) through IsDialogMessage, in the pre-translation.
    int RunModalLoop();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    // State of a modal run.
    INT_PTR m_nModalResult = -1;
    bool m_bContinueModal = false;
    bool m_bLeftInPlace = false;  // OnInitDialog did not move the window
    HWND m_hWndOwner = NULL;
    bool m_bOwnerDisabled = false;

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- application

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR lpszAppName = NULL);
    virtual ~CWinApp();

    CWnd* m_pMainWnd;
    // The application's name: the one given to the constructor, else the
    // executable's base name (set at start-up).
    LPCSTR m_pszAppName;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Called for the messages that pass through the keyboard handling of
    // dialogs, message boxes and menus; TRUE takes the message away.
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);

    BOOL Enable3dControls();
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCSTR lpszResourceName) const;
    afx_msg void OnHelp();

    DECLARE_MESSAGE_MAP()
};

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp;
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
LPCSTR AFXAPI AfxGetAppName();
void AFXAPI AfxEnableControlContainer();
int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

#endif
