/*
 * Builds a bitmap in memory as a string: a 54-byte header written field by field, low byte first,
 * then the pixel rows from the bottom of the picture up.
 */
#include "bmp_file.h"

namespace {

void put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::string bmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    // Rounds each row up to a multiple of four bytes: width 2 gives (6 + 3) / 4 * 4 = 8, so two
    // zero bytes follow the six colour bytes.
    uint32_t row_bytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    uint32_t image = row_bytes * uint32_t(height);
    std::string out = "BM";
    put32(out, 54 + image);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, image);
    put32(out, 3780);
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
    for (int row = 0; row < height; ++row) {
        int y = height - 1 - row;
        std::string line(row_bytes, '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            line[3 * x] = char(c & 0xFF);
            line[3 * x + 1] = char((c >> 8) & 0xFF);
            line[3 * x + 2] = char((c >> 16) & 0xFF);
        }
        out += line;
    }
    return out;
}
