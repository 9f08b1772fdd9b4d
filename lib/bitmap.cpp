// 32-bit bottom-up pictures, and reading Windows bitmap files into them.
#include "bitmap.h"

#include <new>
#include <string.h>

#include "data_file.h"
#include "file_info.h"

#if defined(__GNUC__) || defined(_MSC_VER)
#define ORVIK_RESTRICT __restrict
#else
#define ORVIK_RESTRICT
#endif

namespace {

// Pictures wider or taller than this are refused before anything is allocated.
const long long k_max_side = 16384;

// The info header lies 14 bytes into the file, so its fields are not aligned:
// every field is read byte by byte.
DWORD load_u32(const unsigned char* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

WORD load_u16(const unsigned char* p) {
    return (WORD)(p[0] | (p[1] << 8));
}

DWORD color_word(const RGBQUAD* colors, unsigned index) {
    const RGBQUAD& c = colors[index];
    return (DWORD)c.rgbBlue | ((DWORD)c.rgbGreen << 8) | ((DWORD)c.rgbRed << 16) |
           ((DWORD)c.rgbReserved << 24);
}

// Bytes from one row to the next: whole 32-bit words.
unsigned long long row_stride(long long width, int bits) {
    return ((unsigned long long)width * bits + 31) / 32 * 4;
}

// One channel of a bit-field pixel: where it sits and how its values map to 0..255.
struct channel {
    int shift;
    DWORD max;                 // the mask shifted down
    int drop;                  // for channels wider than 8 bits: low bits dropped
    unsigned char scale[256];  // for channels of 8 bits or less

    void init(DWORD mask) {
        shift = 0;
        max = 0;
        drop = 0;
        if (mask == 0) {
            return;
        }
        while (((mask >> shift) & 1) == 0) {
            shift++;
        }
        max = mask >> shift;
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

    DWORD get(DWORD pixel, DWORD mask) const {
        if (max == 0) {
            return 0;
        }
        DWORD v = (pixel & mask) >> shift;
        return drop ? (v >> drop) & 0xFF : scale[v];
    }
};

// Pixels of 16 or 32 bits with channel masks (the 5-5-5 layout of plain 16-bit
// data included), each channel scaled to 8 bits.
void convert_masked(DWORD* out, int width, int height, int bits, const unsigned char* rows,
                    const DWORD masks[4], int top_down) {
    channel ch[4];
    for (int c = 0; c < 4; c++) {
        ch[c].init(masks[c]);
    }
    size_t stride = (size_t)row_stride(width, bits);
    int bytes = bits / 8;
    for (int r = 0; r < height; r++) {
        const unsigned char* src = rows + stride * (size_t)r;
        DWORD* dst = out + (size_t)(top_down ? height - 1 - r : r) * (size_t)width;
        for (int i = 0; i < width; i++, src += bytes) {
            DWORD px = bytes == 2 ? load_u16(src) : load_u32(src);
            dst[i] = ch[2].get(px, masks[2]) | (ch[1].get(px, masks[1]) << 8) |
                     (ch[0].get(px, masks[0]) << 16) | (ch[3].get(px, masks[3]) << 24);
        }
    }
}

// Whether every pixel value of packed 1-, 4- or 8-bit rows names one of the
// `count` colours of the table.
int indices_in_table(const unsigned char* rows, int width, int height, int bits, unsigned long long count) {
    if (count >= (1ull << bits)) {
        return 1;
    }
    size_t stride = (size_t)row_stride(width, bits);
    int per_byte = 8 / bits;
    unsigned mask = (1u << bits) - 1;
    for (int r = 0; r < height; r++) {
        const unsigned char* src = rows + stride * (size_t)r;
        for (int i = 0; i < width; i++) {
            int shift = 8 - bits * (i % per_byte + 1);
            unsigned index = (src[i / per_byte] >> shift) & mask;
            if (index >= count) {
                return 0;
            }
        }
    }
    return 1;
}

// Walks a run-length stream of 8-bit (RLE8) or 4-bit (RLE4) pixels. With `out`
// null it only checks; otherwise it writes the pixels it draws, clipped to the
// picture. 0 when the stream ends before its end-of-picture mark or names a
// colour past the table; stopping once the position has left the picture is
// not a fault.
int walk_rle(int bits, const unsigned char* s, size_t length, int width, int height, const RGBQUAD* colors,
             unsigned long long count, DWORD* out) {
    size_t pos = 0;
    long long x = 0;
    long long y = 0;
    for (;;) {
        if (y >= height) {
            return 1;
        }
        if (length - pos < 2) {
            return 0;
        }
        unsigned n = s[pos];
        unsigned v = s[pos + 1];
        pos += 2;
        DWORD* row = out ? out + (size_t)y * (size_t)width : 0;
        if (n > 0) {
            // A run: one index (RLE8) or two alternating ones (RLE4).
            unsigned first = bits == 8 ? v : v >> 4;
            unsigned second = bits == 8 ? v : v & 0x0F;
            if (first >= count || (n > 1 && second >= count)) {
                return 0;
            }
            if (row) {
                DWORD a = color_word(colors, first);
                DWORD b = n > 1 ? color_word(colors, second) : a;
                for (unsigned k = 0; k < n && x + k < width; k++) {
                    row[x + k] = (k & 1) ? b : a;
                }
            }
            x += n;
        } else if (v == 0) {
            x = 0;
            y++;
        } else if (v == 1) {
            return 1;
        } else if (v == 2) {
            if (length - pos < 2) {
                return 0;
            }
            x += s[pos];
            y += s[pos + 1];
            pos += 2;
        } else {
            // Absolute mode: v literal pixels, padded to a 16-bit boundary.
            size_t bytes = bits == 8 ? v : (v + 1) / 2;
            if (length - pos < bytes) {
                return 0;
            }
            const unsigned char* lit = s + pos;
            for (unsigned k = 0; k < v; k++) {
                unsigned index = bits == 8 ? lit[k] : (k & 1) ? lit[k / 2] & 0x0F : lit[k / 2] >> 4;
                if (index >= count) {
                    return 0;
                }
                if (row && x + k < width) {
                    row[x + k] = color_word(colors, index);
                }
            }
            x += v;
            size_t padded = (bytes + 1) & ~(size_t)1;
            pos = padded <= length - pos ? pos + padded : length;
        }
    }
}

// One row each of packed pixels into words. The rows never overlap the
// buffer, which lets the compiler keep them in registers.
void convert_row_1(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                   const DWORD* lut) {
    const DWORD zero = lut[0];
    const DWORD one = lut[1];
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const unsigned byte = *src++;
        for (int k = 0; k < 8; k++) {
            dst[i + k] = ((byte >> (7 - k)) & 1) ? one : zero;
        }
    }
    for (int k = 0; i < width; i++, k++) {
        dst[i] = ((*src >> (7 - k)) & 1) ? one : zero;
    }
}

// Each byte holds two pixels: one table entry of two words per byte value.
void convert_row_4(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                   const DWORD (*pairs)[2]) {
    int i = 0;
    for (; i + 2 <= width; i += 2) {
        memcpy(dst + i, pairs[*src++], 2 * sizeof(DWORD));
    }
    if (i < width) {
        dst[i] = pairs[*src][0];
    }
}

void convert_row_8(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width,
                   const DWORD* lut) {
    for (int i = 0; i < width; i++) {
        dst[i] = lut[src[i]];
    }
}

void convert_row_24(DWORD* ORVIK_RESTRICT dst, const unsigned char* ORVIK_RESTRICT src, int width) {
    int i = 0;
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

}  // namespace

qo_bitmap::qo_bitmap() : m_width(0), m_height(0), m_buf_bmp(0) {
    clear();
}

qo_bitmap::~qo_bitmap() {
    clear();
}

void qo_bitmap::clear() {
    delete[] m_buf_bmp;
    m_buf_bmp = 0;
    m_width = 0;
    m_height = 0;
    memset(&m_bmi, 0, sizeof(m_bmi));
    m_bmi.bmiHeader.biSize = sizeof(m_bmi);
    m_bmi.bmiHeader.biPlanes = 1;
    m_bmi.bmiHeader.biBitCount = 32;
}

int qo_bitmap::create(int width, int height) {
    if (width == m_width && height == m_height) {
        return 1;
    }
    clear();
    if (width < 0 || height < 0) {
        return 0;
    }
    // The header states the byte count in 32 bits.
    unsigned long long words = (unsigned long long)width * (unsigned long long)height;
    if (words > 0xFFFFFFFFull / 4) {
        return 0;
    }
    DWORD* buffer = 0;
    if (words > 0) {
        buffer = new (std::nothrow) DWORD[(size_t)words];
        if (buffer == 0) {
            return 0;
        }
    }
    m_buf_bmp = buffer;
    m_width = width;
    m_height = height;
    memset(&m_bmi, 0, sizeof(m_bmi));
    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)(words * 4);
    return 1;
}

int qo_bitmap::copy_from(const qo_bitmap& source) {
    if (&source == this) {
        return 1;
    }
    if (source.m_width != m_width || source.m_height != m_height) {
        clear();
        if (!create(source.m_width, source.m_height)) {
            return 0;
        }
    }
    size_t words = (size_t)m_width * (size_t)m_height;
    if (words == 0) {
        return 1;
    }
    if (source.m_buf_bmp == 0 || m_buf_bmp == 0) {
        return 0;
    }
    memcpy(m_buf_bmp, source.m_buf_bmp, words * sizeof(DWORD));
    return 1;
}

int qo_bitmap::draw(HDC dc, int x, int y, int width, int height) {
    if (m_width == 0 || m_height == 0) {
        return 0;
    }
    if (width == 0) {
        width = m_width;
    }
    if (height == 0) {
        height = m_height;
    }
    // clang-format off
    qo_assert(m_buf_bmp!=0);
    // clang-format on
    if (m_buf_bmp == 0) {
        return 0;
    }
    return StretchDIBits(dc, x, y, width, height, 0, 0, m_width, m_height, m_buf_bmp, &m_bmi, DIB_RGB_COLORS,
                         SRCCOPY);
}

int qo_bitmap::read(const char* path) {
    clear();
    qo_file_info info(path);
    if (!info.exists()) {
        return 0;
    }
    int size = info.size();
    qo_data_file file;
    if (!file.open_read(path)) {
        qo_log_error("qo_bitmap::read(%s): Fail to open\n", path);
        return 0;
    }
    // A size that cannot be stated as a non-negative number is never allocated for.
    if (size < 0) {
        qo_log_error("qo_bitmap::read(%s): Fail to read file.\n", path);
        return 0;
    }
    qo_file_buffer buffer((unsigned)size);
    if (size > 0 && (buffer.m_data == 0 || file.read(buffer.m_data, size) != size)) {
        qo_log_error("qo_bitmap::read(%s): Fail to read file.\n", path);
        return 0;
    }
    const unsigned char* data = buffer.m_data;
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        qo_log_error("qo_bitmap::read(%s): Invalid header type\n", path);
        return 0;
    }
    if (size < 14 || !set_dib(reinterpret_cast<BITMAPINFOHEADER*>(buffer.m_data + 14), size - 14)) {
        qo_log_error("qo_bitmap::read(%s): Not Windows DIB\n", path);
        return 0;
    }
    return 1;
}

