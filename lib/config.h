// daver32: the settings store, filled from "key, value" lines of a configuration file.
#ifndef DAVER32_CONFIG_H
#define DAVER32_CONFIG_H

#include <stddef.h>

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
    struct slot;
    struct fold_block;

    void read_lines(qo_text_file& reader, const char* path);
    // One line's key (`length` bytes, not terminated) and value.
    void store(const char* key, size_t length, const char* value);
    // Folds `length` bytes of `key` into m_fold, as qo_equal_nocase compares,
    // and gives its hash; false when m_fold cannot hold it.
    bool fold(const char* key, size_t length, unsigned long long* hash);
    // The entry whose folded key is the one in m_fold.
    qo_config_entry* find_folded(unsigned long long hash) const;
    qo_config_entry* walk(const char* name) const;
    // A new entry, indexed under the key folded into m_fold (null `hash`:
    // the fold could not be made, and the index is given up).
    void add(const qo_string& key, const qo_string& value, const unsigned long long* hash);
    bool index(qo_config_entry* entry, unsigned long long hash);
    bool grow_index();
    const char* keep_folded();
    void drop_index();
    bool reserve_fold(size_t length);

    qo_config_entry* m_head;
    // Each entry by its key folded as qo_equal_nocase compares (open
    // addressing, the folded texts kept in blocks of their own), so that a
    // file of many keys costs a look-up a line, not a walk of the list.
    // Without room for it, the list is walked instead.
    slot* m_slots;
    size_t m_slot_count;
    size_t m_slot_used;
    fold_block* m_blocks;
    // The key last folded, padded with zeros to whole 8-byte words.
    char* m_fold;
    size_t m_fold_capacity;
    size_t m_fold_length;
    bool m_indexed;
};

#endif
