// Draws the program's icon, the robot (a green disc with a blue rim) on a red
// road, and writes it as an icon file with the sizes the system asks for: 16,
// 24, 32 and 48 pixels as 32-bit images with alpha, and 256 pixels as a PNG
// picture, as the system keeps that size. Every size is drawn from the same
// figure, not scaled from another. Run by hand when the drawing changes; the
// file is kept with the sources.
//
//     orvik_make_icon app/res/orvik.ico
#include <cstdint>
#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

const uint32_t kClear = 0x00000000;
const uint32_t kRoad = 0xFFFF0000;
const uint32_t kRim = 0xFF0000FF;
const uint32_t kBody = 0xFF00C000;

// 0xAARRGGBB, rows top-down. Distances are in half pixels, measured from
// pixel centres. A pixel belongs to a circle when its centre lies strictly
// inside: on the row through the centre, the one pixel whose centre lies on
// the circle would stick out of the rounded edge.
std::vector<uint32_t> draw_icon(int n) {
    std::vector<uint32_t> icon(size_t(n) * n);
    const int road_top = n * 19 / 32;
    const int road_bottom = n * 27 / 32;
    const int cx = n;                 // centre column, doubled
    const int cy = n * 27 / 32;       // centre row, doubled
    const int outer = n * 23 / 32;    // rim radius, doubled
    const int inner = outer - n / 8;  // a rim of a sixteenth of the size
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int dx = 2 * x + 1 - cx;
            int dy = 2 * y + 1 - cy;
            int d2 = dx * dx + dy * dy;
            uint32_t c = (y >= road_top && y <= road_bottom) ? kRoad : kClear;
            if (d2 < inner * inner) {
                c = kBody;
            } else if (d2 < outer * outer) {
                c = kRim;
            }
            icon[size_t(y) * n + x] = c;
        }
    }
    return icon;
}

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image as the icon format keeps it: an information header whose height
// counts the colour rows and the mask rows, the colour rows bottom-up in
// B, G, R, A order, then the mask (a set bit where the picture is clear),
// each of its rows padded to 32 bits.
std::vector<uint8_t> icon_image(int n, const std::vector<uint32_t>& pixels) {
    const int mask_stride = (n + 31) / 32 * 4;
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, uint32_t(n));
    put32(out, uint32_t(2 * n));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, uint32_t(n * n * 4 + mask_stride * n));
    for (int i = 0; i < 4; ++i) {
        put32(out, 0);
    }
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            put32(out, pixels[size_t(y) * n + x]);
        }
    }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(mask_stride), 0);
        for (int x = 0; x < n; ++x) {
            if ((pixels[size_t(y) * n + x] >> 24) == 0) {
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void append_bytes(void* context, void* data, int size) {
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The large size as a PNG picture in R, G, B, A order.
std::vector<uint8_t> png_image(int n, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (uint32_t p : pixels) {
        rgba.push_back(uint8_t(p >> 16));
        rgba.push_back(uint8_t(p >> 8));
        rgba.push_back(uint8_t(p));
        rgba.push_back(uint8_t(p >> 24));
    }
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(append_bytes, &out, n, n, 4, rgba.data(), n * 4)) {
        out.clear();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICON_FILE\n", argv[0]);
        return 2;
    }
    const int sizes[] = {16, 24, 32, 48, 256};
    const int count = int(sizeof sizes / sizeof sizes[0]);
    std::vector<std::vector<uint8_t>> images;
    for (int n : sizes) {
        images.push_back(n >= 256 ? png_image(n, draw_icon(n)) : icon_image(n, draw_icon(n)));
        if (images.back().empty()) {
            std::fprintf(stderr, "%s: cannot encode the %d pixel picture\n", argv[0], n);
            return 1;
        }
    }
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1);  // an icon, not a cursor
    put16(file, unsigned(count));
    uint32_t offset = uint32_t(6 + 16 * count);
    for (int i = 0; i < count; ++i) {
        file.push_back(uint8_t(sizes[i]));  // 256 is written as 0
        file.push_back(uint8_t(sizes[i]));
        file.push_back(0);  // no palette
        file.push_back(0);
        put16(file, 1);   // planes
        put16(file, 32);  // bits per pixel
        put32(file, uint32_t(images[size_t(i)].size()));
        put32(file, offset);
        offset += uint32_t(images[size_t(i)].size());
    }
    for (const std::vector<uint8_t>& image : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    written = std::fclose(f) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
