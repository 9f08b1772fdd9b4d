// qo_memory_dc: an off-screen surface in the screen's pixel format.
#include "bitmap.h"

qo_memory_dc::qo_memory_dc() : m_width(0), m_height(0), m_hdc(0), m_bitmap(0), m_old_bitmap(0) {}

qo_memory_dc::~qo_memory_dc() {
    release();
}

HDC qo_memory_dc::create(int width, int height) {
    release();
    m_hdc = CreateCompatibleDC(NULL);
    // Compatible with the screen, not with the new memory context, which
    // would give a one-bit bitmap.
    HDC screen = GetDC(NULL);
    m_bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(NULL, screen);
    m_old_bitmap = SelectObject(m_hdc, m_bitmap);
    m_width = width;
    m_height = height;
    return m_hdc;
}

void qo_memory_dc::release() {
    if (m_hdc != 0) {
        SelectObject(m_hdc, m_old_bitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_hdc);
    } else if (m_bitmap != 0) {
        // The context could not be made but the bitmap was: do not leak it.
        DeleteObject(m_bitmap);
    }
    m_hdc = 0;
    m_bitmap = 0;
    m_old_bitmap = 0;
    m_width = 0;
    m_height = 0;
}
