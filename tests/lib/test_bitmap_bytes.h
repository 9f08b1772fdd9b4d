// Builds the bytes of small bitmap files for the bitmap tests.
#ifndef ORVIK_TESTS_LIB_TEST_BITMAP_BYTES_H
#define ORVIK_TESTS_LIB_TEST_BITMAP_BYTES_H

#include <stdint.h>

#include <string>
#include <vector>

struct bmp_bytes {
    uint32_t bi_size = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t size_image = 0;
    uint32_t clr_used = 0;
    // Channel masks: inside the header when it has room (bi_size >= 52), else after it.
    std::vector<uint32_t> masks;
    // Colour-table entries as 0xXXRRGGBB words.
    std::vector<uint32_t> colors;
    // Bytes between the colour table and the rows, which bfOffBits steps over.
    std::string gap;
    // bfOffBits; -1 for where the rows are.
    int64_t off_bits = -1;
    // The rows (or the compressed stream) exactly as stored.
    std::string pixels;

    static void put16(std::string& s, uint32_t v) {
        s += (char)(v & 0xFF);
        s += (char)((v >> 8) & 0xFF);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }

    // The info header and what follows it, as set_dib takes them.
    std::string dib() const {
        std::string s;
        put32(s, bi_size);
        put32(s, (uint32_t)width);
        put32(s, (uint32_t)height);
        put16(s, planes);
        put16(s, bits);
        put32(s, compression);
        put32(s, size_image);
        put32(s, 2835);
        put32(s, 2835);
        put32(s, clr_used);
        put32(s, 0);
        size_t mask = 0;
        while (s.size() < bi_size) {
            if (bi_size >= 52 && s.size() >= 40 && mask < masks.size()) {
                put32(s, masks[mask++]);
            } else {
                s += '\0';
            }
        }
        s.resize(bi_size);
        for (; mask < masks.size(); mask++) {
            put32(s, masks[mask]);
        }
        for (uint32_t c : colors) {
            put32(s, c);
        }
        return s + gap + pixels;
    }

    // The whole file.
    std::string file() const {
        std::string d = dib();
        std::string s = "BM";
        put32(s, (uint32_t)(14 + d.size()));
        put32(s, 0);
        put32(s, off_bits >= 0 ? (uint32_t)off_bits : (uint32_t)(14 + d.size() - pixels.size()));
        return s + d;
    }
};

// Bytes from a list of values 0..255.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s += (char)v;
    }
    return s;
}

#endif
