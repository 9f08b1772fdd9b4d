// daver32: the settings store, filled from "key, value" lines of a configuration file.
#ifndef DAVER32_CONFIG_H
#define DAVER32_CONFIG_H

#include <stddef.h>

#include <string>
#include <unordered_map>

#include "daver32.h"

class qo_text_file;

struct qo_config_entry {
    qo_string m_key;
    qo_string m_value;
    qo_config_entry* m_next;
};

class qo_config {
public:
    qo_config();
    ~qo_config();
    qo_config(const qo_config&) = delete;
    qo_config& operator=(const qo_config&) = delete;

    // The executable's own file: its path with ".conf", else with ".ini".
    int read_default_config_file(int report_missing);
    // Adds the entries of one file; a later value wins for a key read before.
    int read_config_file(const char* path);
    // The same from bytes in memory; `name` stands for the path in the reports.
    int read_config_memory(const void* data, size_t size, const char* name);

    // Keys compare as ASCII letters without regard to case.
    qo_config_entry* find(const char* name);
    int exists(const char* name);
    qo_string get_string(const char* name);
    // Owned by the entry; null when the key is absent.
    const char* get_value(const char* name);
    // Returns the previous value, or an empty text when the key is new.
    qo_string set(qo_string key, qo_string value);
    // The newest entry; the list runs to the oldest.
    const qo_config_entry* head() const { return m_head; }

private:
    void read_lines(qo_text_file& reader, const char* path);

    qo_config_entry* m_head;
    // Each entry by its key folded as qo_equal_nocase compares, so that a
    // file of many keys costs a look-up a line, not a walk of the list.
    // Without room for it, the list is walked instead.
    std::unordered_map<std::string, qo_config_entry*> m_index;
    bool m_indexed;
};

#endif
