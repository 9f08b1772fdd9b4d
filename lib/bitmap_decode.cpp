// Device-independent bitmaps into 32-bit words: the description of the
// headers, its check against the data, and the decoders. The hot loops write
// each output word once and look nothing up per pixel that could be looked up
// once per picture.
#include "bitmap_decode.h"

#include <string.h>
#include <wchar.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Wider vectors than the build targets, for the processors that have them.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ORVIK_WIDE 1
#include <immintrin.h>
#endif

#if defined(__GNUC__) || defined(_MSC_VER)
#define ORVIK_RESTRICT __restrict
#else
#define ORVIK_RESTRICT
#endif

namespace qo_dib {

namespace {

int g_widest = 2;

// The info header lies 14 bytes into the file, so nothing in it is aligned:
// multi-byte values are read byte by byte (or through memcpy in the loops).
DWORD load_u32(const unsigned char* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

WORD load_u16(const unsigned char* p) {
    return (WORD)(p[0] | (p[1] << 8));
}

// A pixel word of the host's order from four little-endian bytes.
DWORD load_word(const unsigned char* p) {
    DWORD v;
    memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = load_u32(p);
#endif
    return v;
}

WORD load_half(const unsigned char* p) {
    WORD v;
    memcpy(&v, p, 2);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = load_u16(p);
#endif
    return v;
}

DWORD color_word(const unsigned char* entry) {
    return load_u32(entry);
}

// The colour table as words, once per picture; entries it does not hold are 0
// (pixels naming them are refused before they are looked up).
void load_table(DWORD* lut, int size, const unsigned char* table, unsigned long long count) {
    const int known = count < (unsigned long long)size ? (int)count : size;
    for (int i = 0; i < known; i++) {
        lut[i] = color_word(table + 4 * i);
    }
    for (int i = known; i < size; i++) {
        lut[i] = 0;
    }
}

// Row `r` of the data is this row of the buffer.
inline DWORD* out_row(DWORD* out, size_t width, size_t height, size_t r, int top_down) {
    return out + (top_down ? height - 1 - r : r) * width;
}

// ---- Index checks: the largest index of a row, without a division per pixel.

#if ORVIK_WIDE
int wide_largest_8(const unsigned char* src, int width, unsigned char* largest);
int have_avx512bw();
#endif

unsigned largest_index_8(const unsigned char* src, int width) {
    unsigned char m = 0;
    int i = 0;
#if ORVIK_WIDE
    if (have_avx512bw()) {
        i = wide_largest_8(src, width, &m);
    }
#endif
    for (; i < width; i++) {
        m = std::max(m, src[i]);
    }
    return m;
}

unsigned largest_index_4(const unsigned char* src, int width) {
    unsigned char high = 0;
    unsigned char low = 0;
    const int pairs = width / 2;
    for (int i = 0; i < pairs; i++) {
        high = std::max(high, (unsigned char)(src[i] >> 4));
        low = std::max(low, (unsigned char)(src[i] & 0x0F));
    }
    if (width & 1) {
        high = std::max(high, (unsigned char)(src[pairs] >> 4));
    }
    return std::max(high, low);
}

unsigned largest_index_1(const unsigned char* src, int width) {
    unsigned char any = 0;
    const int full = width / 8;
    for (int i = 0; i < full; i++) {
        any |= src[i];
    }
    if (width & 7) {
        any |= (unsigned char)(src[full] & (0xFF00u >> (width & 7)));
    }
    return any != 0;
}

// ---- Wide vectors ------------------------------------------------------------

// Processors with 256-bit integer vectors get these loops, chosen once at run
// time: the build itself targets the baseline. Each returns how many pixels of
// the row it did; the plain loops below finish the rest.
#if ORVIK_WIDE

#define ORVIK_AVX2 __attribute__((target("avx2")))

int have_avx2() {
    static const int yes = __builtin_cpu_supports("avx2") ? 1 : 0;
    return yes && g_widest >= 1;
}

ORVIK_AVX2 int wide_row_1(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                          const DWORD (*octets)[8]) {
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(octets[*src++])));
    }
    return i;
}

// One byte of each of the four channels of a 16-entry table, in both halves.
struct byte_planes {
    __m256i plane[4];
};

ORVIK_AVX2 void load_planes(byte_planes& p, const DWORD* lut) {
    alignas(16) unsigned char bytes[4][16];
    for (int i = 0; i < 16; i++) {
        for (int c = 0; c < 4; c++) {
            bytes[c][i] = (unsigned char)(lut[i] >> (8 * c));
        }
    }
    for (int c = 0; c < 4; c++) {
        p.plane[c] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes[c])));
    }
}

// 32 indices of 0..15, in order, into the 32 words they name.
ORVIK_AVX2 inline void store_indexed_32(DWORD* dst, __m256i index, const byte_planes& p) {
    const __m256i b = _mm256_shuffle_epi8(p.plane[0], index);
    const __m256i g = _mm256_shuffle_epi8(p.plane[1], index);
    const __m256i r = _mm256_shuffle_epi8(p.plane[2], index);
    const __m256i a = _mm256_shuffle_epi8(p.plane[3], index);
    const __m256i bg_lo = _mm256_unpacklo_epi8(b, g);
    const __m256i bg_hi = _mm256_unpackhi_epi8(b, g);
    const __m256i ra_lo = _mm256_unpacklo_epi8(r, a);
    const __m256i ra_hi = _mm256_unpackhi_epi8(r, a);
    // Within each half: pixels 0-3, 4-7, 8-11, 12-15 of that half.
    const __m256i w0 = _mm256_unpacklo_epi16(bg_lo, ra_lo);
    const __m256i w1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);
    const __m256i w2 = _mm256_unpacklo_epi16(bg_hi, ra_hi);
    const __m256i w3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);
    __m256i* out = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(w0, w1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(w2, w3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(w0, w1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(w2, w3, 0x31));
}

ORVIK_AVX2 int wide_row_4(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                          const byte_planes& p) {
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    int i = 0;
    for (; i + 32 <= width; i += 32, src += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low_nibble);
        const __m128i low = _mm_and_si128(v, low_nibble);
        // The high nibble is the left pixel.
        const __m256i index = _mm256_set_m128i(_mm_unpackhi_epi8(high, low), _mm_unpacklo_epi8(high, low));
        store_indexed_32(dst + i, index, p);
    }
    return i;
}

