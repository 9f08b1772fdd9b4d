// daver32: the settings store and its configuration file.
#include "config.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "path.h"
#include "text_file.h"

// One key in the index: its hash, its folded text and its entry; a slot
// without an entry is free.
struct qo_config::slot {
    unsigned long long m_hash;
    const char* m_folded;
    size_t m_length;
    qo_config_entry* m_entry;
};

// Room for folded keys; the texts behind the header never move.
struct qo_config::fold_block {
    fold_block* m_next;
    size_t m_size;
    size_t m_used;

    char* text() { return reinterpret_cast<char*>(this + 1); }
};

qo_config::qo_config()
    : m_head(NULL),
      m_slots(NULL),
      m_slot_count(0),
      m_slot_used(0),
      m_blocks(NULL),
      m_fold(NULL),
      m_fold_capacity(0),
      m_fold_length(0),
      m_indexed(true) {}

qo_config::~qo_config() {
    while (m_head != NULL) {
        qo_config_entry* entry = m_head;
        m_head = entry->m_next;
        entry->m_value = qo_string();
        entry->m_key = qo_string();
        delete entry;
    }
    drop_index();
    delete[] m_fold;
}

int qo_config::read_default_config_file(int report_missing) {
    qo_path exe;
    if (read_config_file(exe.with_extension(".conf"))) {
        return 1;
    }
    if (read_config_file(exe.with_extension(".ini"))) {
        return 1;
    }
    if (report_missing) {
        qo_log_warning("qo_config::read_default_config_file() : Does not exist default config file for %s",
                       exe.path());
    }
    return 0;
}

