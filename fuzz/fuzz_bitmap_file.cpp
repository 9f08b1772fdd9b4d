// The bitmap reader's file path: the bytes written as a file and read by
// qo_bitmap::read; for one input in eight (by their length) they must give
// what they give from memory, pixels and stated size. The memory reader has
// a target of its own.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bitmap.h"
#include "fuzz_scratch.h"
#include "log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_scratch::input_path("input.bmp");
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_scratch::write_input("input.bmp", data, size);
    qo_bitmap from_file;
    int fw = -1, fh = -1, mw = -1, mh = -1;
    const int file_read = from_file.read(path.c_str(), 1024, 1024, &fw, &fh);
    if (size % 8 != 0) {
        return 0;
    }
    qo_bitmap from_memory;
    const int memory_read = from_memory.read_memory(data, size, 1024, 1024, &mw, &mh);
    // A file whose headers say too much is refused before the rest is read,
    // with the size the headers state; from memory the same.
    if (file_read != memory_read || fw != mw || fh != mh) {
        abort();
    }
    if (file_read &&
        (from_file.m_width != from_memory.m_width || from_file.m_height != from_memory.m_height ||
         memcmp(from_file.m_buf_bmp, from_memory.m_buf_bmp,
                (size_t)from_file.m_width * (size_t)from_file.m_height * sizeof(DWORD)) != 0)) {
        abort();
    }
    return 0;
}
