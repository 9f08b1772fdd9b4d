// daver32: the settings store and its configuration file.
#include "config.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "path.h"
#include "string_buffer.h"
#include "text_file.h"

qo_config::qo_config() : m_head(NULL), m_indexed(true) {}

qo_config::~qo_config() {
    while (m_head != NULL) {
        qo_config_entry* entry = m_head;
        m_head = entry->m_next;
        entry->m_value = qo_string();
        entry->m_key = qo_string();
        delete entry;
    }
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

// The key as qo_equal_nocase sees it: whole characters, one-byte ones folded
// to lower case, so two keys compare equal exactly when these are the same.
// A lead byte keeps its second byte as it is; folding cannot make a lead byte.
bool fold_key(const char* key, std::string& folded) {
    try {
        folded.clear();
        qo_mbchar ch(&key);
        while (ch.size() != 0) {
            int code = ch.code();
            if (ch.size() == 2) {
                folded += (char)(code >> 8);
                folded += (char)(code & 0xFF);
            } else {
                folded += (char)(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
            }
            ch.read(&key);
        }
    } catch (...) {
        return false;
    }
    return true;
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
    qo_string_buffer key(256, 0x100000);
    const char* line = reader.read_line();
    for (; line != NULL; line = reader.read_line()) {
        // The walk only reads the line.
        const char* p = qo_skip_blanks(const_cast<char*>(line));
        if (*p == 0 || *p == '#' || *p == ';') {
            continue;
        }
        key.clear();
        int comma = 0;
        while (*p != 0) {
            qo_mbchar ch(&p);
            if (ch.code() == 9 || ch.code() == 32) {
                break;
            }
            if (ch.code() == ',') {
                comma = 1;
                break;
            }
            // Once a character has not fitted, later ones would not follow on
            // from the kept text: the key stays cut there.
            if (key.is_success()) {
                key.append(ch);
            }
        }
        p = qo_skip_blanks(const_cast<char*>(p));
        if (!comma) {
            qo_mbchar ch(&p);
            if (ch.code() != ',') {
                qo_log_warning("qo_config::read_config_file(%s): %s have no comma\n", path, key.c_str());
                continue;
            }
        }
        p = qo_skip_blanks(const_cast<char*>(p));
        set(qo_string(key.c_str()), qo_string(qo_strdup(p)));
    }
}

qo_config_entry* qo_config::find(const char* name) {
    qo_assert(name != NULL);
    if (name == NULL) {
        return NULL;
    }
    std::string folded;
    if (m_indexed && fold_key(name, folded)) {
        auto found = m_index.find(folded);
        return found != m_index.end() ? found->second : NULL;
    }
    for (qo_config_entry* entry = m_head; entry != NULL; entry = entry->m_next) {
        if (qo_equal_nocase(entry->m_key.c_str(), name)) {
            return entry;
        }
    }
    return NULL;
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
    qo_config_entry* entry = find(key.c_str());
    if (entry != NULL) {
        qo_string previous = entry->m_value;
        entry->m_value = value;
        return previous;
    }
    entry = new (std::nothrow) qo_config_entry{key, value, m_head};
    if (entry != NULL) {
        m_head = entry;
        std::string folded;
        if (m_indexed) {
            try {
                m_indexed = fold_key(entry->m_key.c_str(), folded) && m_index.emplace(folded, entry).second;
            } catch (...) {
                m_indexed = false;
            }
            if (!m_indexed) {
                m_index.clear();
            }
        }
    }
    return qo_string("");
}
