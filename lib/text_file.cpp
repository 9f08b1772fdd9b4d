// daver32: the line reader for text files.
#include "text_file.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "data_file.h"

namespace {

// Room for `units` of text in the ANSI code page: four bytes a unit fit every
// page, so one pass does without asking for the length first (which costs a
// whole conversion); only text too long for that bound asks.
int ansi_bound(int units, const WCHAR* wide) {
    if (units <= INT_MAX / 4 - 4) {
        return units * 4;
    }
    return WideCharToMultiByte(CP_ACP, 0, wide, units, NULL, 0, NULL, NULL);
}

// `n` units of ASCII as bytes, four at a time.
void narrow_units(char* into, const char* units, size_t n) {
    size_t i = 0;
    for (; n - i >= 4; i += 4) {
        WCHAR four[4];
        memcpy(four, units + i * 2, sizeof four);
        into[i] = (char)four[0];
        into[i + 1] = (char)four[1];
        into[i + 2] = (char)four[2];
        into[i + 3] = (char)four[3];
    }
    for (; i < n; ++i) {
        WCHAR unit;
        memcpy(&unit, units + i * 2, sizeof unit);
        into[i] = (char)unit;
    }
}

// ASCII is the same on every ANSI code page and in UTF-8, so text of it alone
// needs no conversion: most lines of a configuration or a drive are such.
bool is_ascii(const char* text, size_t n) {
    return qo_ascii_prefix(text, n) == n;
}

// `count` units of 16-bit text (the line holds no zero unit), narrowed into
// `out` when they are ASCII alone; false (and nothing added) otherwise.
bool append_ascii_units(qo_string_buffer& out, const char* units, size_t count) {
    // Four units a step: a unit of ASCII has none of the bits 0xFF80.
    const unsigned long long high = 0xFF80FF80FF80FF80ULL;
    size_t i = 0;
    for (; count - i >= 4; i += 4) {
        unsigned long long word;
        memcpy(&word, units + i * 2, 8);
        if ((word & high) != 0) {
            return false;
        }
    }
    for (; i < count; ++i) {
        WCHAR unit;
        memcpy(&unit, units + i * 2, sizeof unit);
        if (unit >= 0x80) {
            return false;
        }
    }
    char chunk[256 + 1];
    for (size_t done = 0; done < count;) {
        size_t n = count - done < 256 ? count - done : 256;
        narrow_units(chunk, units + done * 2, n);
        chunk[n] = 0;
        // A unit that does not fit ends the text, as with a conversion's.
        if (!out.append(chunk, (int)n)) {
            break;
        }
        done += n;
    }
    return true;
}

}  // namespace

// ---- qo_variant ------------------------------------------------------------

qo_variant::qo_variant(const WCHAR* text) : m_ansi(NULL) {
    // Both variants are initialised before anything is stored in them, because to_ansi and the
    // destructor hand them to VariantClear, which reads the type field to decide what to free.
    VariantInit(&m_source);
    VariantInit(&m_result);
    m_source.vt = VT_BSTR;
    // SysAllocString copies the text up to its zero unit, so the caller's buffer may change or go
    // away once the constructor returns.
    m_source.bstrVal = SysAllocString(text);
}

qo_variant::~qo_variant() {
    VariantClear(&m_source);
    VariantClear(&m_result);
    delete[] m_ansi;
    m_ansi = NULL;
}

const char* qo_variant::to_ansi() {
    // A result left over from an earlier call is dropped rather than leaked.
    VariantClear(&m_result);
    if (FAILED(VariantChangeType(&m_result, &m_source, 0, VT_BSTR)) || m_result.vt != VT_BSTR) {
        return "";
    }
    BSTR text = m_result.bstrVal;
    UINT length = SysStringLen(text);
    if (text == NULL || length == 0 || length > INT_MAX) {
        return "";
    }
    int n = ansi_bound((int)length, text);
    if (n <= 0 || n > INT_MAX - 4) {
        return "";
    }
    char* ansi = new (std::nothrow) char[(size_t)n + 4];
    if (ansi == NULL) {
        return "";
    }
    int written = WideCharToMultiByte(CP_ACP, 0, text, (int)length, ansi, n, NULL, NULL);
    if (written <= 0 || written > n) {
        delete[] ansi;
        return "";
    }
    ansi[written] = 0;
    delete[] m_ansi;
    m_ansi = ansi;
    return m_ansi;
}

