/*
 * Produces a square picture of a requested size from a set of candidates. scale_icon passes over
 * the candidates once, returns an exact match at once and otherwise hands the largest usable one
 * to blocks or by_area, depending on whether the size divides evenly. Both helpers index the
 * source by its size field without checks and rely on scale_icon having skipped pictures whose
 * pixel count disagrees with it.
 */
#include "icon_scale.h"

#include <algorithm>
#include <cmath>

namespace {

icon_picture blocks(const icon_picture& from, int size) {
    // The size must be an exact multiple: 16 to 48 gives 3, so columns 0 to 2 read source column
    // 0. With 16 to 40 the factor would be 2 and column 39 would read column 19, outside the row.
    int factor = size / from.size;
    icon_picture out;
    out.size = size;
    out.pixels.resize(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            out.pixels[static_cast<size_t>(y) * size + x] =
                from.pixels[static_cast<size_t>(y / factor) * from.size + x / factor];
        }
    }
    return out;
}

int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

uint32_t to_byte(double value) {
    return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

icon_picture by_area(const icon_picture& from, int size) {
    icon_picture out;
    out.size = size;
    out.pixels.resize(static_cast<size_t>(size) * static_cast<size_t>(size));
    // One target pixel covers step source pixels each way. From 48 to 32 it is 1.5, so target
    // column 1 spans 1.5 to 3.0: half of source column 1 and all of column 2.
    const double step = static_cast<double>(from.size) / size;
    for (int y = 0; y < size; ++y) {
        const double top = y * step;
        const double bottom = (y + 1) * step;
        for (int x = 0; x < size; ++x) {
            const double left = x * step;
            const double right = (x + 1) * step;
            double a = 0, r = 0, g = 0, b = 0;
            // The test against from.size stops a rounded-up bottom edge from reaching a row past
            // the last.
            for (int sy = static_cast<int>(top); sy < from.size && sy < bottom; ++sy) {
                const double h = std::min(bottom, sy + 1.0) - std::max(top, static_cast<double>(sy));
                for (int sx = static_cast<int>(left); sx < from.size && sx < right; ++sx) {
                    const double w = std::min(right, sx + 1.0) - std::max(left, static_cast<double>(sx));
                    const uint32_t p = from.pixels[static_cast<size_t>(sy) * from.size + sx];
                    const double weight = w * h * channel(p, 24);
                    a += weight;
                    r += weight * channel(p, 16);
                    g += weight * channel(p, 8);
                    b += weight * channel(p, 0);
                }
            }
            // Alpha is averaged over the covered area, colours over the summed alpha. Half opaque
            // red and half transparent gives alpha 128 and red 255, not a darkened red. With no
            // alpha at all the division is skipped and the pixel stays 0.
            const double area = step * step;
            uint32_t pixel = 0;
            if (a > 0) {
                pixel = to_byte(a / area) << 24 | to_byte(r / a) << 16 | to_byte(g / a) << 8 | to_byte(b / a);
            }
            out.pixels[static_cast<size_t>(y) * size + x] = pixel;
        }
    }
    return out;
}

}  // namespace

icon_picture scale_icon(const std::vector<icon_picture>& pictures, int size) {
    if (size <= 0) {
        return {};
    }
    const icon_picture* largest = nullptr;
    for (const icon_picture& p : pictures) {
        if (p.size <= 0 || p.pixels.size() != static_cast<size_t>(p.size) * static_cast<size_t>(p.size)) {
            continue;
        }
        if (p.size == size) {
            return p;
        }
        if (largest == nullptr || p.size > largest->size) {
            largest = &p;
        }
    }
    if (largest == nullptr) {
        return {};
    }
    // An equal size has already returned, so a remainder of 0 means a factor of at least 2.
    if (size % largest->size == 0) {
        return blocks(*largest, size);
    }
    return by_area(*largest, size);
}
