// Inside the bitmap reader: the headers of a device-independent bitmap as a
// plain description, that description checked against the bytes present, and
// one decoder per pixel format. Only bitmap.cpp uses it.
#ifndef DAVER32_BITMAP_DECODE_H
#define DAVER32_BITMAP_DECODE_H

#include <stddef.h>

#include "daver32.h"

namespace qo_dib {

enum format {
    INDEXED,  // 1, 4 or 8 bits through the colour table
    RGB24,
    RGB32,   // copied as stored
    MASKED,  // 16 or 32 bits with channel masks (plain 16 bits is 5-5-5)
    RLE8,
    RLE4,
};

enum verdict {
    ACCEPTED,
    CORE_HEADER,   // the 12-byte header of the oldest version
    NO_BIT_COUNT,  // biBitCount 0
    REFUSED,
};

// What the headers say. Every header version from the 40-byte one on begins
// with the same 40 bytes, which is all the first step reads; later versions
// add the masks (from 52 bytes on), the alpha mask (56) and colour-space data,
// which is ignored. Offsets count from the info header's first byte.
struct description {
    DWORD header_size;
    long long width;
    long long height;  // rows, always positive
    int top_down;      // a negative biHeight
    int bits;
    DWORD compression;
    format kind;

    // From the layout step.
    unsigned long long masks_at;  // 0 when the masks are implied
    unsigned long long table_at;
    unsigned long long colors;  // colour-table entries present in the data
    unsigned long long rows_at;
    unsigned long long stride;  // bytes from one row to the next
    DWORD masks[4];             // red, green, blue, alpha (MASKED only)
};

// The widest vectors the decoders may use where the processor has them: 0 for
// those the build targets, 1 for 256 bits, 2 (the default) for 512. Lets the
// tests run every path on one machine; not to be changed while decoding.
void use_vectors(int widest);

// Packed bytes of one row before its padding, and from one row to the next.
unsigned long long row_bytes(long long width, int bits);
unsigned long long row_stride(long long width, int bits);

// Reads the first 40 bytes of `dib`, which has `length` bytes in all (only the
// first 40 need be in memory): size, format and whether it is one the reader takes.
verdict describe(const unsigned char* dib, unsigned long long length, description& d);

// Places the masks, the colour table and the rows, and checks that each lies
// inside the `length` bytes of `dib`. `rows_offset` is where the file header
// says the rows start (bfOffBits less the file header), or -1: it is taken
// when it lies at or past the end of the headers and the table and the rows
// fit from there; otherwise the rows follow the table. 0 when something does
// not fit; then the masks are loaded.
int fit(description& d, const unsigned char* dib, unsigned long long length, long long rows_offset);

// Decodes the rows of a description that fit into `out` (width x height
// words, bottom row first). 0 when the data turn out to be unusable: a pixel
// names a colour past the table, or a run-length stream breaks off.
int decode(const description& d, const unsigned char* dib, unsigned long long length, DWORD* out);

// Packed rows of 1, 4, 8 or 24 bits, the paletted ones through `table`
// (`count` entries of 4 bytes; each index is checked against it when it holds
// fewer than 2^bits). 0 when an index is past the table.
int decode_packed(DWORD* out, int width, int height, int bits, const unsigned char* rows, size_t stride,
                  int top_down, const unsigned char* table, unsigned long long count);

}  // namespace qo_dib

#endif
