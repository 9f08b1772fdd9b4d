// Drawing: GDI object wrappers, device contexts, the paint context.
#include "framework_internal.h"

#include <string.h>

CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == NULL) {
        return FALSE;
    }
    // The handle this object held is its own: released, not lost.
    if (m_hObject != NULL && m_hObject != hObject) {
        DeleteObject();
    }
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = NULL;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == NULL) {
        return FALSE;
    }
    return ::DeleteObject(Detach());
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return Attach(::CreateSolidBrush(crColor));
}

CDC::~CDC() {
    if (m_hDC != NULL) {
        ::DeleteDC(Detach());
    }
}

BOOL CDC::Attach(HDC hDC) {
    if (hDC == NULL) {
        return FALSE;
    }
    m_hDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = NULL;
    return h;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == NULL) {
        return FALSE;
    }
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC != NULL ? pDC->m_hDC : NULL));
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != NULL ? pWnd->m_hWnd : NULL) {
    memset(&m_ps, 0, sizeof m_ps);
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has released the context: the base must not delete it.
    m_hDC = NULL;
}
