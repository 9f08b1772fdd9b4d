// The software raster: block copies, device-independent bitmaps, ellipses, icons
// and single pixels. Every call clips to its source, to its destination and to
// the destination's clip rectangle before it touches a pixel.
#include "gdi_internal.h"

#include <orvik_platform.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

using namespace orvik_gdi;

namespace {

inline uint32_t load_word(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Moves `rows` rows of `count` words. Overlapping blocks (a copy within one
// surface) go through memmove, in the row order that reads each row before it
// is overwritten.
void copy_block(const surface& to, int64_t tx, int64_t ty, const surface& from, int64_t fx, int64_t fy,
                int64_t count, int64_t rows) {
    const uint32_t* src_first = from.row(static_cast<int>(fy)) + fx;
    const uint32_t* src_end = from.row(static_cast<int>(fy + rows - 1)) + fx + count;
    uint32_t* dst_first = to.row(static_cast<int>(ty)) + tx;
    uint32_t* dst_end = to.row(static_cast<int>(ty + rows - 1)) + tx + count;
    size_t bytes = static_cast<size_t>(count) * sizeof(uint32_t);
    // Colour into monochrome goes pixel by pixel, as the platform copies: the
    // source context's background colour (always white here) becomes white and
    // every other colour black. Monochrome pixels move as they are.
    if (to.mono && !from.mono) {
        for (int64_t r = 0; r < rows; ++r) {
            const uint32_t* s = from.row(static_cast<int>(fy + r)) + fx;
            uint32_t* d = to.row(static_cast<int>(ty + r)) + tx;
            for (int64_t i = 0; i < count; ++i) {
                d[i] = (s[i] & 0x00FFFFFFu) == 0x00FFFFFFu ? 0x00FFFFFFu : 0u;
            }
        }
        return;
    }
    bool overlap =
        std::less<const uint32_t*>()(src_first, dst_end) && std::less<const uint32_t*>()(dst_first, src_end);
    if (!overlap) {
        for (int64_t r = 0; r < rows; ++r) {
            std::memcpy(to.row(static_cast<int>(ty + r)) + tx, from.row(static_cast<int>(fy + r)) + fx,
                        bytes);
        }
    } else if (std::less<const uint32_t*>()(src_first, dst_first)) {
        for (int64_t r = rows - 1; r >= 0; --r) {
            std::memmove(to.row(static_cast<int>(ty + r)) + tx, from.row(static_cast<int>(fy + r)) + fx,
                         bytes);
        }
    } else {
        for (int64_t r = 0; r < rows; ++r) {
            std::memmove(to.row(static_cast<int>(ty + r)) + tx, from.row(static_cast<int>(fy + r)) + fx,
                         bytes);
        }
    }
}

inline void fill_run(uint32_t* row, int64_t from, int64_t to_inclusive, uint32_t pixel) {
    if (from <= to_inclusive) {
        std::fill(row + from, row + to_inclusive + 1, pixel);
    }
}

// One row of an ellipse: columns left..right inclusive; empty when left > right.
struct span {
    int64_t left = 1;
    int64_t right = 0;
};

// Largest r with r * r <= q.
uint64_t isqrt(uint64_t q) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(q)));
    while (r > 0 && r * r > q) {
        --r;
    }
    while ((r + 1) * (r + 1) <= q) {
        ++r;
    }
    return r;
}

