// Arbitrary bytes through the bitmap decoder: the input is a whole file, and
// what follows its 14-byte file header goes to set_dib as read hands it over.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "bitmap.h"
#include "log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refusals report; the fuzzer needs no log file.
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 14 || size - 14 > 0x7FFFFFFF) {
        return 0;
    }
    const size_t length = size - 14;
    if (length >= 12) {
        // A run-length stream of a few bytes may claim a picture of a gigabyte;
        // the reader allows it, the fuzzer has no time for it. Courses are at
        // most 1024 x 1024.
        int32_t width;
        int32_t height;
        memcpy(&width, data + 18, 4);
        memcpy(&height, data + 22, 4);
        if ((int64_t)width * (int64_t)height > (1 << 20) || (int64_t)width * (int64_t)height < -(1 << 20)) {
            return 0;
        }
    }
    // A block of exactly the data's size, so that any read past it is caught.
    uint8_t* block = static_cast<uint8_t*>(malloc(length ? length : 1));
    if (block == nullptr) {
        return 0;
    }
    memcpy(block, data + 14, length);
    qo_bitmap bmp;
    if (bmp.set_dib(reinterpret_cast<BITMAPINFOHEADER*>(block), (int)length)) {
        // Touch every pixel so that a buffer smaller than its size shows.
        volatile DWORD sum = 0;
        for (size_t i = 0; i < (size_t)bmp.m_width * (size_t)bmp.m_height; i++) {
            sum = sum + bmp.m_buf_bmp[i];
        }
        if (bmp.m_bmi.bmiHeader.biSizeImage != (DWORD)(4 * (size_t)bmp.m_width * (size_t)bmp.m_height)) {
            abort();
        }
    }
    free(block);
    return 0;
}
