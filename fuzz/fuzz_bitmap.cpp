// Arbitrary bytes as a course file through the bitmap reader, under the
// course loader's limits: the size from the headers alone, then the whole
// read. Pictures of any stated size reach the reader, which must refuse the
// large ones after their headers. Each input is read again with the
// narrower vector loops, which must give the same pixels.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bitmap.h"
#include "bitmap_decode.h"
#include "fuzz_scratch.h"
#include "log.h"

namespace {

const int k_limit = 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_scratch::input_path("input.bmp");
    // Refusals report; the fuzzer needs no log file.
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // read hands set_dib a buffer of exactly the file's size, so any read
    // past it is caught.
    const std::string& path = fuzz_scratch::write_input("input.bmp", data, size);
    int width = 0;
    int height = 0;
    const int sized = qo_bitmap::read_size(path.c_str(), &width, &height);
    if (sized && (width < 1 || height < 1)) {
        abort();
    }
    qo_bitmap bmp;
    if (bmp.read(path.c_str(), k_limit, k_limit)) {
        if (bmp.m_width < 1 || bmp.m_width > k_limit || bmp.m_height < 1 || bmp.m_height > k_limit) {
            abort();
        }
        if (!sized || width != bmp.m_width || height != bmp.m_height) {
            abort();
        }
        // Touch every pixel so that a buffer smaller than its size shows.
        volatile DWORD sum = 0;
        for (size_t i = 0; i < (size_t)bmp.m_width * (size_t)bmp.m_height; i++) {
            sum = sum + bmp.m_buf_bmp[i];
        }
        const BITMAPINFOHEADER& h = bmp.m_bmi.bmiHeader;
        if (h.biSizeImage != (DWORD)(4 * (size_t)bmp.m_width * (size_t)bmp.m_height) || h.biPlanes != 1 ||
            h.biBitCount != 32 || h.biHeight != bmp.m_height) {
            abort();
        }
    } else if (bmp.m_buf_bmp != nullptr) {
        abort();
    }
    // The narrower vector loops give the same answer and the same pixels.
    for (int widest = 1; widest >= 0; widest--) {
        qo_dib::use_vectors(widest);
        qo_bitmap narrow;
        const int read = narrow.read(path.c_str(), k_limit, k_limit);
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