// ---- qo_utf8_string --------------------------------------------------------

namespace {

// The units before the first zero one, four at a time: a word has a zero
// unit exactly when a unit's top bit comes out of the sum set where the
// unit's own was clear.
int units_before_zero(const WCHAR* wide, int units) {
    const unsigned long long ones = 0x0001000100010001ULL;
    const unsigned long long tops = 0x8000800080008000ULL;
    int w = 0;
    for (; units - w >= 4; w += 4) {
        unsigned long long word;
        memcpy(&word, wide + w, sizeof word);
        if (((word - ones) & ~word & tops) != 0) {
            break;
        }
    }
    while (w < units && wide[w] != 0) {
        ++w;
    }
    return w;
}

// Bytes of UTF-8 that ansi_of_utf8 converts without an allocation of its own.
const int SHORT_TEXT = 255;

template <typename T>
void free_unless(T* buffer, T* stack) {
    if (buffer != stack) {
        delete[] buffer;
    }
}

// `utf8` in the ANSI code page, handed to `keep` (text and length) for the
// result; empty where it cannot be converted.
template <typename Keep>
auto convert_utf8(const char* utf8, Keep keep) -> decltype(keep("", 0)) {
    if (utf8 == NULL) {
        return keep("", 0);
    }
    // A byte gives at most one unit (four give two): one pass does without
    // asking for the length first.
    size_t bytes = strlen(utf8) + 1;
    if (bytes > (size_t)(INT_MAX / 2 - 1)) {
        return keep("", 0);
    }
    if (is_ascii(utf8, bytes - 1)) {
        return keep(utf8, bytes - 1);
    }
    int n = (int)bytes;
    // A line of a usual length converts on the stack: two allocations a line
    // cost as much as its conversion under a sanitizer.
    WCHAR wide_room[SHORT_TEXT + 1];
    char ansi_room[SHORT_TEXT * 4 + 1];
    // One unit more than the conversion may fill, so the terminator always fits.
    WCHAR* wide = n <= SHORT_TEXT ? wide_room : new (std::nothrow) WCHAR[(size_t)n + 1];
    if (wide == NULL) {
        return keep("", 0);
    }
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, n);
    if (units <= 0 || units > n) {
        free_unless(wide, wide_room);
        return keep("", 0);
    }
    wide[units] = 0;
    int w = units_before_zero(wide, units);
    // The result is made once, from the text or empty.
    const char* converted = "";
    size_t converted_length = 0;
    char* ansi = NULL;
    int m = w > 0 ? ansi_bound(w, wide) : 0;
    if (m > 0 && m < INT_MAX) {
        ansi = m <= SHORT_TEXT * 4 ? ansi_room : new (std::nothrow) char[(size_t)m + 1];
        if (ansi != NULL) {
            int written = WideCharToMultiByte(CP_ACP, 0, wide, w, ansi, m, NULL, NULL);
            if (written > 0 && written <= m) {
                ansi[written] = 0;
                converted = ansi;
                converted_length = (size_t)written;
            }
        }
    }
    auto result = keep(converted, converted_length);
    free_unless(ansi, ansi_room);
    free_unless(wide, wide_room);
    return result;
}

qo_string ansi_of_utf8(const char* utf8) {
    return convert_utf8(utf8, [](const char* text, size_t n) { return qo_string(text, n); });
}

}  // namespace

qo_string qo_utf8_string::to_ansi() const {
    return ansi_of_utf8(text());
}

