// 32-bit bottom-up pictures and off-screen canvases.
#ifndef DAVER32_BITMAP_H
#define DAVER32_BITMAP_H

#include <stddef.h>

#include "daver32.h"

class qo_bitmap {
public:
    qo_bitmap();
    virtual ~qo_bitmap();

    void clear();
    int create(int width, int height);
    int copy_from(const qo_bitmap& source);
    int draw(HDC dc, int x, int y, int width = 0, int height = 0);
    int get_width() const { return m_width; }
    int get_height() const { return m_height; }

    // Pictures wider or taller than the limits are refused after their
    // headers, before anything is allocated for their pixels.
    enum { MAX_SIDE = 16384 };
    // The file is read until its end, whatever size it states (a pipe states
    // none). When its headers state a picture past the limits, the stated
    // size goes to `stated_width` and `stated_height` (0, 0 for any other
    // failure) and nothing is reported; without `stated_width` such a
    // picture is reported as one that is not a bitmap.
    int read(const char* path, int max_width = MAX_SIDE, int max_height = MAX_SIDE, int* stated_width = 0,
             int* stated_height = 0);
    // The same from a whole file's bytes in memory; reports nothing.
    int read_memory(const void* data, size_t size, int max_width = MAX_SIDE, int max_height = MAX_SIDE,
                    int* stated_width = 0, int* stated_height = 0);
    // The size a bitmap file states, from its headers alone (a few dozen
    // bytes); 0 when the file is missing or its headers are not a picture
    // that read takes. Reports nothing: read says why a file is refused.
    static int read_size(const char* path, int* width, int* height);
    // `length`: the bytes that follow the file header, the info header included.
    int set_dib(BITMAPINFOHEADER* header, int length, int max_width = MAX_SIDE, int max_height = MAX_SIDE);

    int m_width;
    int m_height;
    DWORD* m_buf_bmp;
    BITMAPINFO m_bmi;

protected:
    // Fills the buffer from packed rows of 1, 4, 8 or 24 bits, bottom row first
    // unless `top_down`. The rows and every colour they name are known to be
    // there; `color_count` < 0 means a full table for the bit count.
    void convert_pixels(int bit_count, const unsigned char* rows, const RGBQUAD* colors, int top_down = 0,
                        int color_count = -1);
    static int row_padding(int width, int bits);

private:
    // set_dib with the rows' position that the file header states (-1: none).
    int decode_dib(const unsigned char* dib, unsigned long long length, long long rows_offset, int max_width,
                   int max_height);

    // The buffer is owned by one image; copy_from makes copies.
    qo_bitmap(const qo_bitmap&);
    qo_bitmap& operator=(const qo_bitmap&);
};

class qo_memory_dc {
public:
    qo_memory_dc();
    ~qo_memory_dc();

    HDC create(int width, int height);

    int m_width;
    int m_height;
    HDC m_hdc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old_bitmap;

private:
    void release();
    qo_memory_dc(const qo_memory_dc&);
    qo_memory_dc& operator=(const qo_memory_dc&);
};

#endif
