// Private to the drawing layer: the object registry and the surface views that
// the raster works on. Every function here expects the registry lock held.
#ifndef ORVIK_PLATFORM_GDI_INTERNAL_H
#define ORVIK_PLATFORM_GDI_INTERNAL_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvik_gdi {

enum class object_kind { dc, bitmap, pen, brush, icon };
enum class dc_kind { memory, screen, surface };

struct object {
    explicit object(object_kind k) : kind(k) {}
    virtual ~object() = default;
    object_kind kind;
    bool stock = false;
    // Device contexts holding this object; a selected object cannot be deleted.
    int selected = 0;
};

// Pixels are stored top-down, `width` words per row.
struct bitmap_object : object {
    bitmap_object() : object(object_kind::bitmap) {}
    int width = 0;
    int height = 0;
    bool mono = false;
    std::unique_ptr<uint32_t[]> pixels;
};

struct pen_object : object {
    pen_object() : object(object_kind::pen) {}
    int style = PS_SOLID;
    int width = 1;
    uint32_t pixel = 0;  // the colour as a surface word
};

struct brush_object : object {
    brush_object() : object(object_kind::brush) {}
    uint32_t pixel = 0;
};

struct icon_object : object {
    icon_object() : object(object_kind::icon) {}
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> argb;
};

struct dc_object : object {
    dc_object() : object(object_kind::dc) {}
    dc_kind type = dc_kind::memory;
    // Selected objects, by handle: they are looked up again at each use.
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    // A surface owned by someone else (dc_kind::surface).
    uint32_t* ext_pixels = nullptr;
    int ext_width = 0;
    int ext_height = 0;
    ptrdiff_t ext_stride = 0;
    bool clipped = false;
    RECT clip = {0, 0, 0, 0};
};

// What a context draws on. Bounds are [0, width) x [0, height).
struct surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    bool mono = false;
    bool writable = false;
    uint32_t* row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
};

// Half-open rectangle in 64-bit coordinates, so that origin plus extent never overflows.
struct area {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

inline area intersect(const area& a, const area& b) {
    area r;
    r.left = a.left > b.left ? a.left : b.left;
    r.top = a.top > b.top ? a.top : b.top;
    r.right = a.right < b.right ? a.right : b.right;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    return r;
}

std::mutex& registry_mutex();
object* find_object(const void* handle);
template <class T>
T* find_as(const void* handle, object_kind kind) {
    object* o = find_object(handle);
    return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline dc_object* find_dc(HDC dc) {
    return find_as<dc_object>(dc, object_kind::dc);
}

// The surface of a context (empty for the screen's context).
surface dc_surface(const dc_object* dc);
// The part of the surface a context may draw on: its bounds and its clip rectangle.
area dc_drawable(const dc_object* dc, const surface& s);
pen_object* dc_pen(const dc_object* dc);
brush_object* dc_brush(const dc_object* dc);

// 0x00BBGGRR to 0x00RRGGBB.
inline uint32_t colorref_to_pixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF pixel_to_colorref(uint32_t p) {
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}
// A monochrome surface holds black or white: the nearer of the two.
inline uint32_t mono_pixel(uint32_t p) {
    uint32_t sum = ((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu);
    return sum >= 383u ? 0x00FFFFFFu : 0u;
}

}  // namespace orvik_gdi

#endif