// ---- qo_text_file ----------------------------------------------------------

qo_text_file::qo_text_file()
    : m_stream(NULL),
      m_path(NULL),
      m_memory(NULL),
      m_memory_size(0),
      m_memory_pos(0),
      m_open(0),
      m_read_pos(0),
      m_read_count(0),
      m_line(NULL),
      m_line_length(0),
      m_line_capacity(0),
      m_unget_char(NIL),
      m_conversion(256, 0x100000),
      m_ansi(NULL),
      m_ansi_capacity(0),
      m_mode(RAW) {}

qo_text_file::~qo_text_file() {
    free(m_line);
    m_line = NULL;
    m_line_capacity = 0;
    m_line_length = 0;
    delete[] m_ansi;
    m_ansi = NULL;
    m_ansi_capacity = 0;
    close();
}

void qo_text_file::close() {
    if (m_stream != NULL) {
        fclose(m_stream);
    }
    m_stream = NULL;
    m_memory = NULL;
    m_memory_size = 0;
    m_memory_pos = 0;
    m_open = 0;
    qo_free_and_null(&m_path);
}

int qo_text_file::open(const char* path, int mode) {
    m_mode = mode;
    qo_assert(path != NULL);
    if (path == NULL || path[0] == 0) {
        return 0;
    }
    close();
    m_read_pos = 0;
    m_read_count = 0;
    m_line_length = 0;
    m_unget_char = NIL;
    m_path = qo_strdup(path);
    m_stream = fopen(path, "rb");
    if (m_stream == NULL) {
        qo_log_error("qo_text_file::open(%s,mode:%x): Fail to open.", path, (unsigned)mode);
        close();
        return 0;
    }
    m_open = 1;
    if ((mode & CHECK_BOM) != 0 && !check_bom()) {
        close();
        return 0;
    }
    return 1;
}

int qo_text_file::open_memory(const void* data, size_t size, int mode, const char* name) {
    m_mode = mode;
    close();
    m_read_pos = 0;
    m_read_count = 0;
    m_line_length = 0;
    m_unget_char = NIL;
    m_path = qo_strdup(name != NULL ? name : "");
    m_memory = static_cast<const unsigned char*>(data);
    m_memory_size = data != NULL ? size : 0;
    m_open = 1;
    if ((mode & CHECK_BOM) != 0 && !check_bom()) {
        close();
        return 0;
    }
    return 1;
}

// Takes up to `count` bytes of the data; fewer only at its end.
size_t qo_text_file::take_bytes(unsigned char* into, size_t count) {
    if (m_stream != NULL) {
        return fread(into, 1, count, m_stream);
    }
    size_t left = m_memory_size - m_memory_pos;
    size_t n = count < left ? count : left;
    if (n > 0) {
        memcpy(into, m_memory + m_memory_pos, n);
        m_memory_pos += n;
    }
    return n;
}

int qo_text_file::check_bom() {
    if (m_stream != NULL) {
        fseek(m_stream, 0, SEEK_SET);
    }
    m_memory_pos = 0;
    unsigned char first;
    unsigned char second;
    const char* expect;
    if (m_mode == UTF16_BE_BOM) {
        first = 0xFE;
        second = 0xFF;
        expect = "qo_text_file::open(%s,mode:%x): Invalid BOM(%x,%x), expect FEFF\n";
    } else if (m_mode == UTF16_LE_BOM) {
        first = 0xFF;
        second = 0xFE;
        expect = "qo_text_file::open(%s,mode:%x): Invalid BOM(%x,%x), expect FFFE\n";
    } else {
        return 1;
    }
    const char* path = m_path != NULL ? m_path : "";
    unsigned char mark[2];
    if (take_bytes(mark, 2) < 2) {
        qo_log_error("qo_text_file::open(%s,mode:%x): Can't read  BOM.", path, (unsigned)m_mode);
        return 0;
    }
    if (mark[0] != first || mark[1] != second) {
        qo_log_error(expect, path, (unsigned)m_mode, (unsigned)mark[0], (unsigned)mark[1]);
        return 0;
    }
    return 1;
}

