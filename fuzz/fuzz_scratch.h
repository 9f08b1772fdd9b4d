// A scratch folder per fuzzing process, holding the input file and the log,
// removed at exit.
#ifndef ORVIK_FUZZ_SCRATCH_H
#define ORVIK_FUZZ_SCRATCH_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "log.h"

namespace fuzz_scratch {

inline std::string& dir() {
    static std::string path;
    return path;
}

inline std::string& input_name() {
    static std::string name;
    return name;
}

inline void remove_all() {
    unlink((dir() + "/" + input_name()).c_str());
    unlink((dir() + "/fuzz.log").c_str());
    for (int n = 1; n <= 9; ++n) {
        unlink((dir() + "/fuzz.log." + std::to_string(n)).c_str());
    }
    rmdir(dir().c_str());
}

// The input file's path; the first call makes the folder and sends the log there.
inline const std::string& input_path(const char* name) {
    static std::string path;
    if (path.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/orvik-fuzz-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        if (made == nullptr) {
            abort();
        }
        dir() = made;
        input_name() = name;
        atexit(remove_all);
        path = dir() + "/" + name;
        qo_log_set_path((dir() + "/fuzz.log").c_str());
    }
    return path;
}

// Writes the fuzzer's bytes as the input file and returns its path.
inline const std::string& write_input(const char* name, const uint8_t* data, size_t size) {
    const std::string& path = input_path(name);
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    if (size > 0 && fwrite(data, 1, size, f) != size) {
        abort();
    }
    fclose(f);
    return path;
}

}  // namespace fuzz_scratch

#endif
