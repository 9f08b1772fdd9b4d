// The line reader's file path: the bytes after the first written as a file
// are read in the mode the first byte picks; for one input in eight (by their
// length) they must give the lines they give from memory, which has a target
// of its own.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz_scratch.h"
#include "log.h"
#include "text_file.h"

namespace {

const int modes[] = {qo_text_file::RAW, qo_text_file::UTF8, qo_text_file::UTF16_LE_BOM,
                     qo_text_file::UTF16_BE_BOM, qo_text_file::WIDE_CHAR};

std::string lines(qo_text_file& reader, size_t size) {
    std::string out;
    size_t guard = 0;
    while (guard++ <= size + 1) {
        const char* line = reader.read_line();
        if (line == nullptr) {
            return out;
        }
        out += line;
        out += '\n';
    }
    abort();
}

// The same walk without keeping the text.
void drain(qo_text_file& reader, size_t size) {
    for (size_t guard = 0; guard <= size + 1; ++guard) {
        if (reader.read_line() == nullptr) {
            return;
        }
    }
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_scratch::input_path("input.txt");
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int mode = modes[data[0] % (sizeof modes / sizeof modes[0])];
    // By the length: the corpus' first bytes are mostly the five modes.
    const bool compare = size % 8 == 0;
    ++data;
    --size;
    const std::string& path = fuzz_scratch::write_input("input.txt", data, size);
    qo_text_file from_file;
    const int opened = from_file.open(path.c_str(), mode);
    if (!compare) {
        if (opened) {
            drain(from_file, size);
        }
        return 0;
    }
    qo_text_file from_memory;
    if (opened != from_memory.open_memory(data, size, mode, "x")) {
        abort();
    }
    if (opened && lines(from_file, size) != lines(from_memory, size)) {
        abort();
    }
    return 0;
}
