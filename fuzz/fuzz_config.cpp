// Arbitrary bytes through the configuration parser.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "config.h"
#include "fuzz_scratch.h"

namespace {

std::string dump(const qo_config& config) {
    std::string text;
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        text += e->m_key.c_str();
        text += '\1';
        text += e->m_value.c_str();
        text += '\2';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz_scratch::write_input("input.conf", data, size);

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
    std::string before = dump(config);
    if (config.read_config_file(path.c_str()) != 1) {
        abort();
    }
    std::string after = dump(config);
    if (before != after) {
        abort();
    }
    (void)config.get_value("map");
    (void)config.get_string("inside_size");
    return 0;
}
