// A configuration's entries as one text, to compare two readings.
#ifndef ORVIK_FUZZ_CONFIG_DUMP_H
#define ORVIK_FUZZ_CONFIG_DUMP_H

#include <string>

#include "config.h"

inline std::string config_dump(const qo_config& config) {
    std::string text;
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        text += e->m_key.c_str();
        text += '\1';
        text += e->m_value.c_str();
        text += '\2';
    }
    return text;
}

#endif
