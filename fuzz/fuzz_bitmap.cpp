// Arbitrary bytes as a course file through the bitmap reader, from memory as
// qo_bitmap::read hands a file's bytes over, under the course loader's
// limits. Pictures of any stated size reach the reader, which must refuse the
// large ones from their headers and say their size. Every other input (by
// their length) is read again with the narrower vector loops, which must give
// the same pixels.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <sanitizer/asan_interface.h>

#include <string>

#include "bitmap.h"
#include "bitmap_decode.h"
#include "log.h"

namespace {

const int k_limit = 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refusals report; the fuzzer needs no log file.
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes are the fuzzer's own block, so any read past them is caught.
    int width = 0;
    int height = 0;
    qo_bitmap bmp;
    if (bmp.read_memory(data, size, k_limit, k_limit, &width, &height)) {
        if (bmp.m_width < 1 || bmp.m_width > k_limit || bmp.m_height < 1 || bmp.m_height > k_limit) {
            abort();
        }
        if (width != 0 || height != 0) {
            abort();
        }
        // A buffer smaller than its size shows as memory the sanitizer
        // guards; asked for the whole range at once, as a loop over every
        // pixel would cost more than the reading under the instrumentation.
        if (__asan_region_is_poisoned(
                bmp.m_buf_bmp, (size_t)bmp.m_width * (size_t)bmp.m_height * sizeof(DWORD)) != nullptr) {
            abort();
        }
        const BITMAPINFOHEADER& h = bmp.m_bmi.bmiHeader;
        if (h.biSizeImage != (DWORD)(4 * (size_t)bmp.m_width * (size_t)bmp.m_height) || h.biPlanes != 1 ||
            h.biBitCount != 32 || h.biHeight != bmp.m_height) {
            abort();
        }
    } else if (bmp.m_buf_bmp != nullptr ||
               ((width != 0 || height != 0) && width <= k_limit && height <= k_limit)) {
        // A size is told back only for a picture past the limits.
        abort();
    }
    // The narrower vector loops give the same answer and the same pixels.
    if (size % 2 != 0) {
        return 0;
    }
    for (int widest = 1; widest >= 0; widest--) {
        qo_dib::use_vectors(widest);
        qo_bitmap narrow;
        const int read = narrow.read_memory(data, size, k_limit, k_limit);
        qo_dib::use_vectors(2);
        if (read != (bmp.m_buf_bmp != nullptr) ||
            (read && (narrow.m_width != bmp.m_width || narrow.m_height != bmp.m_height ||
                      memcmp(narrow.m_buf_bmp, bmp.m_buf_bmp,
                             (size_t)bmp.m_width * (size_t)bmp.m_height * sizeof(DWORD)) != 0))) {
            abort();
        }
    }
    return 0;
}