// Pixels of the box [l, l + w) x [t, t + h) whose centres lie in the inscribed
// ellipse. In doubled coordinates about the box's centre a pixel (i, j) sits at
// X = 2i + 1 - w, Y = 2j + 1 - h, and is inside when X^2 h^2 + Y^2 w^2 <= w^2 h^2.
span ellipse_row(int64_t l, int64_t t, int64_t w, int64_t h, int64_t y) {
    span s;
    int64_t j = y - t;
    if (w <= 0 || h <= 0 || j < 0 || j >= h) {
        return s;
    }
    int64_t d = 2 * j + 1 - h;
    uint64_t q;  // the largest X^2 allowed on this row
    if (w <= (1 << 15) && h <= (1 << 15)) {
        uint64_t ww = static_cast<uint64_t>(w * w);
        uint64_t hh = static_cast<uint64_t>(h * h);
        q = ww * (hh - static_cast<uint64_t>(d * d)) / hh;
    } else {
        unsigned __int128 ww = static_cast<unsigned __int128>(w) * static_cast<unsigned __int128>(w);
        unsigned __int128 hh = static_cast<unsigned __int128>(h) * static_cast<unsigned __int128>(h);
        unsigned __int128 dd = static_cast<unsigned __int128>(d * d);
        q = static_cast<uint64_t>(ww * (hh - dd) / hh);
    }
    int64_t x = static_cast<int64_t>(isqrt(q));
    // X has the parity of w + 1.
    if (((x + w + 1) & 1) != 0) {
        --x;
    }
    if (x < 0) {
        return s;
    }
    s.left = l + (w - 1 - x) / 2;
    s.right = l + (w - 1 + x) / 2;
    return s;
}

// Row spans of an ellipse for rows first - 1 .. last + 1, so that each row's
// neighbours are at hand.
class ellipse_rows {
public:
    ellipse_rows(int64_t l, int64_t t, int64_t w, int64_t h, int64_t first, int64_t last)
        : m_first(first - 1), m_count(last - first + 3) {
        span* rows = m_small;
        if (m_count > kSmall) {
            m_large.reset(new (std::nothrow) span[static_cast<size_t>(m_count)]);
            rows = m_large.get();
        }
        if (rows == nullptr) {
            return;
        }
        for (int64_t i = 0; i < m_count; ++i) {
            rows[i] = ellipse_row(l, t, w, h, m_first + i);
        }
        m_rows = rows;
    }
    ellipse_rows(const ellipse_rows&) = delete;
    ellipse_rows& operator=(const ellipse_rows&) = delete;

    bool ok() const { return m_rows != nullptr; }
    const span& at(int64_t y) const { return m_rows[y - m_first]; }

    // The pixels of row y whose four neighbours all lie in the ellipse.
    span interior(int64_t y) const {
        const span& above = at(y - 1);
        const span& here = at(y);
        const span& below = at(y + 1);
        span s;
        s.left = std::max(std::max(here.left + 1, above.left), below.left);
        s.right = std::min(std::min(here.right - 1, above.right), below.right);
        if (above.left > above.right || below.left > below.right) {
            s = span();
        }
        return s;
    }

private:
    static const int64_t kSmall = 260;
    int64_t m_first;
    int64_t m_count;
    span m_small[kSmall];
    std::unique_ptr<span[]> m_large;
    const span* m_rows = nullptr;
};

// Ellipses beyond this extent are refused rather than computed in wider arithmetic.
const int64_t kMaxEllipseExtent = int64_t(1) << 27;

// One destination pixel's share of the source along one axis: the source
// indices lo..hi (inclusive, from the source rectangle's start) that fall on
// destination index o when `source` indices shrink onto `dest` ones; where
// they do not shrink, the one index under the destination pixel's centre.
void source_share(int64_t o, int64_t source, int64_t dest, int64_t* lo, int64_t* hi) {
    if (source > dest) {
        *lo = o * source / dest;
        *hi = (o + 1) * source / dest - 1;
    } else {
        *lo = *hi = (2 * o + 1) * source / (2 * dest);
    }
}

