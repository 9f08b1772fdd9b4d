// Arbitrary bytes through the configuration parser.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "config.h"
#include "log.h"

namespace {

std::string scratch_dir;

void remove_scratch() {
    unlink((scratch_dir + "/input.conf").c_str());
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
        path = scratch_dir + "/input.conf";
        qo_log_set_path((scratch_dir + "/fuzz.log").c_str());
    }
    return path;
}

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

    qo_config config;
    if (config.read_config_file(path.c_str()) != 1) {
        abort();
    }
    // Every entry must be found again by its own key, and reading again must
    // change no value (the later file wins, and it is the same file).
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        if (config.find(e->m_key.c_str()) != e) {
            abort();
        }
    }
    std::string before;
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        before += e->m_key.c_str();
        before += '\1';
        before += e->m_value.c_str();
        before += '\2';
    }
    if (config.read_config_file(path.c_str()) != 1) {
        abort();
    }
    std::string after;
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        after += e->m_key.c_str();
        after += '\1';
        after += e->m_value.c_str();
        after += '\2';
    }
    if (before != after) {
        abort();
    }
    (void)config.get_value("map");
    (void)config.get_string("inside_size");
    return 0;
}
