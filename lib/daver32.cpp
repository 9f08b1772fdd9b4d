// daver32: the report functions, the assertion check and the text helpers.
#include "daver32.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "log.h"

// ---- Reports and assertion checks ---------------------------------------

void qo_log_trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The three report functions differ only in the level passed first: 0 for trace, 1 for
    // warning, 2 for error.
    qo_log_write(0, format, args);
    va_end(args);
}

void qo_log_warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    qo_log_write(1, format, args);
    va_end(args);
}

void qo_log_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    qo_log_write(2, format, args);
    va_end(args);
}

const char* qo_source_base_name(const char* path) {
    if (path == nullptr) {
        return "";
    }
    // Either separator counts, so "src\lib/a.cpp" gives "a.cpp"; a path without one is returned
    // whole.
    const char* separator = qo_find_last_of(path, "\\/");
    return separator != nullptr ? separator + 1 : path;
}

void qo_assert_report(const char* condition, const char* file, int line) {
    MessageBeep(MB_ICONERROR);
    qo_log_write_assert(condition, file, line);
}

// ---- Text helpers and Shift-JIS characters ------------------------------

int qo_is_lead_byte(int c) {
    // A signed char holding 0x83 arrives as -125; the mask restores 0x83. The values from 0xA0 to
    // 0xDF, between the two ranges, are single-byte characters in Shift-JIS.
    c &= 0xFF;
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 1 : 0;
}

namespace {

int fold_ascii(int code) {
    return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
}

}  // namespace

int qo_equal_nocase(const char* a, const char* b) {
    // By whole characters, folding only one-byte ones: a second byte that
    // happens to be a letter's value must not make two keys equal.
    qo_mbchar ca(&a);
    qo_mbchar cb(&b);
    while (ca.size() != 0 && cb.size() != 0) {
        int x = ca.code();
        int y = cb.code();
        if (ca.size() == 1 && cb.size() == 1) {
            x = fold_ascii(x);
            y = fold_ascii(y);
        }
        if (x != y) {
            return 0;
        }
        ca.read(&a);
        cb.read(&b);
    }
    // Equal only if both texts ended together: "ab" against "abc" leaves the loop with cb still
    // holding 'c'.
    return ca.size() == 0 && cb.size() == 0 ? 1 : 0;
}

const char* qo_find_last_of(const char* text, const char* set) {
    const char* found = nullptr;
    if (text == nullptr || set == nullptr) {
        return nullptr;
    }
    // Forward by whole characters: the second byte of a double-byte character
    // may have the value of '\\' or another byte of the set.
    for (const char* p = text; *p != '\0';) {
        // A lead byte right before the terminator counts as a single byte; stepping by two there
        // would jump over the end of the text.
        if (qo_is_lead_byte(static_cast<unsigned char>(p[0])) && p[1] != '\0') {
            p += 2;
            continue;
        }
        // strchr also matches the terminating zero of the set, but the loop condition keeps a zero
        // *p from getting here.
        if (strchr(set, *p) != nullptr) {
            found = p;
        }
        ++p;
    }
    return found;
}

char* qo_skip_blanks(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return text + strspn(text, " \t");
}

size_t qo_ascii_prefix(const char* text, size_t n) {
    // 8 bytes a step: a comparison a byte costs much in an instrumented build.
    const unsigned long long high = 0x8080808080808080ULL;
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        unsigned long long word;
        memcpy(&word, text + i, 8);
        if ((word & high) != 0) {
            break;
        }
    }
    while (i < n && static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
    }
    return i;
}

// The copy comes from new[], so it must go back through delete[], as in qo_free_and_null, and not
// through free(). Null means either a null text or no memory.
char* qo_strdup(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t n = strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy != nullptr) {
        memcpy(copy, text, n);
    }
    return copy;
}

void qo_free_and_null(char** text) {
    delete[] * text;
    *text = nullptr;
}