// StretchDIBits when the picture shrinks along at least one axis. The
// platform's default stretching mode (BLACKONWHITE) joins all the source
// pixels that fall on one destination pixel with AND; along an axis that does
// not shrink, each destination pixel takes the source pixel under its centre.
// Pixels outside the picture take no part; a destination pixel with none keeps
// its own.
void stretch_joined(const surface& to, const area& target, int64_t x, int64_t y, int64_t width,
                    int64_t height, int64_t source_x, int64_t source_y, int64_t source_width,
                    int64_t source_height, const unsigned char* base, int64_t dib_width, int64_t dib_height,
                    bool top_down) {
    const size_t row_bytes = static_cast<size_t>(dib_width) * 4;
    // Source columns (of the picture) for destination column tx, clipped to the picture.
    auto columns_of = [&](int64_t tx, int64_t* first, int64_t* last) {
        int64_t o = tx - x;
        int64_t lo, hi;
        source_share(o, source_width, width, &lo, &hi);
        *first = std::max<int64_t>(source_x + lo, 0);
        *last = std::min<int64_t>(source_x + hi, dib_width - 1);
    };
    for (int64_t ty = target.top; ty < target.bottom; ++ty) {
        // Rows of the source rectangle counted from its top; a bottom-up
        // picture has its origin at the bottom-left.
        int64_t o = ty - y;
        int64_t j0, j1;
        source_share(o, source_height, height, &j0, &j1);
        // The part of j0..j1 whose stored rows lie in the picture.
        if (top_down) {
            j0 = std::max<int64_t>(j0, -source_y);
            j1 = std::min<int64_t>(j1, dib_height - 1 - source_y);
        } else {
            j0 = std::max<int64_t>(j0, source_y + source_height - dib_height);
            j1 = std::min<int64_t>(j1, source_y + source_height - 1);
        }
        if (j0 > j1) {
            continue;
        }
        uint32_t* dst = to.row(static_cast<int>(ty));
        for (int64_t tx = target.left; tx < target.right; ++tx) {
            int64_t c0, c1;
            columns_of(tx, &c0, &c1);
            if (c0 > c1) {
                continue;
            }
            uint32_t p = 0xFFFFFFFFu;
            for (int64_t j = j0; j <= j1; ++j) {
                int64_t stored = top_down ? source_y + j : source_y + source_height - 1 - j;
                const unsigned char* row = base + static_cast<size_t>(stored) * row_bytes;
                for (int64_t c = c0; c <= c1; ++c) {
                    p &= load_word(row + static_cast<size_t>(c) * 4);
                }
            }
            p &= 0x00FFFFFFu;
            dst[tx] = to.mono ? mono_pixel(p) : p;
        }
    }
}

}  // namespace

extern "C" {

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                   DWORD rop) {
    if (rop != SRCCOPY) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dest);
    dc_object* s = find_dc(source);
    if (d == nullptr || s == nullptr) {
        return FALSE;
    }
    if (width <= 0 || height <= 0) {
        return TRUE;
    }
    surface to = dc_surface(d);
    surface from = dc_surface(s);
    area target;
    target.left = x;
    target.top = y;
    target.right = int64_t(x) + width;
    target.bottom = int64_t(y) + height;
    target = intersect(target, dc_drawable(d, to));
    // Where the source has no pixels the destination keeps its own.
    area available;
    available.left = int64_t(x) - source_x;
    available.top = int64_t(y) - source_y;
    available.right = available.left + from.width;
    available.bottom = available.top + from.height;
    target = intersect(target, available);
    if (target.empty() || !to.writable) {
        return TRUE;
    }
    copy_block(to, target.left, target.top, from, target.left - available.left, target.top - available.top,
               target.right - target.left, target.bottom - target.top);
    return TRUE;
}