ORVIK_AVX2 int wide_row_24(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                            3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int i = 0;
    // Each half loads 16 bytes for its 12: the last four pixels of the row
    // stay with the plain loop, so no load passes the row's end.
    for (; i + 12 <= width; i += 8, src += 24) {
        const __m256i v = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, spread));
    }
    return i;
}

// 32-bit pixels whose channels are whole bytes: one byte shuffle. `control`
// names the source byte of each output byte (-1: zero).
ORVIK_AVX2 int wide_row_bytes_32(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src,
                                 int width, const signed char* control) {
    const __m256i shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(control));
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, shuffle));
    }
    return i;
}

ORVIK_AVX2 inline __m256i scale5_x16(__m256i v) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(527)), _mm256_set1_epi16(23)), 6);
}

ORVIK_AVX2 inline __m256i scale6_x16(__m256i v) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(259)), _mm256_set1_epi16(33)), 6);
}

// As rows_16_x8, sixteen pixels at a time.
ORVIK_AVX2 int wide_row_16(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                           int six_bit_green, int alpha) {
    const __m256i five = _mm256_set1_epi16(0x1F);
    const __m256i alpha_bits = _mm256_set1_epi16((short)alpha);
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        __m256i r;
        __m256i g;
        __m256i high;
        if (six_bit_green) {
            r = scale5_x16(_mm256_srli_epi16(v, 11));
            g = scale6_x16(_mm256_and_si256(_mm256_srli_epi16(v, 5), _mm256_set1_epi16(0x3F)));
            high = r;
        } else {
            r = scale5_x16(_mm256_and_si256(_mm256_srli_epi16(v, 10), five));
            g = scale5_x16(_mm256_and_si256(_mm256_srli_epi16(v, 5), five));
            high = _mm256_or_si256(r, _mm256_and_si256(_mm256_srai_epi16(v, 15), alpha_bits));
        }
        const __m256i b = scale5_x16(_mm256_and_si256(v, five));
        const __m256i low = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
        const __m256i w0 = _mm256_unpacklo_epi16(low, high);  // pixels 0-3, 8-11
        const __m256i w1 = _mm256_unpackhi_epi16(low, high);  // 4-7, 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permute2x128_si256(w0, w1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), _mm256_permute2x128_si256(w0, w1, 0x31));
    }
    return i;
}

#define ORVIK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

int have_avx512_bytes() {
    static const int yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                   __builtin_cpu_supports("avx512vbmi")
                               ? 1
                               : 0;
    return yes && g_widest >= 2;
}

#define ORVIK_AVX512BW __attribute__((target("avx512f,avx512bw")))

int have_avx512bw() {
    static const int yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 1 : 0;
    return yes && g_widest >= 2;
}

// Where the unpacks of store_words_64, which work within 128-bit lanes, want
// each of 64 pixels so that the words come out in pixel order.
alignas(64) const unsigned char k_lane_order[64] = {
    0,  1,  2,  3,  16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51, 4,  5,  6,  7,  20, 21,
    22, 23, 36, 37, 38, 39, 52, 53, 54, 55, 8,  9,  10, 11, 24, 25, 26, 27, 40, 41, 42, 43,
    56, 57, 58, 59, 12, 13, 14, 15, 28, 29, 30, 31, 44, 45, 46, 47, 60, 61, 62, 63,
};

// The channel bytes of 64 pixels placed in k_lane_order, as 64 words.
ORVIK_AVX512 inline void store_words_64(DWORD* dst, __m512i b, __m512i g, __m512i r, __m512i a) {
    const __m512i bg_lo = _mm512_unpacklo_epi8(b, g);
    const __m512i bg_hi = _mm512_unpackhi_epi8(b, g);
    const __m512i ra_lo = _mm512_unpacklo_epi8(r, a);
    const __m512i ra_hi = _mm512_unpackhi_epi8(r, a);
    _mm512_storeu_si512(dst, _mm512_unpacklo_epi16(bg_lo, ra_lo));
    _mm512_storeu_si512(dst + 16, _mm512_unpackhi_epi16(bg_lo, ra_lo));
    _mm512_storeu_si512(dst + 32, _mm512_unpacklo_epi16(bg_hi, ra_hi));
    _mm512_storeu_si512(dst + 48, _mm512_unpackhi_epi16(bg_hi, ra_hi));
}

// The 16-entry table of 4-bit rows, one channel byte per vector (in every lane).
struct nibble_tables {
    __m512i plane[4];
    // Pixel p is a nibble of byte p / 2, the high one when p is even: which
    // byte each pixel in k_lane_order takes, and which take the low nibble.
    __m512i spread;
    __mmask64 odd;
};