// Returns the address of the terminator written, so a further call can append there. There is no
// length check: the destination must hold the source and its zero.
char* qo_strcpy(char* destination, const char* source) {
    while ((*destination = *source) != '\0') {
        ++destination;
        ++source;
    }
    return destination;
}

char* qo_chomp(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t n = strlen(text);
    // Strips the whole run of line-end bytes in place, so "a\r\n\r\n" becomes "a". Neither value
    // occurs as the second byte of a Shift-JIS character.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) {
        text[--n] = '\0';
    }
    return text;
}

// The maximum leaves out the terminator, so the destination needs maximum + 1 bytes. Returns the
// bytes copied, without the zero.
int qo_mbs_copy(char* destination, const char* source, int maximum) {
    int count = 0;
    int room = maximum;
    destination[0] = '\0';
    while (room > 0 && source[count] != '\0') {
        if (qo_is_lead_byte(static_cast<unsigned char>(source[count])) && source[count + 1] != '\0') {
            // Half a character is never written: two double-byte characters with a maximum of 3
            // give 2 bytes, not 3.
            if (room < 2) {
                break;
            }
            destination[count] = source[count];
            destination[count + 1] = source[count + 1];
            count += 2;
            room -= 2;
        } else {
            destination[count] = source[count];
            count += 1;
            room -= 1;
        }
    }
    destination[count] = '\0';
    return count;
}

int qo_atoi(const char* text) {
    // atoi's reading (leading white space, a sign, the digits up to the first
    // other character), held at the ends of int where atoi's result would be
    // undefined.
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    long long value = 0;
    const long long limit = negative ? -(long long)INT_MIN : (long long)INT_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) {
            value = limit;
        }
    }
    return (int)(negative ? -value : value);
}

void qo_mbchar::read(const char** cursor) {
    // At the end of the text the code stays 0 and the cursor does not move, so reading again there
    // is harmless.
    m_code = 0;
    if (*cursor == nullptr) {
        return;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    if (p[0] == 0) {
        return;
    }
    m_code = p[0];
    ++*cursor;
    if (qo_is_lead_byte(p[0]) && p[1] != 0) {
        // The lead byte goes in the high half: 0x83 followed by 0x5C gives 0x835C. A lead byte
        // with only the terminator after it keeps its one-byte code.
        m_code = static_cast<unsigned short>(p[0] * 256 + p[1]);
        ++*cursor;
    }
}

void qo_mbchar::write(char** out) const {
    // The reverse of read(): high byte first, and the cursor ends behind the last byte written. No
    // terminator is added.
    if (m_code > 255) {
        **out = static_cast<char>(m_code >> 8);
        ++*out;
    }
    **out = static_cast<char>(m_code & 0xFF);
    ++*out;
}

// ---- Reference-counted string bodies -------------------------------------

// Out of line, so that the inline handles never show the compiler a free on
// a path it cannot tell apart from the shared ones.
qo_text_body* qo_make_text_body(char* text) {
    // The body takes over the text, which must come from new[], and starts with a count of 1. If
    // the body cannot be allocated the text is freed here, so the caller must not use it
    // afterwards.
    qo_text_body* body = new (std::nothrow) qo_text_body{text, 1};
    if (body == nullptr) {
        delete[] text;
    }
    return body;
}

qo_text_body* qo_make_text_body_copy(const char* text, size_t length) {
    if (length > SIZE_MAX - sizeof(qo_text_body) - 1) {
        return nullptr;
    }
    char* block = new (std::nothrow) char[sizeof(qo_text_body) + length + 1];
    if (block == nullptr) {
        return nullptr;
    }
    char* copy = block + sizeof(qo_text_body);
    if (length > 0) {
        memcpy(copy, text, length);
    }
    copy[length] = '\0';
    return new (block) qo_text_body{copy, 1, true};
}

void qo_free_text_body(qo_text_body* body) {
    if (body->m_in_block) {
        body->~qo_text_body();
        delete[] reinterpret_cast<char*>(body);
        return;
    }
    delete[] body->m_text;
    body->m_text = nullptr;
    delete body;
}