int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x, int source_y,
                         int source_width, int source_height, const void* bits, const BITMAPINFO* info,
                         UINT usage, DWORD rop) {
    if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY) {
        return 0;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN) {
        return 0;
    }
    // Mirroring through negative extents is not supported.
    if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    if (d == nullptr) {
        return 0;
    }
    const int64_t dib_width = header.biWidth;
    const int64_t dib_height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    const bool top_down = header.biHeight < 0;
    const size_t row_bytes = static_cast<size_t>(dib_width) * 4;

    surface to = dc_surface(d);
    area target;
    target.left = x;
    target.top = y;
    target.right = int64_t(x) + width;
    target.bottom = int64_t(y) + height;
    target = intersect(target, dc_drawable(d, to));
    if (target.empty() || !to.writable) {
        return source_height;
    }

    if (source_width > width || source_height > height) {
        stretch_joined(to, target, x, y, width, height, source_x, source_y, source_width, source_height,
                       static_cast<const unsigned char*>(bits), dib_width, dib_height, top_down);
        return source_height;
    }

    // Enlarging or at its own size, by nearest pixel: destination column c
    // samples the source column under its centre. The map is monotonic, so the columns that fall inside the
    // image form one run, first..last. At the picture's own width it is a plain offset.
    const int64_t columns = target.right - target.left;
    const bool same_width = source_width == width;
    std::unique_ptr<int32_t[]> column_map;
    int64_t first = columns;
    int64_t last = -1;
    if (same_width) {
        // Source column of destination column c: shift + c.
        int64_t shift = target.left - x + source_x;
        first = std::max<int64_t>(0, -shift);
        last = std::min<int64_t>(columns, dib_width - shift) - 1;
    } else {
        column_map.reset(new (std::nothrow) int32_t[static_cast<size_t>(columns)]);
        if (!column_map) {
            return 0;
        }
        for (int64_t c = 0; c < columns; ++c) {
            int64_t offset = target.left + c - x;
            int64_t sc = source_x + (2 * offset + 1) * source_width / (2 * int64_t(width));
            if (sc >= 0 && sc < dib_width) {
                column_map[static_cast<size_t>(c)] = static_cast<int32_t>(sc);
                first = std::min(first, c);
                last = c;
            }
        }
    }
    if (first > last) {
        return source_height;
    }
    const unsigned char* base = static_cast<const unsigned char*>(bits);

    for (int64_t ty = target.top; ty < target.bottom; ++ty) {
        // Rows of the source rectangle from its top. A bottom-up image has its
        // origin at the bottom-left, so the rectangle's top is row sy + sh - 1.
        int64_t j = (2 * (ty - y) + 1) * source_height / (2 * int64_t(height));
        int64_t stored = top_down ? source_y + j : source_y + source_height - 1 - j;
        if (stored < 0 || stored >= dib_height) {
            continue;
        }
        const unsigned char* src = base + static_cast<size_t>(stored) * row_bytes;
        uint32_t* dst = to.row(static_cast<int>(ty)) + target.left;
        if (same_width) {
            const unsigned char* run = src + static_cast<size_t>(target.left - x + source_x + first) * 4;
            if (to.mono) {
                for (int64_t c = first; c <= last; ++c, run += 4) {
                    dst[c] = mono_pixel(load_word(run));
                }
            } else {
                for (int64_t c = first; c <= last; ++c, run += 4) {
                    dst[c] = load_word(run) & 0x00FFFFFFu;
                }
            }
        } else {
            for (int64_t c = first; c <= last; ++c) {
                uint32_t p = load_word(src + static_cast<size_t>(column_map[static_cast<size_t>(c)]) * 4);
                dst[c] = to.mono ? mono_pixel(p) : (p & 0x00FFFFFFu);
            }
        }
    }
    return source_height;
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    if (d == nullptr) {
        return FALSE;
    }
    pen_object* pen = dc_pen(d);
    brush_object* brush = dc_brush(d);
    if (pen == nullptr || brush == nullptr) {
        return FALSE;
    }
    int64_t l = std::min(left, right);
    int64_t t = std::min(top, bottom);
    int64_t w = int64_t(std::max(left, right)) - l;
    int64_t h = int64_t(std::max(top, bottom)) - t;
    bool has_outline = pen->style != PS_NULL;
    // A wide solid pen is centred on the box's outline, as on the platform (only
    // an inside-frame pen keeps within the box): the figure grows by half the
    // width on each side.
    if (has_outline && pen->width > 1 && w > 0 && h > 0) {
        int64_t before = (int64_t(pen->width) - 1) / 2;
        int64_t after = int64_t(pen->width) / 2;
        l -= before;
        t -= before;
        w += before + after;
        h += before + after;
    }
    if (w > kMaxEllipseExtent || h > kMaxEllipseExtent) {
        return FALSE;
    }
    surface to = dc_surface(d);
    area box;
    box.left = l;
    box.top = t;
    box.right = l + w;
    box.bottom = t + h;
    area visible = intersect(box, dc_drawable(d, to));
    if (visible.empty() || !to.writable) {
        return TRUE;
    }
    uint32_t outline = to.mono ? mono_pixel(pen->pixel) : pen->pixel;
    uint32_t fill = to.mono ? mono_pixel(brush->pixel) : brush->pixel;
    // The fill is the interior of the ellipse inscribed in the figure shrunk by
    // the pen's extra width.
    int64_t inset = has_outline ? std::min<int64_t>(pen->width - 1, std::max(w, h)) : 0;

    ellipse_rows outer(l, t, w, h, visible.top, visible.bottom - 1);
    std::unique_ptr<ellipse_rows> shrunk;
    if (inset > 0) {
        shrunk.reset(new (std::nothrow) ellipse_rows(l + inset, t + inset, w - 2 * inset, h - 2 * inset,
                                                     visible.top, visible.bottom - 1));
        if (!shrunk) {
            return FALSE;
        }
    }
    const ellipse_rows& inner = shrunk ? *shrunk : outer;
    if (!outer.ok() || !inner.ok()) {
        return FALSE;
    }
    for (int64_t y = visible.top; y < visible.bottom; ++y) {
        const span& o = outer.at(y);
        if (o.left > o.right) {
            continue;
        }
        uint32_t* row = to.row(static_cast<int>(y));
        int64_t lo = std::max(o.left, visible.left);
        int64_t hi = std::min(o.right, visible.right - 1);
        if (!has_outline) {
            fill_run(row, lo, hi, fill);
            continue;
        }
        span f = inner.interior(y);
        if (f.left > f.right) {
            fill_run(row, lo, hi, outline);
            continue;
        }
        fill_run(row, lo, std::min(hi, f.left - 1), outline);
        fill_run(row, std::max(lo, f.left), std::min(hi, f.right), fill);
        fill_run(row, std::max(lo, f.right + 1), hi, outline);
    }
    return TRUE;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    surface s = dc_surface(d);
    area a = dc_drawable(d, s);
    if (x < a.left || x >= a.right || y < a.top || y >= a.bottom) {
        return CLR_INVALID;
    }
    return pixel_to_colorref(s.row(y)[x] & 0x00FFFFFFu);
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    surface s = dc_surface(d);
    area a = dc_drawable(d, s);
    if (!s.writable || x < a.left || x >= a.right || y < a.top || y >= a.bottom) {
        return CLR_INVALID;
    }
    uint32_t p = colorref_to_pixel(color);
    if (s.mono) {
        p = mono_pixel(p);
    }
    s.row(y)[x] = p;
    return pixel_to_colorref(p);
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    icon_object* image = find_as<icon_object>(icon, object_kind::icon);
    if (d == nullptr || image == nullptr) {
        return FALSE;
    }
    surface to = dc_surface(d);
    area target;
    target.left = x;
    target.top = y;
    target.right = int64_t(x) + image->width;
    target.bottom = int64_t(y) + image->height;
    target = intersect(target, dc_drawable(d, to));
    if (target.empty() || !to.writable) {
        return TRUE;
    }
    for (int64_t ty = target.top; ty < target.bottom; ++ty) {
        const uint32_t* src = image->argb.get() + (ty - y) * image->width + (target.left - x);
        uint32_t* dst = to.row(static_cast<int>(ty)) + target.left;
        for (int64_t c = 0; c < target.right - target.left; ++c) {
            uint32_t p = src[c];
            if ((p >> 24) >= 0x80u) {
                p &= 0x00FFFFFFu;
                dst[c] = to.mono ? mono_pixel(p) : p;
            }
        }
    }
    return TRUE;
}

// The rectangle's inside with the brush: its right and bottom edges stay
// out, as on the platform.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    brush_object* b = find_as<brush_object>(brush, object_kind::brush);
    if (d == nullptr || b == nullptr || rect == nullptr) {
        return 0;
    }
    surface to = dc_surface(d);
    area box;
    box.left = rect->left;
    box.top = rect->top;
    box.right = rect->right;
    box.bottom = rect->bottom;
    area visible = intersect(box, dc_drawable(d, to));
    if (visible.empty() || !to.writable) {
        return 1;
    }
    uint32_t fill = to.mono ? mono_pixel(b->pixel) : b->pixel;
    for (int64_t y = visible.top; y < visible.bottom; ++y) {
        fill_run(to.row(static_cast<int>(y)), visible.left, visible.right - 1, fill);
    }
    return 1;
}

}  // extern "C"
