// Surfaces for pixel tests of the drawing layer.
#ifndef ORVIK_TESTS_GDI_TEST_UTIL_H
#define ORVIK_TESTS_GDI_TEST_UTIL_H

#include <windows.h>
#include <orvik_platform.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi_test {

// Words around and between the rows of a surface; a call that writes outside
// the surface changes one of them.
const uint32_t kGuard = 0xDEADBEEFu;

// A caller-owned surface behind a device context, with guard words before,
// after and between its rows (the stride is wider than the row).
class guarded_surface {
public:
    guarded_surface(int width, int height, uint32_t fill, int padding = 3)
        : m_width(width), m_height(height), m_stride(width + padding) {
#ifdef _WIN32
        // A top-down section bitmap in shared memory, its rows back to back
        // (a bitmap's rows cannot have gaps), guard rows before and after it.
        m_stride = width;
        m_size = static_cast<size_t>(m_stride) * static_cast<size_t>(height + 2) + 2 * kLead;
        m_section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       static_cast<DWORD>(m_size * sizeof(uint32_t)), nullptr);
        m_words = static_cast<uint32_t*>(MapViewOfFile(m_section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        std::fill(m_words, m_words + m_size, kGuard);
#else
        m_memory.assign(static_cast<size_t>(m_stride) * static_cast<size_t>(height + 2) + 2 * kLead, kGuard);
        m_words = m_memory.data();
        m_size = m_memory.size();
#endif
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                at(x, y) = fill;
            }
        }
#ifdef _WIN32
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        DWORD offset = static_cast<DWORD>((first() - m_words) * sizeof(uint32_t));
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, m_section, offset);
        if (m_bitmap != nullptr) {
            m_dc = CreateCompatibleDC(nullptr);
            m_old = SelectObject(m_dc, m_bitmap);
        }
#else
        m_dc = orvik_create_surface_dc(first(), width, height, m_stride);
#endif
    }
    ~guarded_surface() {
#ifdef _WIN32
        if (m_dc != nullptr) {
            SelectObject(m_dc, m_old);
            DeleteDC(m_dc);
        }
        DeleteObject(m_bitmap);
        UnmapViewOfFile(m_words);
        CloseHandle(m_section);
#else
        DeleteDC(m_dc);
#endif
    }
    guarded_surface(const guarded_surface&) = delete;
    guarded_surface& operator=(const guarded_surface&) = delete;

    HDC dc() const {
        return m_dc;
    }
    int width() const {
        return m_width;
    }
    int height() const {
        return m_height;
    }
    uint32_t& at(int x, int y) {
        return first()[static_cast<size_t>(y) * m_stride + x];
    }
    uint32_t at(int x, int y) const {
#ifdef _WIN32
        GdiFlush();  // drawing on a section bitmap may be batched
#endif
        return m_words[kLead + static_cast<size_t>(m_stride) + static_cast<size_t>(y) * m_stride + x];
    }

    // Every word outside the surface still holds the guard.
    bool guards_intact() const {
#ifdef _WIN32
        GdiFlush();  // drawing on a section bitmap may be batched
#endif
        for (size_t i = 0; i < m_size; ++i) {
            if (!inside(i) && m_words[i] != kGuard) {
                return false;
            }
        }
        return true;
    }

    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                out.push_back(at(x, y));
            }
        }
        return out;
    }

private:
    static const size_t kLead = 8;
    uint32_t* first() {
        return m_words + kLead + m_stride;
    }
    bool inside(size_t i) const {
        size_t start = kLead + static_cast<size_t>(m_stride);
        if (i < start) {
            return false;
        }
        size_t offset = i - start;
        size_t row = offset / m_stride;
        size_t column = offset % m_stride;
        return row < static_cast<size_t>(m_height) && column < static_cast<size_t>(m_width);
    }

    int m_width;
    int m_height;
    int m_stride;
    uint32_t* m_words = nullptr;
    size_t m_size = 0;
#ifdef _WIN32
    HANDLE m_section = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
#else
    std::vector<uint32_t> m_memory;
#endif
    HDC m_dc = nullptr;
};

// A memory context holding a screen-compatible bitmap, as the program's canvases do.
class memory_canvas {
public:
    memory_canvas(int width, int height) {
        HDC screen = GetDC(NULL);
        m_dc = CreateCompatibleDC(NULL);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(NULL, screen);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~memory_canvas() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    memory_canvas(const memory_canvas&) = delete;
    memory_canvas& operator=(const memory_canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Selects a pen and a brush for the lifetime of the object.
class selected_tools {
public:
    selected_tools(HDC dc, HPEN pen, HBRUSH brush) : m_dc(dc) {
        m_old_pen = SelectObject(dc, pen);
        m_old_brush = SelectObject(dc, brush);
    }
    ~selected_tools() {
        SelectObject(m_dc, m_old_pen);
        SelectObject(m_dc, m_old_brush);
    }
    selected_tools(const selected_tools&) = delete;
    selected_tools& operator=(const selected_tools&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old_pen;
    HGDIOBJ m_old_brush;
};

inline std::string hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace gdi_test

#endif
