// A short drive from the input: the course, the start and the keys all come
// from the fuzzer's bytes, each output is made in memory.
//
// The bytes: start x, start y, inside_size (one byte each), the length of the
// keys (one byte), the keys, then the course file.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "bitmap.h"
#include "course.h"
#include "fuzz_drive_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_drive::quiet_log();
    if (size < 4 || size < 4 + (size_t)data[3]) {
        return 0;
    }
    const int x = data[0];
    const int y = data[1];
    const std::string inside = std::to_string((int)data[2]);
    const char* keys = reinterpret_cast<const char*>(data + 4);
    const size_t keys_length = data[3];
    const uint8_t* file = data + 4 + keys_length;
    const size_t file_size = size - 4 - keys_length;

    // Small courses only, so that each run stays short; the window's limits
    // are the reader's own business and fuzzed by the bitmap target.
    qo_bitmap course;
    int w = 0;
    int h = 0;
    if (!course.read_memory(file, file_size, 128, 128, &w, &h)) {
        if ((w != 0 || h != 0) && w <= 128 && h <= 128) {
            abort();
        }
        return 0;
    }
    orvik_run::drive d;
    d.set_course(course, CourseInsideSize(inside.c_str()));
    if (!d.place(x, y)) {
        return 0;
    }
    fuzz_drive::drive_and_report(d, keys, keys_length, 2000, fuzz_drive::picture_for(size));
    return 0;
}