ORVIK_AVX512 void load_nibble_tables(nibble_tables& t, const DWORD* lut) {
    alignas(64) unsigned char bytes[4][64];
    for (int i = 0; i < 64; i++) {
        for (int c = 0; c < 4; c++) {
            bytes[c][i] = (unsigned char)(lut[i % 16] >> (8 * c));
        }
    }
    for (int c = 0; c < 4; c++) {
        t.plane[c] = _mm512_load_si512(bytes[c]);
    }
    alignas(64) unsigned char spread_bytes[64];
    t.odd = 0;
    for (int q = 0; q < 64; q++) {
        spread_bytes[q] = (unsigned char)(k_lane_order[q] / 2);
        t.odd |= (__mmask64)(k_lane_order[q] & 1) << q;
    }
    t.spread = _mm512_load_si512(spread_bytes);
}

ORVIK_AVX512 int wide_row_4_64(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                               const nibble_tables& t) {
    const __m512i spread = t.spread;
    const __mmask64 odd = t.odd;
    const __m512i low_nibble = _mm512_set1_epi8(0x0F);
    int i = 0;
    for (; i + 64 <= width; i += 64, src += 32) {
        const __m512i raw = _mm512_maskz_loadu_epi8(0xFFFFFFFFull, src);
        const __m512i both = _mm512_permutex2var_epi8(raw, spread, raw);
        const __m512i index =
            _mm512_mask_blend_epi8(odd, _mm512_and_si512(_mm512_srli_epi16(both, 4), low_nibble),
                                   _mm512_and_si512(both, low_nibble));
        store_words_64(dst + i, _mm512_shuffle_epi8(t.plane[0], index),
                       _mm512_shuffle_epi8(t.plane[1], index), _mm512_shuffle_epi8(t.plane[2], index),
                       _mm512_shuffle_epi8(t.plane[3], index));
    }
    return i;
}

// 1-bit rows, 64 pixels from 8 bytes: each word's lane takes its byte and
// tests its bit (the first pixel is the top bit).
ORVIK_AVX512BW int wide_row_1_64(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src,
                                 int width, DWORD zero_word, DWORD one_word) {
    const __m512i zero = _mm512_set1_epi32((int)zero_word);
    const __m512i one = _mm512_set1_epi32((int)one_word);
    // Word j of the q-th 16 takes byte 2q + j / 8 and tests bit 7 - j % 8.
    const int b = 0x01010101;
    const __m512i pick[4] = {
        _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, b, b, b, b, b, b, b, b),
        _mm512_setr_epi32(2 * b, 2 * b, 2 * b, 2 * b, 2 * b, 2 * b, 2 * b, 2 * b, 3 * b, 3 * b, 3 * b, 3 * b,
                          3 * b, 3 * b, 3 * b, 3 * b),
        _mm512_setr_epi32(4 * b, 4 * b, 4 * b, 4 * b, 4 * b, 4 * b, 4 * b, 4 * b, 5 * b, 5 * b, 5 * b, 5 * b,
                          5 * b, 5 * b, 5 * b, 5 * b),
        _mm512_setr_epi32(6 * b, 6 * b, 6 * b, 6 * b, 6 * b, 6 * b, 6 * b, 6 * b, 7 * b, 7 * b, 7 * b, 7 * b,
                          7 * b, 7 * b, 7 * b, 7 * b),
    };
    const __m512i bit =
        _mm512_setr_epi32(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1);
    int i = 0;
    for (; i + 64 <= width; i += 64, src += 8) {
        long long eight;
        memcpy(&eight, src, 8);
        const __m512i bytes = _mm512_set1_epi64(eight);
        for (int q = 0; q < 4; q++) {
            const __mmask16 k = _mm512_test_epi32_mask(_mm512_shuffle_epi8(bytes, pick[q]), bit);
            _mm512_storeu_si512(dst + i + 16 * q, _mm512_mask_blend_epi32(k, zero, one));
        }
    }
    return i;
}

ORVIK_AVX512BW inline __m512i scale5_x32(__m512i v) {
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(v, _mm512_set1_epi16(527)), _mm512_set1_epi16(23)), 6);
}

ORVIK_AVX512BW inline __m512i scale6_x32(__m512i v) {
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(v, _mm512_set1_epi16(259)), _mm512_set1_epi16(33)), 6);
}

// As wide_row_16, 32 pixels at a time.
ORVIK_AVX512BW int wide_row_16_32(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src,
                                  int width, int six_bit_green, int alpha) {
    const __m512i five = _mm512_set1_epi16(0x1F);
    const __m512i alpha_bits = _mm512_set1_epi16((short)alpha);
    // The unpacks give pixels 0-3, 8-11, 16-19, 24-27 and 4-7, 12-15, ...
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    int i = 0;
    for (; i + 32 <= width; i += 32) {
        const __m512i v = _mm512_loadu_si512(src + 2 * i);
        __m512i r;
        __m512i g;
        __m512i high;
        if (six_bit_green) {
            r = scale5_x32(_mm512_srli_epi16(v, 11));
            g = scale6_x32(_mm512_and_si512(_mm512_srli_epi16(v, 5), _mm512_set1_epi16(0x3F)));
            high = r;
        } else {
            r = scale5_x32(_mm512_and_si512(_mm512_srli_epi16(v, 10), five));
            g = scale5_x32(_mm512_and_si512(_mm512_srli_epi16(v, 5), five));
            high = _mm512_or_si512(r, _mm512_and_si512(_mm512_srai_epi16(v, 15), alpha_bits));
        }
        const __m512i b = scale5_x32(_mm512_and_si512(v, five));
        const __m512i low = _mm512_or_si512(_mm512_slli_epi16(g, 8), b);
        const __m512i w0 = _mm512_unpacklo_epi16(low, high);
        const __m512i w1 = _mm512_unpackhi_epi16(low, high);
        _mm512_storeu_si512(dst + i, _mm512_permutex2var_epi64(w0, first, w1));
        _mm512_storeu_si512(dst + i + 16, _mm512_permutex2var_epi64(w0, second, w1));
    }
    return i;
}

