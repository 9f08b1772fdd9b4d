// Arbitrary bytes through the line reader, from memory, in the mode the
// first byte picks: one reading a run, so each mode gets the runs.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "log.h"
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Bad marks and odd lengths report; the fuzzer needs no log file.
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int mode = modes[data[0] % (sizeof modes / sizeof modes[0])];
    ++data;
    --size;
    qo_text_file reader;
    if (!reader.open_memory(data, size, mode, "input.txt")) {
        return 0;
    }
    // The end is null, and null again after it; each line consumes data,
    // which bounds the loop.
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
    return 0;
}
