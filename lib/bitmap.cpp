// 32-bit bottom-up pictures, and reading Windows bitmap files into them.
#include "bitmap.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "bitmap_decode.h"
#include "data_file.h"
#include "file_info.h"

namespace {

// Each byte is widened to DWORD before its shift, so a top byte of 0x80 or more never shifts into
// the sign bit of an int. The bytes 36 00 00 00 (hex) give 54.
DWORD load_u32(const unsigned char* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

// Lengths and row offsets passed to qo_dib count from after these 14 bytes, so the constant is
// subtracted wherever a position in the whole file is handed on.
const int k_file_header = 14;
// The buffer starts on a cache line, so that the decoders' widest stores do
// not straddle two.
const std::align_val_t k_buffer_alignment = std::align_val_t(64);
// The shortest info header that describe accepts; longer ones begin with the same 40 bytes.
const int k_info_header = 40;

}  // namespace

// The pointer must be null before clear() runs, because clear() frees whatever it points to.
qo_bitmap::qo_bitmap() : m_width(0), m_height(0), m_buf_bmp(0) {
    clear();
}

qo_bitmap::~qo_bitmap() {
    clear();
}

// Returns the picture to the empty state: no buffer, 0 by 0. The reading methods start with it, so
// a refused input leaves an empty picture and not the previous one.
void qo_bitmap::clear() {
    // The buffer comes from the aligned form of new, so it has to be released by the aligned form
    // of delete with the same alignment.
    if (m_buf_bmp != 0) {
        ::operator delete[](m_buf_bmp, k_buffer_alignment);
    }
    m_buf_bmp = 0;
    m_width = 0;
    m_height = 0;
    memset(&m_bmi, 0, sizeof(m_bmi));
    m_bmi.bmiHeader.biSize = sizeof(m_bmi);
    m_bmi.bmiHeader.biPlanes = 1;
    m_bmi.bmiHeader.biBitCount = 32;
}

// Gives the picture a buffer of width * height words. When the size is unchanged the old buffer
// and its pixels are kept; a new buffer is not initialised, so the caller has to write every word.
// Any failure after the size comparison leaves the picture empty.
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
    // The limit is 1073741823 words: 16384 x 16384 (268435456 words) passes, 32768 x 32768
    // (1073741824 words) is one too many. The product is formed in 64 bits so that it cannot wrap
    // before this test.
    if (words > 0xFFFFFFFFull / 4) {
        return 0;
    }
    DWORD* buffer = 0;
    // A side of 0 is a success with a null buffer, which is why the other methods test the size or
    // the pointer before touching pixels.
    if (words > 0) {
        buffer = new (k_buffer_alignment, std::nothrow) DWORD[(size_t)words];
        if (buffer == 0) {
            return 0;
        }
    }
    // The members change only once the allocation has succeeded, so size and buffer always agree.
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

// Copies size and pixels. The header is not copied: it is the one create() or an earlier decode
// made for this object at the same size.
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

// Stretches the whole picture into the target rectangle. A width or height of 0 stands for the
// picture's own, each independently of the other.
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

namespace {

// A file read until its end, whatever its size says (a pipe says 0).
struct whole_input {
    // Owned by this struct, so each early return in read() frees it through the destructor.
    unsigned char* data = 0;
    size_t size = 0;
    size_t capacity = 0;
    ~whole_input() { free(data); }
    // Room for `more` bytes after the data; 0 past `limit` bytes in all or
    // when memory runs out.
    int reserve(size_t more, size_t limit) {
        // Written as a subtraction from the limit so that size + more cannot overflow; `more` is
        // tested first to keep limit - more from wrapping.
        if (more > limit || size > limit - more) {
            return 0;
        }
        if (size + more <= capacity) {
            return 1;
        }
        // Capacity doubles from 4096 until the request fits: 10001 bytes give 16384. Near the
        // limit it jumps to the limit itself, which the test above guarantees is enough, so the
        // loop ends.
        size_t grown = capacity < 4096 ? 4096 : capacity;
        while (grown < size + more) {
            grown = grown > limit / 2 ? limit : grown * 2;
        }
        // When realloc fails the old block stays valid and `data` still points to it, so the
        // destructor can free it.
        void* block = realloc(data, grown);
        if (block == 0) {
            return 0;
        }
        data = static_cast<unsigned char*>(block);
        capacity = grown;
        return 1;
    }
};

// A file is at most what a 32-bit size can state.
const size_t k_input_limit = 0x7FFFFFFF;

}  // namespace

// Reads in two stages: the first 54 bytes, from which an oversized picture is refused, then
// everything up to the end of the file, which read_memory() decodes.
int qo_bitmap::read(const char* path, int max_width, int max_height, int* stated_width, int* stated_height) {
    clear();
    if (stated_width != 0) {
        *stated_width = 0;
    }
    if (stated_height != 0) {
        *stated_height = 0;
    }
    // A file that cannot be examined at all is no error worth a report.
    if (path == 0 || path[0] == 0 || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        return 0;
    }
    // The size a regular file states is where reading starts; the data still
    // ends only where the file does.
    qo_file_info info(path);
    const int regular = qo_is_file(path);
    const bool sized = regular && info.exists();
    qo_data_file file;
    if (!file.open_read(path)) {
        qo_log_error("qo_bitmap::read(%s): Fail to open\n", path);
        return 0;
    }
    whole_input in;
    // The extra byte leaves room for the final read that finds the end, so a file of the stated
    // size needs no further growth. The limit is also one higher than a file may have, so that a
    // file too long by one byte is noticed below.
    const size_t hint = sized ? (size_t)info.size() : 0;
    if (!in.reserve((hint > 64 ? hint : 64) + 1, k_input_limit + 1)) {
        qo_log_error("qo_bitmap::read(%s): Fail to read file.\n", path);
        return 0;
    }
    // The headers first: a picture past the limits costs no more than them.
    const size_t head = k_file_header + k_info_header;
    // A read may return fewer bytes than asked, as a pipe does, so the headers are gathered in a
    // loop.
    while (in.size < head) {
        int got = file.read(in.data + in.size, (int)(head - in.size));
        if (got <= 0) {
            break;
        }
        in.size += (size_t)got;
    }
    if (in.size < 2 || in.data[0] != 'B' || in.data[1] != 'M') {
        qo_log_error("qo_bitmap::read(%s): Invalid header type\n", path);
        return 0;
    }
    // Fewer bytes mean that the input has already ended; read_memory() then refuses what there is.
    if (in.size == head) {
        // A file larger than any size it can state holds more than the headers need.
        const unsigned long long known = sized ? (unsigned long long)info.size() - k_file_header : ~0ull;
        qo_dib::description d;
        if (qo_dib::describe(in.data + k_file_header, known, d) == qo_dib::ACCEPTED &&
            (d.width > max_width || d.height > max_height)) {
            if (stated_width == 0) {
                qo_log_error("qo_bitmap::read(%s): Not Windows DIB\n", path);
            }
            if (stated_width != 0) {
                *stated_width = d.width > 0x7FFFFFFF ? 0x7FFFFFFF : (int)d.width;
            }
            if (stated_height != 0) {
                *stated_height = d.height > 0x7FFFFFFF ? 0x7FFFFFFF : (int)d.height;
            }
            return 0;
        }
        // Comes after the limits test, so an oversized picture is still answered with its stated
        // size.
        if (regular && !sized) {
            qo_log_error("qo_bitmap::read(%s): Fail to read file.\n", path);
            return 0;
        }
        for (;;) {
            if (in.size == in.capacity && !in.reserve(1, k_input_limit + 1)) {
                qo_log_error("qo_bitmap::read(%s): Fail to read file.\n", path);
                return 0;
            }
            size_t room = in.capacity - in.size;
            // The request is capped at 0x40000000 because the count is passed as an int.
            int got = file.read(in.data + in.size, room > 0x40000000 ? 0x40000000 : (int)room);
            if (got <= 0) {
                break;
            }
            in.size += (size_t)got;
        }
    }
    // The loops stop on a result of 0 or less, which may be the end or a failure; last_error()
    // tells the two apart.
    if (file.last_error() != 0 || in.size > k_input_limit) {
        qo_log_error("qo_bitmap::read(%s): Fail to read file.\n", path);
        return 0;
    }
    file.close();
    int width = 0;
    int height = 0;
    // Both sizes stay 0 unless the picture is past the limits, so a nonzero width below marks that
    // case.
    if (!read_memory(in.data, in.size, max_width, max_height, &width, &height)) {
        // A picture past the limits is the caller's to tell, when it asked.
        if (width == 0 || stated_width == 0) {
            qo_log_error("qo_bitmap::read(%s): Not Windows DIB\n", path);
        }
        if (stated_width != 0) {
            *stated_width = width;
        }
        if (stated_height != 0) {
            *stated_height = height;
        }
        return 0;
    }
    return 1;
}

// Tests the limits before decode_dib() so that the stated size can be handed back; decode_dib()
// tests them again for its other caller, set_dib().
int qo_bitmap::read_memory(const void* bytes, size_t size, int max_width, int max_height, int* stated_width,
                           int* stated_height) {
    clear();
    if (stated_width != 0) {
        *stated_width = 0;
    }
    if (stated_height != 0) {
        *stated_height = 0;
    }
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    if (data == 0 || size < k_file_header || data[0] != 'B' || data[1] != 'M') {
        return 0;
    }
    const unsigned long long length = (unsigned long long)size - k_file_header;
    qo_dib::description d;
    if (qo_dib::describe(data + k_file_header, length, d) == qo_dib::ACCEPTED &&
        (d.width > max_width || d.height > max_height)) {
        if (stated_width != 0) {
            *stated_width = d.width > 0x7FFFFFFF ? 0x7FFFFFFF : (int)d.width;
        }
        if (stated_height != 0) {
            *stated_height = d.height > 0x7FFFFFFF ? 0x7FFFFFFF : (int)d.height;
        }
        return 0;
    }
    // Bytes 10 to 13 hold the rows' position from the start of the file. Less the file header, 54
    // becomes 40, directly after a 40-byte info header. A value under 14 turns negative, which
    // fit() ignores, taking the rows to follow the colour table.
    return decode_dib(data + k_file_header, length, (long long)load_u32(data + 10) - k_file_header, max_width,
                      max_height);
}

// Works from the first 54 bytes and the file's size, without decoding. The outputs are written
// only on success.
int qo_bitmap::read_size(const char* path, int* width, int* height) {
    qo_file_info info(path);
    const int size = info.size();
    if (!info.exists() || size < k_file_header + k_info_header) {
        return 0;
    }
    qo_data_file file;
    unsigned char head[k_file_header + k_info_header];
    if (!file.open_read(path) || file.read(head, (int)sizeof head) != (int)sizeof head) {
        return 0;
    }
    qo_dib::description d;
    // A height of -2147483648 is negated to 2147483648, which an int cannot hold, hence the test
    // on height; a width comes from a signed 32-bit value and needs none.
    if (head[0] != 'B' || head[1] != 'M' ||
        qo_dib::describe(head + k_file_header, (unsigned long long)(size - k_file_header), d) !=
            qo_dib::ACCEPTED ||
        d.height > 0x7FFFFFFF) {
        return 0;
    }
    *width = (int)d.width;
    *height = (int)d.height;
    return 1;
}

int qo_bitmap::set_dib(BITMAPINFOHEADER* header, int length, int max_width, int max_height) {
    clear();
    // A negative length would become a huge one in the unsigned conversion below.
    if (length < 0) {
        return 0;
    }
    return decode_dib(reinterpret_cast<const unsigned char*>(header), (unsigned long long)length, -1,
                      max_width, max_height);
}

// Shared end of read_memory() and set_dib(): describe, fit, create, decode, then the header for
// draw(). The input must not lie in this picture's own buffer, which is freed first.
int qo_bitmap::decode_dib(const unsigned char* p, unsigned long long length, long long rows_offset,
                          int max_width, int max_height) {
    clear();
    qo_dib::description d;
    switch (qo_dib::describe(p, length, d)) {
        case qo_dib::ACCEPTED:
            break;
        case qo_dib::CORE_HEADER:
            qo_log_error("qo_bitmap::set_dib(): Not Windows DIB\n");
            return 0;
        case qo_dib::NO_BIT_COUNT:
            qo_assert(0);
            return 0;
        default:
            return 0;
    }
    // The order matters: the limits make the casts to int valid, and fit() both proves that the
    // rows are present and fills in the positions and masks decode() uses, all before memory is
    // allocated.
    if (d.width > max_width || d.height > max_height || !qo_dib::fit(d, p, length, rows_offset) ||
        !create((int)d.width, (int)d.height)) {
        return 0;
    }
    // Decoding can still fail midway, on an index past the colour table or a run-length stream
    // without its end mark, so the half-filled buffer is dropped.
    if (!qo_dib::decode(d, p, length, m_buf_bmp)) {
        clear();
        return 0;
    }

    // The file's header, rewritten to describe the 32-bit buffer without a
    // colour table: what draw hands to the platform.
    memcpy(&m_bmi.bmiHeader, p, sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    // Positive even when the file's height was negative: decode() has already put the rows in
    // bottom-up order.
    h.biHeight = m_height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)((size_t)m_width * (size_t)m_height * 4);
    h.biClrUsed = 0;
    return 1;
}

void qo_bitmap::convert_pixels(int bit_count, const unsigned char* rows, const RGBQUAD* colors, int top_down,
                               int color_count) {
    if (m_height <= 0 || m_width <= 0 || m_buf_bmp == 0) {
        return;
    }
    // decode_packed() treats every depth but 24 as indexed, with a table of 256 words, so 16 or 32
    // must not reach it.
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) {
        if (bit_count == 0) {
            qo_assert(0);
        }
        return;
    }
    // The entries of a full table: 2, 16 or 256 for 1, 4 or 8 bits, and 0 for 24 bits, which has
    // none.
    const unsigned long long full = bit_count <= 8 ? 1ull << bit_count : 0;
    qo_dib::decode_packed(m_buf_bmp, m_width, m_height, bit_count, rows,
                          (size_t)qo_dib::row_stride(m_width, bit_count), top_down,
                          reinterpret_cast<const unsigned char*>(colors),
                          color_count < 0 ? full : (unsigned long long)color_count);
}

// Bytes that fill a row up to a multiple of four: 5 pixels of 24 bits take 15 bytes in a stride of
// 16, so the padding is 1.
int qo_bitmap::row_padding(int width, int bits) {
    return (int)(qo_dib::row_stride(width, bits) - qo_dib::row_bytes(width, bits));
}
