// The configuration's file path: the bytes written as a file are read by
// read_config_file, and for one input in eight (by their length) they must
// give the entries they give from memory: the memory reader has its own
// target, and a second reading on every run would halve the runs.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "config.h"
#include "fuzz_config_dump.h"
#include "fuzz_scratch.h"
#include "log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_scratch::input_path("input.conf");
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_scratch::write_input("input.conf", data, size);
    qo_config from_file;
    if (from_file.read_config_file(path.c_str()) != 1) {
        abort();
    }
    if (size % 8 == 0) {
        qo_config from_memory;
        if (from_memory.read_config_memory(data, size, "x") != 1 ||
            config_dump(from_file) != config_dump(from_memory)) {
            abort();
        }
    }
    return 0;
}
