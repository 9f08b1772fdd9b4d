// Arbitrary bytes through the configuration parser, from memory.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "config.h"
#include "fuzz_config_dump.h"
#include "log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Lines without a comma report; the fuzzer needs no log file.
    qo_log_set_enabled(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qo_config config;
    if (config.read_config_memory(data, size, "input.conf") != 1) {
        abort();
    }
    // Every entry must be found again by its own key, and reading again must
    // change no value (the later bytes win, and they are the same).
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        if (config.find(e->m_key.c_str()) != e) {
            abort();
        }
    }
    // Reading again goes through the store's update of every key; it costs
    // a second run, so one input in eight, by their length, takes it.
    if (size % 8 == 0) {
        std::string before = config_dump(config);
        if (config.read_config_memory(data, size, "input.conf") != 1) {
            abort();
        }
        if (config_dump(config) != before) {
            abort();
        }
    }
    (void)config.get_value("map");
    (void)config.get_string("inside_size");
    return 0;
}