// The four byte channels of a 256-entry table, each in four vectors of 64.
struct byte_tables {
    __m512i quarter[4][4];
};

ORVIK_AVX512 void load_tables(byte_tables& t, const DWORD* lut) {
    alignas(64) unsigned char bytes[4][256];
    for (int i = 0; i < 256; i++) {
        for (int c = 0; c < 4; c++) {
            bytes[c][i] = (unsigned char)(lut[i] >> (8 * c));
        }
    }
    for (int c = 0; c < 4; c++) {
        for (int q = 0; q < 4; q++) {
            t.quarter[c][q] = _mm512_load_si512(bytes[c] + 64 * q);
        }
    }
}

// 64 pixels at a time: each channel byte looked up by byte permutes (a
// permute of two vectors covers 128 entries; the top bit of the index picks
// the half). The indices are first put in the order in which the unpacks,
// which work within 128-bit lanes, give the words out in pixel order.
ORVIK_AVX512 int wide_row_8(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                            const byte_tables& t) {
    const __m512i order = _mm512_load_si512(k_lane_order);
    int i = 0;
    for (; i + 64 <= width; i += 64) {
        const __m512i raw = _mm512_loadu_si512(src + i);
        const __m512i index = _mm512_permutex2var_epi8(raw, order, raw);
        const __mmask64 high = _mm512_movepi8_mask(index);
        __m512i plane[4];
        for (int c = 0; c < 4; c++) {
            const __m512i low = _mm512_permutex2var_epi8(t.quarter[c][0], index, t.quarter[c][1]);
            const __m512i top = _mm512_permutex2var_epi8(t.quarter[c][2], index, t.quarter[c][3]);
            plane[c] = _mm512_mask_blend_epi8(high, low, top);
        }
        store_words_64(dst + i, plane[0], plane[1], plane[2], plane[3]);
    }
    return i;
}
#endif

#if ORVIK_WIDE
ORVIK_AVX512BW int wide_largest_8(const unsigned char* src, int width, unsigned char* largest) {
    __m512i m = _mm512_setzero_si512();
    int i = 0;
    for (; i + 64 <= width; i += 64) {
        m = _mm512_max_epu8(m, _mm512_loadu_si512(src + i));
    }
    __m256i h = _mm256_max_epu8(_mm512_maskz_extracti64x4_epi64(0xFF, m, 0),
                                _mm512_maskz_extracti64x4_epi64(0xFF, m, 1));
    __m128i q = _mm_max_epu8(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    q = _mm_max_epu8(q, _mm_srli_si128(q, 8));
    q = _mm_max_epu8(q, _mm_srli_si128(q, 4));
    q = _mm_max_epu8(q, _mm_srli_si128(q, 2));
    q = _mm_max_epu8(q, _mm_srli_si128(q, 1));
    *largest = (unsigned char)_mm_cvtsi128_si32(q);
    return i;
}
#endif

// ---- Packed rows -------------------------------------------------------------

// Eight pixels per byte: a table of the eight words of every byte value.
void row_1(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
           const DWORD (*octets)[8], const void* words) {
    // `words`: the two colours, for the widest loop; or null.
    int i = 0;
#if ORVIK_WIDE
    if (words != 0) {
        const DWORD* pair = static_cast<const DWORD*>(words);
        i = wide_row_1_64(dst, src, width, pair[0], pair[1]);
    } else if (have_avx2()) {
        i = wide_row_1(dst, src, width, octets);
    }
#else
    (void)words;
#endif
    for (; i + 8 <= width; i += 8) {
        memcpy(dst + i, octets[src[i / 8]], 8 * sizeof(DWORD));
    }
    if (i < width) {
        memcpy(dst + i, octets[src[i / 8]], (size_t)(width - i) * sizeof(DWORD));
    }
}

// Two pixels per byte: a table of the two words of every byte value.
void row_4(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
           const DWORD (*pairs)[2], const void* planes, const void* tables) {
    int i = 0;
#if ORVIK_WIDE
    if (tables != 0) {
        i = wide_row_4_64(dst, src, width, *static_cast<const nibble_tables*>(tables));
    } else if (planes != 0) {
        i = wide_row_4(dst, src, width, *static_cast<const byte_planes*>(planes));
    }
#else
    (void)planes;
    (void)tables;
#endif
    for (; i + 2 <= width; i += 2) {
        memcpy(dst + i, pairs[src[i / 2]], 2 * sizeof(DWORD));
    }
    if (i < width) {
        dst[i] = pairs[src[i / 2]][0];
    }
}

// `tables`: the wide loop's form of `lut`, or null.
void row_8(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width, const DWORD* lut,
           const void* tables) {
    int i = 0;
#if ORVIK_WIDE
    if (tables != 0) {
        i = wide_row_8(dst, src, width, *static_cast<const byte_tables*>(tables));
    }
#else
    (void)tables;
#endif
    for (; i + 4 <= width; i += 4) {
        const DWORD q = load_u32(src + i);
        dst[i] = lut[q & 0xFF];
        dst[i + 1] = lut[(q >> 8) & 0xFF];
        dst[i + 2] = lut[(q >> 16) & 0xFF];
        dst[i + 3] = lut[q >> 24];
    }
    for (; i < width; i++) {
        dst[i] = lut[src[i]];
    }
}

void row_24(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width) {
    int i = 0;
#if ORVIK_WIDE
    if (have_avx2()) {
        i = wide_row_24(dst, src, width);
        src += 3 * (size_t)i;
    }
#endif
    // Four pixels from three words at a time.
    for (; i + 4 <= width; i += 4, src += 12) {
        const DWORD a = load_u32(src);
        const DWORD b = load_u32(src + 4);
        const DWORD c = load_u32(src + 8);
        dst[i] = a & 0xFFFFFF;
        dst[i + 1] = (a >> 24) | ((b & 0xFFFF) << 8);
        dst[i + 2] = (b >> 16) | ((c & 0xFF) << 16);
        dst[i + 3] = c >> 8;
    }
    for (; i < width; i++, src += 3) {
        dst[i] = (DWORD)src[0] | ((DWORD)src[1] << 8) | ((DWORD)src[2] << 16);
    }
}

// ---- Bit fields --------------------------------------------------------------

// v of 0..31 or 0..63 scaled to 0..255 with rounding, exactly (v * 255 + max / 2) / max.
inline DWORD scale5(DWORD v) {
    return (v * 527 + 23) >> 6;
}

inline DWORD scale6(DWORD v) {
    return (v * 259 + 33) >> 6;
}

#if defined(__SSE2__)
// Eight 16-bit pixels at a time, in 16-bit lanes: the scaled channels fit in
// them (31 * 527 + 23 < 65536), then pairs of lanes become the words.
inline __m128i scale5_x8(__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(527)), _mm_set1_epi16(23)), 6);
}

