// daver32: the line reader for text files (ANSI, UTF-8, UTF-16 of either byte order).
#ifndef DAVER32_TEXT_FILE_H
#define DAVER32_TEXT_FILE_H

#include <stdio.h>

#include "daver32.h"
#include "string_buffer.h"

// 16-bit text turned into ANSI through the OLE Automation services.
class qo_variant {
public:
    explicit qo_variant(const WCHAR* text);
    virtual ~qo_variant();
    qo_variant(const qo_variant&) = delete;
    qo_variant& operator=(const qo_variant&) = delete;

    // Owned by the object; valid until the next to_ansi or the object's end.
    const char* to_ansi();

private:
    VARIANT m_source;
    VARIANT m_result;
    char* m_ansi;
};

// A shared text handle whose text is UTF-8.
class qo_utf8_string : public qo_shared_text {
public:
    qo_utf8_string() {}
    // Copies the text.
    explicit qo_utf8_string(const char* text) : qo_shared_text(qo_strdup(text)) {}
    qo_utf8_string(const qo_utf8_string& other) : qo_shared_text(other) {}
    ~qo_utf8_string() override {}

    qo_utf8_string& operator=(const qo_utf8_string& other) {
        assign(other);
        return *this;
    }

    // A new handle on the text in the ANSI code page.
    qo_string to_ansi() const;
};

class qo_text_file {
public:
    enum {
        NIL = 0,
        WIDE_CHAR = 0x0001,
        LOW_BYTE_FIRST = 0x0010,
        CHECK_BOM = 0x0040,
        RAW = 0x0100,
        UTF8 = 0x0400,
        UTF16_LE_BOM = 0x0251,
        UTF16_BE_BOM = 0x0261,
    };
    enum { READ_BLOCK = 2048, LINE_STEP = 2048 };

    qo_text_file();
    ~qo_text_file();
    qo_text_file(const qo_text_file&) = delete;
    qo_text_file& operator=(const qo_text_file&) = delete;

    int open(const char* path, int mode);
    // Reads `size` bytes held by the caller, as open reads a file: they must
    // stay in place until the reader is closed. `name` stands for the path in
    // the reports.
    int open_memory(const void* data, size_t size, int mode, const char* name);
    // The next line without its line end, owned by the reader; null at the end of the data.
    const char* read_line();
    void close();
    // The line last returned again, read under another mode of the same
    // width (RAW or UTF8); the following lines are read under it too. A
    // stream that cannot be read twice (a pipe) can still change its mind
    // after its first line.
    const char* reread_line(int mode);
    // Size of the line buffer in bytes: 0 before the first character, then a
    // multiple of LINE_STEP.
    int line_capacity() const { return m_line_capacity; }

private:
    int check_bom();
    size_t take_bytes(unsigned char* into, size_t count);
    int fetch_byte();
    int fetch_char();
    int next_char();
    int store_char(int ch);
    void store_run();
    void store_wide_run();
    const char* finish_line();
    const char* keep_converted(const char* text, size_t n);

    FILE* m_stream;
    char* m_path;
    // The bytes of open_memory, in place of a stream.
    const unsigned char* m_memory;
    size_t m_memory_size;
    size_t m_memory_pos;
    int m_open;
    unsigned char m_read_buffer[READ_BLOCK];
    int m_read_pos;
    int m_read_count;
    char* m_line;
    int m_line_length;
    int m_line_capacity;
    WCHAR m_unget_char;
    qo_string_buffer m_conversion;
    // The last line converted from UTF-8.
    char* m_ansi;
    size_t m_ansi_capacity;
    int m_mode;
};

// The mode a configuration or a saved drive is read in: UTF8 when it begins
// with the UTF-8 byte-order mark, or has bytes above 0x7F that all make
// well-formed UTF-8 characters (Notepad's UTF-8 without the mark; Shift-JIS
// text with kana or kanji is, in practice, never that); else RAW, the ANSI
// code page, Shift-JIS as the rule. Told from the whole of the bytes.
int qo_text_file_mode_for(const void* data, size_t size);

#endif