// The next byte of the data, or -1 at its end.
int qo_text_file::fetch_byte() {
    if (m_read_pos >= m_read_count) {
        m_read_count = (int)take_bytes(m_read_buffer, READ_BLOCK);
        m_read_pos = 0;
    }
    if (m_read_pos >= m_read_count) {
        return -1;
    }
    return m_read_buffer[m_read_pos++];
}

// The next character of the file, or -1 at the end of the data.
int qo_text_file::fetch_char() {
    int ch = fetch_byte();
    if (ch < 0) {
        return -1;
    }
    if ((m_mode & WIDE_CHAR) != 0) {
        // The second byte may open the next block.
        int second = fetch_byte();
        if (second < 0) {
            // A lone trailing byte: its partner is missing, so it counts as 0.
            qo_log_error("qo_text_file::UNICODEファイルなのにデータ量が奇数になっている\n");
            second = 0;
        }
        // The pair is first joined with the high byte in front, then swapped below for
        // low-byte-first data: the bytes 41 00 give 0x4100 and after the swap 0x0041.
        ch = ch * 256 + second;
    }
    if ((m_mode & LOW_BYTE_FIRST) != 0) {
        ch = ((ch & 0xFF) << 8) | ((ch >> 8) & 0xFF);
    }
    return ch;
}

// The put-back slot holds one character and NIL, which is 0, marks it empty. It is emptied before
// the character is returned, so read_line may fill it again at once.
int qo_text_file::next_char() {
    if (m_unget_char != NIL) {
        int ch = m_unget_char;
        m_unget_char = NIL;
        return ch;
    }
    return fetch_char();
}

// Adds one character to the line; 0 when the line buffer cannot grow (the
// character is then dropped and the line comes out cut).
int qo_text_file::store_char(int ch) {
    // Two bytes stay in reserve for the zeros finish_line adds. With a capacity of 2048, a byte at
    // length 2045 still fits and leaves 2046 and 2047 for the zeros; at length 2046 the buffer
    // grows first.
    if (m_line_length + 2 >= m_line_capacity) {
        // Doubling, which keeps the capacity a multiple of the step: a long
        // line costs a few copies instead of one for every 2048 bytes.
        unsigned step = m_line_capacity > 0 ? (unsigned)m_line_capacity : (unsigned)LINE_STEP;
        // room is the largest multiple of LINE_STEP that can still be added without passing
        // INT_MAX. At a capacity of 2^30 it is 2^30 - 2048, so doubling is cut to that; after that
        // it is 0 and growth ends.
        unsigned room = ((unsigned)INT_MAX - (unsigned)m_line_capacity) / LINE_STEP * LINE_STEP;
        if (step > room) {
            step = room;
        }
        if (step == 0) {
            return 0;
        }
        unsigned size = (unsigned)m_line_capacity;
        void* grown = qo_grow_buffer(m_line, &size, step);
        if (grown == NULL) {
            return 0;
        }
        m_line = static_cast<char*>(grown);
        m_line_capacity = (int)size;
    }
    if ((m_mode & WIDE_CHAR) != 0) {
        // The unit is stored in the machine's own order, whatever order the file had, because
        // finish_line reads the buffer back as WCHAR. The length counts bytes, hence the step of
        // 2.
        WCHAR unit = (WCHAR)ch;
        memcpy(m_line + m_line_length, &unit, sizeof unit);
        m_line_length += 2;
    } else {
        m_line[m_line_length] = (char)(ch & 0xFF);
        m_line_length += 1;
    }
    return 1;
}

