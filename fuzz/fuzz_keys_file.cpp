// A keys file's bytes, from memory: its UTF-8 mark passed over, the keys
// after it read as the key string is, and the mark making no difference.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "drive.h"

using orvik_run::key_run;

namespace {

struct parsed {
    int ok;
    std::string runs;
    std::string error;
    long long presses;
};

parsed read_keys_file(const std::string& bytes) {
    parsed p{0, "", "", 0};
    size_t at = orvik_run::keys_file_start(bytes.data(), bytes.size());
    p.ok = orvik_run::parse_keys(
        bytes.data() + at, bytes.size() - at, 5,
        [&](const key_run& r) {
            p.runs += r.letter + std::to_string(r.count) + (r.until_stop ? "*" : "") + " ";
            p.presses += r.count;
        },
        p.error);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    parsed plain = read_keys_file(bytes);
    if (!plain.ok && plain.error.empty()) {
        abort();
    }
    // The same file saved with a mark in front reads the same, unless it has one already.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        parsed marked = read_keys_file("\xEF\xBB\xBF" + bytes);
        if (marked.ok != plain.ok || marked.runs != plain.runs || marked.error != plain.error) {
            abort();
        }
    }
    // Each run is one letter's presses in a row: a run never follows one of
    // the same letter unless one of the two presses until the robot stays.
    std::vector<key_run> runs;
    std::string error;
    size_t at = orvik_run::keys_file_start(bytes.data(), bytes.size());
    if (orvik_run::parse_keys(bytes.data() + at, bytes.size() - at, 5, runs, error)) {
        for (size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].letter == runs[i - 1].letter && !runs[i].until_stop && !runs[i - 1].until_stop) {
                abort();
            }
        }
    }
    return 0;
}
