// Arbitrary bytes through the line reader in every mode.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "log.h"
#include "text_file.h"

namespace {

std::string scratch_dir;

void remove_scratch() {
    unlink((scratch_dir + "/input.txt").c_str());
    unlink((scratch_dir + "/fuzz.log").c_str());
    for (int n = 1; n <= 9; ++n) {
        unlink((scratch_dir + "/fuzz.log." + std::to_string(n)).c_str());
    }
    rmdir(scratch_dir.c_str());
}

// One scratch folder per process, holding the input file and the log.
const std::string& input_path() {
    static std::string path;
    if (path.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/orvik-fuzz-XXXXXX";
        char* dir = mkdtemp(&pattern[0]);
        if (dir == nullptr) {
            abort();
        }
        scratch_dir = dir;
        atexit(remove_scratch);
        path = scratch_dir + "/input.txt";
        qo_log_set_path((scratch_dir + "/fuzz.log").c_str());
    }
    return path;
}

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
    const std::string& path = input_path();
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    if (size > 0 && fwrite(data, 1, size, f) != size) {
        abort();
    }
    fclose(f);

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