// Stores the characters already read up to the next zero, CR or LF (or the
// end of the block) as store_char would one by one: a line costs a few
// copies, not a call for each character.
void qo_text_file::store_run() {
    if (m_unget_char != NIL) {
        return;
    }
    if ((m_mode & WIDE_CHAR) != 0) {
        store_wide_run();
        return;
    }
    // A byte turned around is a character of its own kind: left to next_char.
    if ((m_mode & LOW_BYTE_FIRST) != 0) {
        return;
    }
    while (m_read_pos < m_read_count) {
        const unsigned char* from = m_read_buffer + m_read_pos;
        size_t left = (size_t)(m_read_count - m_read_pos);
        const void* stop = memchr(from, 10, left);
        if (stop != NULL) {
            left = (size_t)(static_cast<const unsigned char*>(stop) - from);
        }
        stop = memchr(from, 13, left);
        if (stop != NULL) {
            left = (size_t)(static_cast<const unsigned char*>(stop) - from);
        }
        stop = memchr(from, 0, left);
        if (stop != NULL) {
            left = (size_t)(static_cast<const unsigned char*>(stop) - from);
        }
        if (left == 0) {
            return;
        }
        // What fits without growing goes in at once; the byte after it goes
        // through store_char, which grows the buffer (or drops the byte).
        int room = m_line_capacity - 2 - m_line_length;
        size_t n = room > 0 ? ((size_t)room < left ? (size_t)room : left) : 0;
        if (n > 0) {
            memcpy(m_line + m_line_length, from, n);
            m_line_length += (int)n;
            m_read_pos += (int)n;
        } else {
            store_char(m_read_buffer[m_read_pos++]);
        }
    }
}

// The same for 16-bit text; a unit cut by the end of the block is left to
// next_char, which reads the next block for its second byte.
void qo_text_file::store_wide_run() {
    const bool swapped = (m_mode & LOW_BYTE_FIRST) != 0;
    while (m_read_count - m_read_pos >= 2) {
        int room = m_line_capacity - 2 - m_line_length;
        if (room <= 0) {
            const unsigned char* p = m_read_buffer + m_read_pos;
            int ch = swapped ? p[1] * 256 + p[0] : p[0] * 256 + p[1];
            if (ch == 0 || ch == 10 || ch == 13) {
                return;
            }
            m_read_pos += 2;
            store_char(ch);
            continue;
        }
        // Units that fit without growing, each store leaving 2 bytes free.
        int fit = (room + 1) / 2;
        char* into = m_line + m_line_length;
        int taken = 0;
        while (taken < fit && m_read_count - m_read_pos >= 2) {
            const unsigned char* p = m_read_buffer + m_read_pos;
            unsigned ch = swapped ? (unsigned)p[1] * 256 + p[0] : (unsigned)p[0] * 256 + p[1];
            if (ch == 0 || ch == 10 || ch == 13) {
                m_line_length += taken * 2;
                return;
            }
            WCHAR unit = (WCHAR)ch;
            memcpy(into + taken * 2, &unit, sizeof unit);
            ++taken;
            m_read_pos += 2;
        }
        m_line_length += taken * 2;
    }
}

const char* qo_text_file::read_line() {
    if (!m_open) {
        return NULL;
    }
    m_line_length = 0;
    for (;;) {
        store_run();
        int ch = next_char();
        if (ch < 0) {
            return m_line_length > 0 ? finish_line() : NULL;
        }
        // A zero character is no text and no line end: it is passed over, so
        // that no data behind it is lost and the lines around it read as if
        // it were not there.
        if (ch == 0) {
            continue;
        }
        if (ch == 13) {
            int next = next_char();
            while (next == 0) {
                next = next_char();
            }
            if (next != 10) {
                qo_assert(m_unget_char == NIL);
                m_unget_char = (WCHAR)(next > 0 ? next : NIL);
            }
            return finish_line();
        }
        if (ch == 10) {
            return finish_line();
        }
        store_char(ch);
    }
}

const char* qo_text_file::reread_line(int mode) {
    if ((mode & WIDE_CHAR) != (m_mode & WIDE_CHAR)) {
        return NULL;
    }
    m_mode = mode;
    return finish_line();
}

