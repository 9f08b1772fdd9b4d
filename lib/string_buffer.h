// daver32: growable NUL-terminated byte buffer that appends by whole characters.
#ifndef DAVER32_STRING_BUFFER_H
#define DAVER32_STRING_BUFFER_H

#include "daver32.h"

class qo_string_buffer {
public:
    // A maximum of 0 stands for a maximum equal to the initial capacity.
    qo_string_buffer(int initial_capacity, int maximum_capacity);
    ~qo_string_buffer();
    qo_string_buffer(const qo_string_buffer&) = delete;
    qo_string_buffer& operator=(const qo_string_buffer&) = delete;

    void clear();
    const char* c_str() const;
    int append(const char* text);
    int append(const char* text, int n);
    int append(const qo_mbchar& ch);
    int vformat(const char* pattern, va_list args);
    int format(const char* pattern, ...);

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    int is_success() const { return m_success; }
    // Test seam: the largest area vformat has formatted into on the heap
    // (0 while every text fitted the first 2048 bytes).
    int format_area() const { return m_format_area; }

private:
    int grow();
    int append_run(const char* text, size_t n);

    char* m_data;
    int m_capacity;
    int m_length;
    int m_success;
    int m_initial_capacity;
    int m_maximum_capacity;
    int m_format_area;
};

#endif