namespace {

// Anything there that is not a folder: a regular file, or a pipe or a device
// that a script hands over (/dev/stdin, <(...)), read until its end.
int is_readable_entry(const char* path) {
    if (path == NULL || path[0] == 0) {
        return 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The whole of the file, until its end whatever its size claims; the caller
// frees it.
int read_whole(const char* path, unsigned char** data, size_t* size) {
    FILE* stream = fopen(path, "rb");
    if (stream == NULL) {
        // The reader's own report, as when it opened the file itself.
        qo_log_error("qo_text_file::open(%s,mode:%x): Fail to open.", path, (unsigned)qo_text_file::RAW);
        return 0;
    }
    unsigned char* bytes = NULL;
    size_t capacity = 0;
    size_t used = 0;
    int ok = 1;
    for (;;) {
        if (used == capacity) {
            size_t grown = capacity == 0 ? size_t(qo_text_file::READ_BLOCK) : capacity * 2;
            unsigned char* more =
                grown > capacity ? static_cast<unsigned char*>(realloc(bytes, grown)) : NULL;
            if (more == NULL) {
                ok = 0;
                break;
            }
            bytes = more;
            capacity = grown;
        }
        size_t n = fread(bytes + used, 1, capacity - used, stream);
        used += n;
        if (n == 0) {
            ok = ferror(stream) == 0;
            break;
        }
    }
    fclose(stream);
    if (!ok) {
        qo_log_error("qo_config::read_config_file(%s): Fail to read.", path);
        free(bytes);
        return 0;
    }
    *data = bytes;
    *size = used;
    return 1;
}

const unsigned long long HIGH_BITS = 0x8080808080808080ULL;

// Up to 8 bytes as one word, zeros after the end.
unsigned long long load_word(const char* p, size_t n) {
    unsigned long long w = 0;
    memcpy(&w, p, n < 8 ? n : 8);
    return w;
}

// The first byte above 0x7F in `n` bytes, or null.
const char* first_high_byte(const char* p, size_t n) {
    size_t ascii = qo_ascii_prefix(p, n);
    return ascii < n ? p + ascii : NULL;
}

// ASCII letters A to Z in a word of ASCII bytes to lower case: a byte's top
// bit is set by the first sum when it is 'A' or above, by the second when
// it is above 'Z'; no sum carries into the next byte.
unsigned long long lower_ascii_word(unsigned long long w) {
    unsigned long long from_a = w + 0x3F3F3F3F3F3F3F3FULL;
    unsigned long long past_z = w + 0x2525252525252525ULL;
    return w | ((from_a & ~past_z & HIGH_BITS) >> 2);
}

// Where a key that begins at `p` ends: at a blank, a comma or the end of the
// line, read by whole characters as qo_mbchar reads them, so a lead byte
// takes the byte after it along even when that is a blank or a comma.
const char* key_end(const char* p) {
    const char* stop = p + strcspn(p, "\t ,");
    for (;;) {
        // Below the first high byte every byte is a character of its own.
        const char* high = first_high_byte(p, (size_t)(stop - p));
        if (high == NULL) {
            return stop;
        }
        p = high + (qo_is_lead_byte(high[0]) && high[1] != 0 ? 2 : 1);
        if (p > stop) {
            stop = p + strcspn(p, "\t ,");
        }
    }
}

// How much of a key of `length` bytes is kept: the whole characters that
// fit in the key's limit, a character that does not fit ending it.
size_t kept_length(const char* key, size_t length) {
    const size_t limit = 0x100000;
    if (length <= limit) {
        return length;
    }
    size_t at = 0;
    while (at < limit) {
        const char* high = first_high_byte(key + at, limit - at);
        if (high == NULL) {
            return limit;
        }
        at = (size_t)(high - key) + (qo_is_lead_byte(high[0]) ? 2 : 1);
    }
    return at > limit ? at - 2 : at;
}

}  // namespace

int qo_config::read_config_file(const char* path) {
    if (!is_readable_entry(path)) {
        return 0;
    }
    // Read whole first: the encoding is told from all of the bytes, and a
    // pipe can be read only once.
    unsigned char* bytes = NULL;
    size_t size = 0;
    if (!read_whole(path, &bytes, &size)) {
        return 0;
    }
    int done = read_config_memory(bytes, size, path);
    free(bytes);
    return done;
}

int qo_config::read_config_memory(const void* data, size_t size, const char* name) {
    qo_text_file reader;
    // UTF-8, with its byte-order mark or without (as Notepad saves it), is
    // read as UTF-8 and converted; anything else is the ANSI code page.
    if (!reader.open_memory(data, size, qo_text_file_mode_for(data, size), name)) {
        return 0;
    }
    read_lines(reader, name != NULL ? name : "");
    return 1;
}

void qo_config::read_lines(qo_text_file& reader, const char* path) {
    for (const char* line = reader.read_line(); line != NULL; line = reader.read_line()) {
        // The walk only reads the line.
        const char* p = qo_skip_blanks(const_cast<char*>(line));
        if (*p == 0 || *p == '#' || *p == ';') {
            continue;
        }
        const char* end = key_end(p);
        size_t length = kept_length(p, (size_t)(end - p));
        const char* q = *end == ',' ? end : qo_skip_blanks(const_cast<char*>(end));
        if (*q != ',') {
            // The key's text for the report; m_fold holds nothing needed now.
            const char* key = "";
            if (reserve_fold(length)) {
                memcpy(m_fold, p, length);
                m_fold[length] = 0;
                key = m_fold;
            }
            qo_log_warning("qo_config::read_config_file(%s): %s have no comma\n", path, key);
            continue;
        }
        store(p, length, qo_skip_blanks(const_cast<char*>(q + 1)));
    }
}

void qo_config::store(const char* key, size_t length, const char* value) {
    unsigned long long hash = 0;
    if (m_indexed && fold(key, length, &hash)) {
        qo_config_entry* entry = find_folded(hash);
        if (entry != NULL) {
            entry->m_value = qo_string(value, strlen(value));
            return;
        }
        qo_string made(key, length);
        // Without room for the key's text, the entry is what set makes of
        // the empty key it leaves.
        if (!made.is_empty() || length == 0) {
            add(made, qo_string(value, strlen(value)), &hash);
            return;
        }
    }
    set(qo_string(key, length), qo_string(value, strlen(value)));
}

bool qo_config::reserve_fold(size_t length) {
    // Whole words and one more: the fold and the hash read and write words,
    // and a text kept here for a report has its terminator.
    if (length > ((size_t)-1) / 2) {
        return false;
    }
    size_t needed = (length / 8 + 2) * 8;
    if (needed <= m_fold_capacity) {
        return true;
    }
    size_t size = m_fold_capacity > 0 ? m_fold_capacity : 64;
    while (size < needed) {
        size *= 2;
    }
    char* grown = new (std::nothrow) char[size];
    if (grown == NULL) {
        return false;
    }
    delete[] m_fold;
    m_fold = grown;
    m_fold_capacity = size;
    return true;
}

// The key as qo_equal_nocase sees it: whole characters, one-byte ones folded
// to lower case, so two keys compare equal exactly when these are the same.
// A lead byte keeps its second byte as it is; folding cannot make a lead
// byte, and the length stays the same.
bool qo_config::fold(const char* key, size_t length, unsigned long long* hash) {
    if (!reserve_fold(length)) {
        return false;
    }
    memset(m_fold + length / 8 * 8, 0, 8);
    size_t at = 0;
    while (at < length) {
        unsigned long long w = load_word(key + at, length - at);
        if ((w & HIGH_BITS) == 0) {
            // Bytes past the key are zeros, and stay so.
            w = lower_ascii_word(w);
            memcpy(m_fold + at, &w, 8);
            at += 8;
            continue;
        }
        const char* high = first_high_byte(key + at, length - at);
        size_t ascii = (size_t)(high - (key + at));
        w = lower_ascii_word(load_word(key + at, ascii));
        memcpy(m_fold + at, &w, ascii);
        at += ascii;
        // A lead byte at the end of the key stands alone; a byte above 0x7F
        // is no letter.
        size_t n = qo_is_lead_byte(key[at]) && at + 1 < length ? 2 : 1;
        memcpy(m_fold + at, key + at, n);
        at += n;
    }
    m_fold_length = length;
    unsigned long long h = 0x9E3779B97F4A7C15ULL ^ length;
    for (size_t i = 0; i < length; i += 8) {
        unsigned long long word;
        memcpy(&word, m_fold + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    *hash = h ^ (h >> 29);
    return true;
}

qo_config_entry* qo_config::find_folded(unsigned long long hash) const {
    if (m_slot_count == 0) {
        return NULL;
    }
    const size_t mask = m_slot_count - 1;
    for (size_t i = (size_t)hash & mask;; i = (i + 1) & mask) {
        const slot& s = m_slots[i];
        if (s.m_entry == NULL) {
            return NULL;
        }
        if (s.m_hash == hash && s.m_length == m_fold_length &&
            memcmp(s.m_folded, m_fold, m_fold_length) == 0) {
            return s.m_entry;
        }
    }
}

qo_config_entry* qo_config::walk(const char* name) const {
    for (qo_config_entry* entry = m_head; entry != NULL; entry = entry->m_next) {
        if (qo_equal_nocase(entry->m_key.c_str(), name)) {
            return entry;
        }
    }
    return NULL;
}

void qo_config::add(const qo_string& key, const qo_string& value, const unsigned long long* hash) {
    qo_config_entry* entry = new (std::nothrow) qo_config_entry{key, value, m_head};
    if (entry == NULL) {
        return;
    }
    m_head = entry;
    if (m_indexed && (hash == NULL || !index(entry, *hash))) {
        drop_index();
    }
}

// Adds the entry under the key in m_fold; false without room for it.
bool qo_config::index(qo_config_entry* entry, unsigned long long hash) {
    // At most three slots in four taken, so that a free one ends every probe.
    if ((m_slot_used + 1) * 4 > m_slot_count * 3 && !grow_index()) {
        return false;
    }
    const char* folded = keep_folded();
    if (folded == NULL) {
        return false;
    }
    const size_t mask = m_slot_count - 1;
    size_t i = (size_t)hash & mask;
    while (m_slots[i].m_entry != NULL) {
        i = (i + 1) & mask;
    }
    m_slots[i] = slot{hash, folded, m_fold_length, entry};
    ++m_slot_used;
    return true;
}

bool qo_config::grow_index() {
    size_t count = m_slot_count > 0 ? m_slot_count * 2 : 16;
    if (count < m_slot_count || count > ((size_t)-1) / sizeof(slot)) {
        return false;
    }
    slot* grown = new (std::nothrow) slot[count]();
    if (grown == NULL) {
        return false;
    }
    for (size_t j = 0; j < m_slot_count; ++j) {
        if (m_slots[j].m_entry != NULL) {
            size_t i = (size_t)m_slots[j].m_hash & (count - 1);
            while (grown[i].m_entry != NULL) {
                i = (i + 1) & (count - 1);
            }
            grown[i] = m_slots[j];
        }
    }
    delete[] m_slots;
    m_slots = grown;
    m_slot_count = count;
    return true;
}

// A lasting copy of the key in m_fold.
const char* qo_config::keep_folded() {
    const size_t length = m_fold_length;
    if (m_blocks == NULL || m_blocks->m_size - m_blocks->m_used < length) {
        // Small at first, as most files have a few keys; then up to 4 KiB.
        size_t room = m_blocks == NULL ? 256 : (m_blocks->m_size < 2048 ? m_blocks->m_size * 2 : 4096);
        room = length > room ? length : room;
        if (room > ((size_t)-1) - sizeof(fold_block)) {
            return NULL;
        }
        char* bytes = new (std::nothrow) char[sizeof(fold_block) + room];
        if (bytes == NULL) {
            return NULL;
        }
        m_blocks = new (bytes) fold_block{m_blocks, room, 0};
    }
    char* kept = m_blocks->text() + m_blocks->m_used;
    memcpy(kept, m_fold, length);
    m_blocks->m_used += length;
    return kept;
}

void qo_config::drop_index() {
    m_indexed = false;
    delete[] m_slots;
    m_slots = NULL;
    m_slot_count = 0;
    m_slot_used = 0;
    while (m_blocks != NULL) {
        fold_block* block = m_blocks;
        m_blocks = block->m_next;
        block->~fold_block();
        delete[] reinterpret_cast<char*>(block);
    }
}

qo_config_entry* qo_config::find(const char* name) {
    qo_assert(name != NULL);
    if (name == NULL) {
        return NULL;
    }
    unsigned long long hash;
    if (m_indexed && fold(name, strlen(name), &hash)) {
        return find_folded(hash);
    }
    return walk(name);
}

int qo_config::exists(const char* name) {
    return find(name) != NULL ? 1 : 0;
}

qo_string qo_config::get_string(const char* name) {
    qo_config_entry* entry = find(name);
    if (entry == NULL) {
        return qo_string("");
    }
    return entry->m_value;
}

const char* qo_config::get_value(const char* name) {
    if (!exists(name)) {
        return NULL;
    }
    // The entry keeps its share of the body, so the text outlives this handle.
    qo_string value = get_string(name);
    return value.c_str();
}

qo_string qo_config::set(qo_string key, qo_string value) {
    const char* name = key.c_str();
    unsigned long long hash = 0;
    bool folded = m_indexed && fold(name, strlen(name), &hash);
    qo_config_entry* entry = folded ? find_folded(hash) : walk(name);
    if (entry != NULL) {
        qo_string previous = entry->m_value;
        entry->m_value = value;
        return previous;
    }
    add(key, value, folded ? &hash : NULL);
    return qo_string("");
}