const char* qo_text_file::finish_line() {
    if (m_line_length == 0) {
        return "";
    }
    // Growth keeps length + 1 inside the buffer; an odd length leaves room
    // for one byte more, so the line also ends as a whole 16-bit zero unit.
    m_line[m_line_length] = 0;
    m_line[m_line_length + 1] = 0;
    if ((m_line_length & 1) != 0) {
        m_line[m_line_length + 2] = 0;
    }
    if ((m_mode & UTF8) != 0) {
        const char* text = m_line;
        if (m_line_length >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
            (unsigned char)text[2] == 0xBF) {
            text += 3;
        }
        // A line of ASCII alone is its own ANSI text.
        if (is_ascii(text, (size_t)(m_line + m_line_length - text))) {
            return text;
        }
        // Into the reader's own buffer: a line costs no allocation of its own.
        return convert_utf8(text, [this](const char* ansi, size_t n) { return keep_converted(ansi, n); });
    }
    if ((m_mode & RAW) != 0) {
        return m_line;
    }
    m_conversion.clear();
    if (append_ascii_units(m_conversion, m_line, (size_t)m_line_length / 2)) {
        return m_conversion.c_str();
    }
    {
        qo_variant wide(reinterpret_cast<const WCHAR*>(m_line));
        m_conversion.append(wide.to_ansi());
    }
    return m_conversion.c_str();
}

// The converted line, kept until the next; empty when there is no room.
const char* qo_text_file::keep_converted(const char* text, size_t n) {
    if (n >= m_ansi_capacity) {
        size_t size = m_ansi_capacity > 0 ? m_ansi_capacity : 256;
        while (size <= n && size <= ((size_t)-1) / 2) {
            size *= 2;
        }
        char* grown = size > n ? new (std::nothrow) char[size] : NULL;
        if (grown == NULL) {
            return "";
        }
        delete[] m_ansi;
        m_ansi = grown;
        m_ansi_capacity = size;
    }
    memcpy(m_ansi, text, n);
    m_ansi[n] = 0;
    return m_ansi;
}

// ---- Telling UTF-8 from the ANSI code page ---------------------------------

namespace {

// Well-formed UTF-8, one byte at a time, across the blocks of a file: no
// overlong form, no surrogate, nothing above U+10FFFF, no character cut off.
struct qo_utf8_check {
    int m_needed = 0;       // continuation bytes still to come
    unsigned m_low = 0x80;  // the range the next continuation byte must lie in
    unsigned m_high = 0xBF;
    bool m_valid = true;
    bool m_high_bytes = false;

    void take(unsigned b) {
        if (m_needed > 0) {
            if (b < m_low || b > m_high) {
                m_valid = false;
                return;
            }
            --m_needed;
            m_low = 0x80;
            m_high = 0xBF;
            return;
        }
        if (b < 0x80) {
            return;
        }
        m_high_bytes = true;
        if (b >= 0xC2 && b <= 0xDF) {
            m_needed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_needed = 2;
            m_low = b == 0xE0 ? 0xA0 : 0x80;
            m_high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_needed = 3;
            m_low = b == 0xF0 ? 0x90 : 0x80;
            m_high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            m_valid = false;
        }
    }
};

}  // namespace

int qo_text_file_mode_for(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return qo_text_file::UTF8;
    }
    qo_utf8_check check;
    for (size_t i = 0; i < size && check.m_valid; i++) {
        // Between characters a run of ASCII changes nothing: passed over at once.
        if (check.m_needed == 0) {
            i += qo_ascii_prefix(reinterpret_cast<const char*>(bytes) + i, size - i);
            if (i >= size) {
                break;
            }
        }
        check.take(bytes[i]);
    }
    return check.m_valid && check.m_needed == 0 && check.m_high_bytes ? qo_text_file::UTF8
                                                                      : qo_text_file::RAW;
}