inline __m128i scale6_x8(__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(259)), _mm_set1_epi16(33)), 6);
}

// `alpha`: 0xFF00 to take the top bit of 5-5-5 data as alpha, else 0.
int rows_16_x8(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
               int six_bit_green, int alpha) {
    const __m128i five = _mm_set1_epi16(0x1F);
    const __m128i alpha_bits = _mm_set1_epi16((short)alpha);
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        __m128i r;
        __m128i g;
        __m128i high;
        if (six_bit_green) {
            r = scale5_x8(_mm_srli_epi16(v, 11));
            g = scale6_x8(_mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(0x3F)));
            high = r;
        } else {
            r = scale5_x8(_mm_and_si128(_mm_srli_epi16(v, 10), five));
            g = scale5_x8(_mm_and_si128(_mm_srli_epi16(v, 5), five));
            high = _mm_or_si128(r, _mm_and_si128(_mm_srai_epi16(v, 15), alpha_bits));
        }
        const __m128i b = scale5_x8(_mm_and_si128(v, five));
        const __m128i low = _mm_or_si128(_mm_slli_epi16(g, 8), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_unpackhi_epi16(low, high));
    }
    return i;
}
#endif

void row_565(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width) {
    int i = 0;
#if ORVIK_WIDE
    if (have_avx512bw()) {
        i = wide_row_16_32(dst, src, width, 1, 0);
    }
    if (have_avx2()) {
        i += wide_row_16(dst + i, src + 2 * i, width - i, 1, 0);
    }
#endif
#if defined(__SSE2__)
    i += rows_16_x8(dst + i, src + 2 * i, width - i, 1, 0);
#endif
    for (; i < width; i++) {
        const DWORD v = load_half(src + 2 * i);
        dst[i] = (scale5(v >> 11) << 16) | (scale6((v >> 5) & 0x3F) << 8) | scale5(v & 0x1F);
    }
}

// 5-5-5, with or without the top bit as a one-bit alpha.
void row_555(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
             DWORD alpha_mask) {
    int i = 0;
#if ORVIK_WIDE
    if (have_avx512bw()) {
        i = wide_row_16_32(dst, src, width, 0, alpha_mask ? 0xFF00 : 0);
    }
    if (have_avx2()) {
        i += wide_row_16(dst + i, src + 2 * i, width - i, 0, alpha_mask ? 0xFF00 : 0);
    }
#endif
#if defined(__SSE2__)
    i += rows_16_x8(dst + i, src + 2 * i, width - i, 0, alpha_mask ? 0xFF00 : 0);
#endif
    for (; i < width; i++) {
        const DWORD v = load_half(src + 2 * i);
        dst[i] = (scale5((v >> 10) & 0x1F) << 16) | (scale5((v >> 5) & 0x1F) << 8) | scale5(v & 0x1F) |
                 ((v & alpha_mask) ? 0xFF000000u : 0);
    }
}

// 32 bits whose channels are each eight bits wide (or absent): shifts alone.
struct byte_channels {
    int shift[4];
    DWORD present[4];  // 0xFF, or 0 for a missing channel
    // Channels on byte boundaries: the source byte of each output byte of
    // eight pixels, -1 for none; else null.
    const signed char* bytes;
};

void row_bytes_32(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                  const byte_channels& c) {
    const int sr = c.shift[0], sg = c.shift[1], sb = c.shift[2], sa = c.shift[3];
    const DWORD mr = c.present[0], mg = c.present[1], mb = c.present[2], ma = c.present[3];
    int i = 0;
#if ORVIK_WIDE
    if (c.bytes != 0 && have_avx2()) {
        i = wide_row_bytes_32(dst, src, width, c.bytes);
    }
#endif
    for (; i < width; i++) {
        const DWORD v = load_word(src + 4 * i);
        dst[i] =
            (((v >> sr) & mr) << 16) | (((v >> sg) & mg) << 8) | ((v >> sb) & mb) | (((v >> sa) & ma) << 24);
    }
}