int qo_bitmap::set_dib(BITMAPINFOHEADER* header, int length) {
    clear();
    if (header == 0 || length < 4) {
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(header);
    const unsigned long long len = (unsigned long long)length;
    const DWORD bi_size = load_u32(p);
    if (bi_size == 12) {
        qo_log_error("qo_bitmap::set_dib(): Not Windows DIB\n");
        return 0;
    }
    // Every later header version begins with the 40-byte one.
    if (bi_size < 40 || bi_size > len) {
        return 0;
    }
    const long long width = (LONG)load_u32(p + 4);
    const long long signed_height = (LONG)load_u32(p + 8);
    const int bits = load_u16(p + 14);
    const DWORD compression = load_u32(p + 16);
    const DWORD clr_used = load_u32(p + 32);

    int masked = 0;  // 16-bit data, or 32-bit data with channel masks
    int rle = 0;
    switch (bits) {
        case 1:
        case 24:
            if (compression != BI_RGB) {
                return 0;
            }
            break;
        case 4:
        case 8:
            if (compression == (bits == 8 ? BI_RLE8 : BI_RLE4)) {
                rle = 1;
            } else if (compression != BI_RGB) {
                return 0;
            }
            break;
        case 16:
        case 32:
            if (compression == BI_BITFIELDS) {
                masked = 1;
            } else if (compression != BI_RGB) {
                return 0;
            } else {
                masked = bits == 16;
            }
            break;
        case 0:
            qo_assert(0);
            return 0;
        default:
            return 0;
    }

    const int top_down = signed_height < 0;
    const long long height = top_down ? -signed_height : signed_height;
    if (width < 1 || width > k_max_side || height < 1 || height > k_max_side || (rle && top_down)) {
        return 0;
    }

    // Channel masks: in the header when it is long enough to hold them, else in
    // the 12 bytes after it; plain 16-bit data is 5-5-5.
    DWORD masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    unsigned long long table_at = bi_size;
    if (masked && compression == BI_BITFIELDS) {
        const unsigned char* m = p + 40;
        if (bi_size < 52) {
            if (len - bi_size < 12) {
                return 0;
            }
            m = p + bi_size;
            table_at += 12;
        }
        masks[0] = load_u32(m);
        masks[1] = load_u32(m + 4);
        masks[2] = load_u32(m + 8);
        masks[3] = bi_size >= 56 ? load_u32(p + 52) : 0;
    }

    // The colour table: biClrUsed entries, or the full 2^bits of a paletted file.
    const unsigned long long colors = clr_used != 0 ? (unsigned long long)clr_used
                                      : bits <= 8   ? (1ull << bits)
                                                    : 0;
    const unsigned long long rows_at = table_at + 4 * colors;
    if (rows_at > len) {
        return 0;
    }
    const unsigned char* rows = p + rows_at;
    const size_t data_left = (size_t)(len - rows_at);
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(p + table_at);

    if (rle) {
        if (!walk_rle(bits, rows, data_left, (int)width, (int)height, table, colors, 0)) {
            return 0;
        }
    } else {
        const unsigned long long stride = row_stride(width, bits);
        // The last row may go without its padding.
        const unsigned long long needed =
            stride * (unsigned long long)(height - 1) + ((unsigned long long)width * bits + 7) / 8;
        if (needed > data_left) {
            return 0;
        }
        if (bits <= 8 && !indices_in_table(rows, (int)width, (int)height, bits, colors)) {
            return 0;
        }
    }

    if (!create((int)width, (int)height)) {
        return 0;
    }

    if (rle) {
        const DWORD background = color_word(table, 0);
        for (size_t i = 0, n = (size_t)width * (size_t)height; i < n; i++) {
            m_buf_bmp[i] = background;
        }
        walk_rle(bits, rows, data_left, m_width, m_height, table, colors, m_buf_bmp);
    } else if (masked) {
        convert_masked(m_buf_bmp, m_width, m_height, bits, rows, masks, top_down);
    } else if (bits == 32) {
        // Copied as stored; a biSizeImage of 0 or too small still means the whole picture.
        const size_t row_bytes = (size_t)m_width * 4;
        if (!top_down) {
            memcpy(m_buf_bmp, rows, row_bytes * (size_t)m_height);
        } else {
            for (int r = 0; r < m_height; r++) {
                memcpy(m_buf_bmp + (size_t)(m_height - 1 - r) * (size_t)m_width, rows + row_bytes * (size_t)r,
                       row_bytes);
            }
        }
    } else {
        convert_pixels(bits, rows, table, top_down, (int)(colors < 256 ? colors : 256));
    }

    // The file's header, rewritten to describe the 32-bit buffer without a colour table.
    memcpy(&m_bmi.bmiHeader, p, sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biHeight = m_height;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)((size_t)m_width * (size_t)m_height * 4);
    h.biClrUsed = 0;
    return 1;
}

void qo_bitmap::convert_pixels(int bit_count, const unsigned char* rows, const RGBQUAD* colors, int top_down,
                               int color_count) {
    const int width = m_width;
    const int height = m_height;
    if (height <= 0 || width <= 0 || m_buf_bmp == 0) {
        return;
    }
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) {
        if (bit_count == 0) {
            qo_assert(0);
        }
        return;
    }
    // The table as words, once: entries past its end are never named (set_dib checks).
    DWORD lut[256];
    if (bit_count <= 8) {
        const int named = 1 << bit_count;
        const int known = color_count < 0 || color_count > named ? named : color_count;
        for (int i = 0; i < named; i++) {
            lut[i] = i < known ? color_word(colors, (unsigned)i) : 0;
        }
    }
    DWORD pairs[256][2];
    if (bit_count == 4) {
        for (int b = 0; b < 256; b++) {
            pairs[b][0] = lut[b >> 4];
            pairs[b][1] = lut[b & 0x0F];
        }
    }
    // Each row is its packed bytes and then its padding.
    const size_t stride = ((size_t)width * (size_t)bit_count + 7) / 8 + (size_t)row_padding(width, bit_count);
    for (int r = 0; r < height; r++) {
        const unsigned char* src = rows + stride * (size_t)r;
        DWORD* dst = m_buf_bmp + (size_t)(top_down ? height - 1 - r : r) * (size_t)width;
        switch (bit_count) {
            case 1:
                convert_row_1(dst, src, width, lut);
                break;
            case 4:
                convert_row_4(dst, src, width, pairs);
                break;
            case 8:
                convert_row_8(dst, src, width, lut);
                break;
            default:
                convert_row_24(dst, src, width);
                break;
        }
    }
}

int qo_bitmap::row_padding(int width, int bits) {
    const long long bytes = ((long long)width * bits + 7) / 8;
    return (int)((4 - bytes % 4) % 4);
}
