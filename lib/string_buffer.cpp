// daver32: the string buffer.
#include "string_buffer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

qo_string_buffer::qo_string_buffer(int initial_capacity, int maximum_capacity)
    : m_data(nullptr),
      m_capacity(0),
      m_length(0),
      m_success(1),
      m_initial_capacity(initial_capacity),
      m_maximum_capacity(maximum_capacity == 0 ? initial_capacity : maximum_capacity),
      m_format_area(0) {
    grow();
}

qo_string_buffer::~qo_string_buffer() {
    delete[] m_data;
}

int qo_string_buffer::grow() {
    if (m_capacity >= m_maximum_capacity) {
        return 0;
    }
    // Computed wide: the half step above a million must not overflow near INT_MAX.
    long long next;
    if (m_capacity > 1000000) {
        next = static_cast<long long>(m_capacity) + m_capacity / 2;
    } else if (m_capacity > 100000) {
        next = static_cast<long long>(m_capacity) + 100000;
    } else if (m_capacity == 0) {
        next = m_initial_capacity;
    } else {
        next = static_cast<long long>(m_capacity) * 2;
    }
    if (next > m_maximum_capacity) {
        next = m_maximum_capacity;
    }
    if (next <= 0) {
        return 0;
    }
    char* block = new (std::nothrow) char[static_cast<size_t>(next) + 3];
    if (block == nullptr) {
        return 0;
    }
    block[next] = '\0';
    block[0] = '\0';
    if (m_length > 0 && m_data != nullptr) {
        memcpy(block, m_data, static_cast<size_t>(m_length) + 1);
    }
    delete[] m_data;
    m_data = block;
    m_capacity = static_cast<int>(next);
    return 1;
}

void qo_string_buffer::clear() {
    m_length = 0;
    m_success = 1;
    if (m_data != nullptr) {
        m_data[0] = '\0';
    }
}

const char* qo_string_buffer::c_str() const {
    return m_data != nullptr ? m_data : "";
}

int qo_string_buffer::append(const char* text) {
    return append(text, text != nullptr ? static_cast<int>(strlen(text)) : 0);
}

// Bytes that are characters of their own, copied at once; false (with what
// fitted copied) when the buffer cannot grow for them all.
int qo_string_buffer::append_run(const char* text, size_t n) {
    while (static_cast<size_t>(m_length) + n > static_cast<size_t>(m_capacity)) {
        if (!grow()) {
            // A double-byte character may already hang one byte over.
            size_t fit = m_capacity > m_length ? static_cast<size_t>(m_capacity - m_length) : 0;
            if (fit > 0) {
                memcpy(m_data + m_length, text, fit);
                m_length += static_cast<int>(fit);
            }
            m_success = 0;
            if (m_data != nullptr) {
                m_data[m_length] = '\0';
            }
            return 0;
        }
    }
    memcpy(m_data + m_length, text, n);
    m_length += static_cast<int>(n);
    return 1;
}

int qo_string_buffer::append(const char* text, int n) {
    // Leading ASCII within the count goes in at once; the rest (and the
    // character after the count, which asks for room as before) one by one.
    if (text != nullptr && n > 0) {
        size_t run = qo_ascii_prefix(text, strnlen(text, static_cast<size_t>(n)));
        if (run > 0 && !append_run(text, run)) {
            return 0;
        }
        text += run;
        n -= static_cast<int>(run);
    }
    const char* cursor = text;
    qo_mbchar ch(&cursor);
    int remaining = n;
    while (ch.size() != 0) {
        if (m_length + ch.size() > m_capacity) {
            if (!grow()) {
                m_success = 0;
                if (m_data != nullptr) {
                    m_data[m_length] = '\0';
                }
                return 0;
            }
        }
        remaining -= ch.size();
        if (remaining < 0) {
            break;
        }
        char* out = m_data + m_length;
        ch.write(&out);
        m_length += ch.size();
        ch.read(&cursor);
    }
    if (m_data != nullptr) {
        m_data[m_length] = '\0';
    }
    return m_success;
}

int qo_string_buffer::append(const qo_mbchar& ch) {
    if (ch.size() == 0) {
        return m_success;
    }
    if (m_length + ch.size() > m_capacity) {
        if (!grow()) {
            m_success = 0;
            return 0;
        }
    }
    char* out = m_data + m_length;
    ch.write(&out);
    *out = '\0';
    m_length += ch.size();
    return m_success;
}

int qo_string_buffer::vformat(const char* pattern, va_list args) {
    // Two bytes past the area, so that a text cut at the area's end can be terminated.
    char area[2048 + 2];
    char* text = area;
    size_t size = 2048;
    // What an append can still take: the room up to the maximum, and the one
    // byte of a double-byte character that may hang over it.
    long long room = static_cast<long long>(m_maximum_capacity) - m_length + 1;
    int result = 0;
    for (;;) {
        va_list attempt;
        va_copy(attempt, args);
        errno = 0;
        int n = _vsnprintf(text, size, pattern, attempt);
        int error = errno;
        va_end(attempt);
        if (n >= 0 && static_cast<size_t>(n) < size) {
            result = append(text);
            break;
        }
        // -1 is also an output error (a character the locale cannot write, a
        // text past INT_MAX): only a shortage is worth another attempt.
        if (n < 0 && error != 0 && error != ERANGE) {
            m_success = 0;
            break;
        }
        // The area already holds more than can be appended: append that much,
        // which fails where the maximum is reached.
        if (static_cast<long long>(size) > room) {
            text[size] = '\0';
            result = append(text);
            break;
        }
        // Past this the size would overflow.
        if (size > static_cast<size_t>(0x7FFFFFFF) / 2) {
            m_success = 0;
            break;
        }
        if (text != area) {
            free(text);
        }
        size *= 2;
        text = static_cast<char*>(malloc(size + 2));
        if (text == nullptr) {
            m_success = 0;
            return 0;
        }
        if (static_cast<int>(size) > m_format_area) {
            m_format_area = static_cast<int>(size);
        }
    }
    if (text != area) {
        free(text);
    }
    return result;
}

int qo_string_buffer::format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    int result = vformat(pattern, args);
    va_end(args);
    return result;
}