// The general case: any masks, each channel scaled to 8 bits.
struct channel {
    DWORD mask;
    int shift;
    DWORD max;                 // the mask shifted down
    int drop;                  // for channels wider than 8 bits: low bits dropped
    unsigned char scale[256];  // for channels of 8 bits or less

    void init(DWORD m) {
        mask = m;
        shift = 0;
        max = 0;
        drop = 0;
        if (m == 0) {
            return;
        }
        while (((m >> shift) & 1) == 0) {
            shift++;
        }
        max = m >> shift;
        int span = 0;
        while (span < 32 && (max >> span) != 0) {
            span++;
        }
        if (span > 8) {
            drop = span - 8;
            return;
        }
        for (DWORD v = 0; v <= max; v++) {
            scale[v] = (unsigned char)((v * 255 + max / 2) / max);
        }
    }

    DWORD get(DWORD pixel) const {
        if (max == 0) {
            return 0;
        }
        const DWORD v = (pixel & mask) >> shift;
        return drop ? (v >> drop) & 0xFF : scale[v];
    }
};

void row_generic(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width, int bytes,
                 const channel* ch) {
    for (int i = 0; i < width; i++, src += bytes) {
        const DWORD px = bytes == 2 ? load_u16(src) : load_u32(src);
        dst[i] = ch[2].get(px) | (ch[1].get(px) << 8) | (ch[0].get(px) << 16) | (ch[3].get(px) << 24);
    }
}

int is_byte_mask(DWORD mask, int* shift) {
    for (int s = 0; s <= 24; s++) {
        if (mask == (0xFFu << s)) {
            *shift = s;
            return 1;
        }
    }
    return 0;
}

void decode_masked(const description& d, const unsigned char* rows, DWORD* out) {
    const int width = (int)d.width;
    const size_t height = (size_t)d.height;
    const size_t stride = (size_t)d.stride;
    const DWORD* m = d.masks;
    if (d.bits == 16 && m[3] == 0 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) {
        for (size_t r = 0; r < height; r++) {
            row_565(out_row(out, (size_t)width, height, r, d.top_down), rows + stride * r, width);
        }
        return;
    }
    if (d.bits == 16 && (m[3] == 0 || m[3] == 0x8000) && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) {
        for (size_t r = 0; r < height; r++) {
            row_555(out_row(out, (size_t)width, height, r, d.top_down), rows + stride * r, width, m[3]);
        }
        return;
    }
    if (d.bits == 32) {
        byte_channels c;
        c.bytes = 0;
        int all_bytes = 1;
        for (int k = 0; k < 4; k++) {
            c.shift[k] = 0;
            c.present[k] = 0;
            if (m[k] != 0) {
                all_bytes = all_bytes && is_byte_mask(m[k], &c.shift[k]);
                c.present[k] = 0xFF;
            }
        }
        if (all_bytes) {
            // Output bytes are blue, green, red, alpha: channels 2, 1, 0, 3.
            static const int k_source[4] = {2, 1, 0, 3};
            signed char control[32];
            int aligned = 1;
            for (int b = 0; b < 32; b++) {
                const int k = k_source[b % 4];
                aligned = aligned && c.shift[k] % 8 == 0;
                control[b] = c.present[k] ? (signed char)(b % 16 / 4 * 4 + c.shift[k] / 8) : (signed char)-1;
            }
            c.bytes = aligned ? control : 0;
            for (size_t r = 0; r < height; r++) {
                row_bytes_32(out_row(out, (size_t)width, height, r, d.top_down), rows + stride * r, width, c);
            }
            return;
        }
    }
    channel ch[4];
    for (int k = 0; k < 4; k++) {
        ch[k].init(m[k]);
    }
    for (size_t r = 0; r < height; r++) {
        row_generic(out_row(out, (size_t)width, height, r, d.top_down), rows + stride * r, width, d.bits / 8,
                    ch);
    }
}

// ---- Run-length streams ------------------------------------------------------

// Words [at, end) of a buffer of `total` words become v. Eight at a time,
// past `end` where the buffer goes on: the stream writes every later word
// anyway, so the extra ones are overwritten.
inline void fill_run(DWORD* out, size_t at, size_t end, size_t total, DWORD v) {
#if defined(__GLIBC__) && WCHAR_MAX > 0xFFFF
    // The C library's fill of 32-bit units uses the widest stores the processor has.
    if (end - at >= 16) {
        wmemset(reinterpret_cast<wchar_t*>(out + at), (wchar_t)v, end - at);
        return;
    }
#endif
    if (total - at >= end - at + 8) {
        for (DWORD* p = out + at; p < out + end; p += 8) {
            p[0] = v;
            p[1] = v;
            p[2] = v;
            p[3] = v;
            p[4] = v;
            p[5] = v;
            p[6] = v;
            p[7] = v;
        }
    } else {
        std::fill(out + at, out + end, v);
    }
}

