// Arbitrary bytes through the line reader in every mode.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fuzz_scratch.h"
#include "text_file.h"

namespace {

const int modes[] = {
    qo_text_file::RAW,
    qo_text_file::UTF8,
    qo_text_file::UTF8 | qo_text_file::RAW,
    qo_text_file::WIDE_CHAR,
    qo_text_file::WIDE_CHAR | qo_text_file::LOW_BYTE_FIRST,
    qo_text_file::CHECK_BOM | qo_text_file::RAW,
    qo_text_file::UTF16_LE_BOM,
    qo_text_file::UTF16_BE_BOM,
    // Modes whose result is open, still bound to stay inside their buffers.
    0,
    qo_text_file::LOW_BYTE_FIRST,
    qo_text_file::WIDE_CHAR | qo_text_file::UTF8,
    qo_text_file::WIDE_CHAR | qo_text_file::RAW,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_scratch::write_input("input.txt", data, size);

    qo_text_file reader;
    for (int mode : modes) {
        if (!reader.open(path.c_str(), mode)) {
            continue;
        }
        // A zero unit at the start of a line gives null with data behind it,
        // so the end is two nulls in a row; each null consumes data, which bounds the loop.
        int nulls = 0;
        size_t guard = 0;
        while (nulls < 2 && guard++ <= size + 2) {
            const char* line = reader.read_line();
            if (line == nullptr) {
                ++nulls;
                continue;
            }
            nulls = 0;
            // Touch every byte the caller may read.
            volatile size_t length = strlen(line);
            (void)length;
        }
        if (nulls < 2) {
            abort();
        }
    }
    return 0;
}
