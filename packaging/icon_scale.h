// Scaling of the program's icon pictures for the desktop's icon sizes.
#ifndef ORVIK_PACKAGING_ICON_SCALE_H
#define ORVIK_PACKAGING_ICON_SCALE_H

#include <cstdint>
#include <vector>

// A square picture of 0xAARRGGBB words, rows top-down.
struct icon_picture {
    int size = 0;
    std::vector<uint32_t> pixels;
};

// The picture at `size` pixels from those the icon has: a picture of that size
// as it is; else, when `size` is a whole multiple of the largest one, that one
// with each pixel made a square block, so its hard edges stay hard; else the
// largest one averaged by area (colours weighted by their alpha, so that a
// transparent neighbour darkens no edge). An empty picture when there is none
// or `size` is not positive.
icon_picture scale_icon(const std::vector<icon_picture>& pictures, int size);

#endif