// Writes the words of a run-length stream. The stream only ever moves forward
// through the picture, so the pixels it skips are filled with entry 0 as the
// position passes them, and every word is written once. 0 when the stream
// ends before its end-of-picture mark or names a colour past the table;
// stopping once the position has left the picture is not a fault.
int decode_rle(int bits, const unsigned char* s, size_t length, size_t width, size_t height, const DWORD* lut,
               unsigned long long count, DWORD* out) {
    const DWORD background = lut[0];
    const size_t total = width * height;
    size_t filled = 0;
    size_t pos = 0;
    unsigned long long x = 0;
    unsigned long long y = 0;
    for (;;) {
        if (y >= height) {
            break;
        }
        if (length - pos < 2) {
            return 0;
        }
        const unsigned n = s[pos];
        const unsigned v = s[pos + 1];
        pos += 2;
        if (n > 0) {
            // A run: one index (RLE8) or two alternating ones (RLE4).
            const unsigned first = bits == 8 ? v : v >> 4;
            const unsigned second = bits == 8 ? v : v & 0x0F;
            if (first >= count || (n > 1 && second >= count)) {
                return 0;
            }
            if (x < width) {
                const size_t at = (size_t)y * width + (size_t)x;
                const size_t end = (size_t)std::min<unsigned long long>(x + n, width) - (size_t)x + at;
                fill_run(out, filled, at, total, background);
                const DWORD a = lut[first];
                const DWORD b = lut[second];
                if (a == b) {
                    fill_run(out, at, end, total, a);
                } else {
                    for (size_t k = at; k < end; k++) {
                        out[k] = ((k - at) & 1) ? b : a;
                    }
                }
                filled = end;
            }
            x += n;
        } else if (v == 0) {
            x = 0;
            y++;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (length - pos < 2) {
                return 0;
            }
            x += s[pos];
            y += s[pos + 1];
            pos += 2;
        } else {
            // Absolute mode: v literal pixels, padded to a 16-bit boundary.
            const size_t bytes = bits == 8 ? v : (v + 1) / 2;
            if (length - pos < bytes) {
                return 0;
            }
            const unsigned char* lit = s + pos;
            const unsigned largest = bits == 8 ? largest_index_8(lit, (int)v) : largest_index_4(lit, (int)v);
            if (largest >= count) {
                return 0;
            }
            if (x < width) {
                const size_t at = (size_t)y * width + (size_t)x;
                const int shown = (int)std::min<unsigned long long>(v, width - x);
                fill_run(out, filled, at, total, background);
                if (bits == 8) {
                    row_8(out + at, lit, shown, lut, 0);
                } else {
                    for (int k = 0; k < shown; k++) {
                        out[at + k] = lut[(k & 1) ? lit[k / 2] & 0x0F : lit[k / 2] >> 4];
                    }
                }
                filled = at + (size_t)shown;
            }
            x += v;
            const size_t padded = (bytes + 1) & ~(size_t)1;
            pos = padded <= length - pos ? pos + padded : length;
        }
    }
    std::fill(out + filled, out + total, background);
    return 1;
}

}  // namespace

void use_vectors(int widest) {
    g_widest = widest;
}

unsigned long long row_bytes(long long width, int bits) {
    return ((unsigned long long)width * (unsigned long long)bits + 7) / 8;
}

unsigned long long row_stride(long long width, int bits) {
    return (row_bytes(width, bits) + 3) / 4 * 4;
}

verdict describe(const unsigned char* p, unsigned long long length, description& d) {
    memset(&d, 0, sizeof d);
    if (p == 0 || length < 4) {
        return REFUSED;
    }
    d.header_size = load_u32(p);
    if (d.header_size == 12) {
        return CORE_HEADER;
    }
    // Every later header version begins with the 40-byte one.
    if (d.header_size < 40 || d.header_size > length) {
        return REFUSED;
    }
    d.width = (LONG)load_u32(p + 4);
    const long long signed_height = (LONG)load_u32(p + 8);
    d.bits = load_u16(p + 14);
    d.compression = load_u32(p + 16);

    switch (d.bits) {
        case 1:
        case 24:
            if (d.compression != BI_RGB) {
                return REFUSED;
            }
            d.kind = d.bits == 1 ? INDEXED : RGB24;
            break;
        case 4:
        case 8:
            if (d.compression == (DWORD)(d.bits == 8 ? BI_RLE8 : BI_RLE4)) {
                d.kind = d.bits == 8 ? RLE8 : RLE4;
            } else if (d.compression == BI_RGB) {
                d.kind = INDEXED;
            } else {
                return REFUSED;
            }
            break;
        case 16:
        case 32:
            if (d.compression == BI_BITFIELDS) {
                d.kind = MASKED;
            } else if (d.compression != BI_RGB) {
                return REFUSED;
            } else {
                d.kind = d.bits == 16 ? MASKED : RGB32;
            }
            break;
        case 0:
            return NO_BIT_COUNT;
        default:
            return REFUSED;
    }

    d.top_down = signed_height < 0;
    d.height = d.top_down ? -signed_height : signed_height;
    if (d.width < 1 || d.height < 1 || (d.top_down && (d.kind == RLE8 || d.kind == RLE4))) {
        return REFUSED;
    }
    return ACCEPTED;
}

int fit(description& d, const unsigned char* p, unsigned long long length, long long rows_offset) {
    const DWORD clr_used = load_u32(p + 32);
    // Channel masks: in the header when it is long enough to hold them, else in
    // the 12 bytes after it; plain 16-bit data is 5-5-5.
    unsigned long long table_at = d.header_size;
    d.masks_at = 0;
    if (d.kind == MASKED && d.compression == BI_BITFIELDS) {
        if (d.header_size < 52) {
            d.masks_at = d.header_size;
            table_at += 12;
        } else {
            d.masks_at = 40;
        }
    }
    if (table_at > length) {
        return 0;
    }
    // The colour table: biClrUsed entries, or the full 2^bits of a paletted file.
    d.colors = clr_used != 0 ? (unsigned long long)clr_used : d.bits <= 8 ? (1ull << d.bits) : 0;
    d.table_at = table_at;
    const unsigned long long after_table = table_at + 4 * d.colors;
    if (after_table > length) {
        return 0;
    }

    const int rle = d.kind == RLE8 || d.kind == RLE4;
    d.stride = rle ? 0 : row_stride(d.width, d.bits);
    // Uncompressed rows: the last one may go without its padding. A stream
    // needs at least its end mark.
    if (!rle && d.height > 1 && d.stride > length / (unsigned long long)(d.height - 1)) {
        return 0;
    }
    const unsigned long long needed =
        rle ? 2 : d.stride * (unsigned long long)(d.height - 1) + row_bytes(d.width, d.bits);
    d.rows_at = after_table;
    if (rows_offset >= 0 && (unsigned long long)rows_offset >= after_table &&
        (unsigned long long)rows_offset <= length && needed <= length - (unsigned long long)rows_offset) {
        d.rows_at = (unsigned long long)rows_offset;
    }
    if (!rle && needed > length - d.rows_at) {
        return 0;
    }

    if (d.kind == MASKED) {
        if (d.masks_at == 0) {
            d.masks[0] = 0x7C00;
            d.masks[1] = 0x03E0;
            d.masks[2] = 0x001F;
            d.masks[3] = 0;
        } else {
            const unsigned char* m = p + d.masks_at;
            d.masks[0] = load_u32(m);
            d.masks[1] = load_u32(m + 4);
            d.masks[2] = load_u32(m + 8);
            d.masks[3] = d.header_size >= 56 ? load_u32(p + 52) : 0;
        }
    }
    return 1;
}

int decode_packed(DWORD* out, int width, int height, int bits, const unsigned char* rows, size_t stride,
                  int top_down, const unsigned char* table, unsigned long long count) {
    if (width <= 0 || height <= 0) {
        return 1;
    }
    const size_t w = (size_t)width;
    const size_t h = (size_t)height;
    if (bits == 24) {
        for (size_t r = 0; r < h; r++) {
            row_24(out_row(out, w, h, r, top_down), rows + stride * r, width);
        }
        return 1;
    }
    const int named = 1 << bits;
    // A table that names every value needs no check.
    const int check = count < (unsigned long long)named;
    DWORD lut[256];
    load_table(lut, named, table, count);
    DWORD octets[256][8];
    DWORD pairs[256][2];
    const void* planes = 0;
    const void* tables = 0;
#if ORVIK_WIDE
    byte_planes wide_planes;
    nibble_tables wide_nibbles;
    byte_tables wide_tables;
    if (bits == 1 && have_avx512bw()) {
        tables = lut;
    } else if (bits == 4 && have_avx512_bytes()) {
        load_nibble_tables(wide_nibbles, lut);
        tables = &wide_nibbles;
    } else if (bits == 4 && have_avx2()) {
        load_planes(wide_planes, lut);
        planes = &wide_planes;
    } else if (bits == 8 && have_avx512_bytes()) {
        load_tables(wide_tables, lut);
        tables = &wide_tables;
    }
#endif
    if (bits == 1) {
        for (int b = 0; b < 256; b++) {
            for (int k = 0; k < 8; k++) {
                octets[b][k] = lut[(b >> (7 - k)) & 1];
            }
        }
    } else if (bits == 4) {
        for (int b = 0; b < 256; b++) {
            pairs[b][0] = lut[b >> 4];
            pairs[b][1] = lut[b & 0x0F];
        }
    }
    for (size_t r = 0; r < h; r++) {
        const unsigned char* src = rows + stride * r;
        DWORD* dst = out_row(out, w, h, r, top_down);
        switch (bits) {
            case 1:
                if (check && largest_index_1(src, width) >= count) {
                    return 0;
                }
                row_1(dst, src, width, octets, tables);
                break;
            case 4:
                if (check && largest_index_4(src, width) >= count) {
                    return 0;
                }
                row_4(dst, src, width, pairs, planes, tables);
                break;
            default:
                if (check && largest_index_8(src, width) >= count) {
                    return 0;
                }
                row_8(dst, src, width, lut, tables);
                break;
        }
    }
    return 1;
}

int decode(const description& d, const unsigned char* p, unsigned long long length, DWORD* out) {
    const unsigned char* rows = p + d.rows_at;
    const size_t width = (size_t)d.width;
    const size_t height = (size_t)d.height;
    switch (d.kind) {
        case INDEXED:
        case RGB24:
            return decode_packed(out, (int)width, (int)height, d.bits, rows, (size_t)d.stride, d.top_down,
                                 p + d.table_at, d.colors);
        case RGB32:
            // As stored; biSizeImage, 0 or too small, still means the whole picture.
            if (!d.top_down) {
                memcpy(out, rows, width * height * 4);
            } else {
                for (size_t r = 0; r < height; r++) {
                    memcpy(out_row(out, width, height, r, 1), rows + width * 4 * r, width * 4);
                }
            }
            return 1;
        case MASKED:
            decode_masked(d, rows, out);
            return 1;
        case RLE8:
        case RLE4: {
            const int bits = d.kind == RLE8 ? 8 : 4;
            DWORD lut[256];
            load_table(lut, 1 << bits, p + d.table_at, d.colors);
            return decode_rle(bits, rows, (size_t)(length - d.rows_at), width, height, lut, d.colors, out);
        }
    }
    return 0;
}

}  // namespace qo_dib
