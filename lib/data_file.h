// daver32: unformatted reads and writes through one file handle, whole-file
// buffers and the texts of the platform's error codes.
#ifndef DAVER32_DATA_FILE_H
#define DAVER32_DATA_FILE_H

#include "daver32.h"

class qo_data_file {
public:
    qo_data_file();
    ~qo_data_file();
    qo_data_file(const qo_data_file&) = delete;
    qo_data_file& operator=(const qo_data_file&) = delete;

    virtual int read(void* buffer, int count);
    virtual int is_eof();
    virtual int write(const void* buffer, int count);
    // Preferred transfer sizes; nothing asks for them.
    virtual int read_block_size();
    virtual int write_block_size();

    int open_read(const char* path);
    int close();
    DWORD last_error() const { return m_last_error; }

protected:
    int m_eof;
    DWORD m_last_error;
    HANDLE m_handle;
};

// A heap block that receives a whole file.
class qo_file_buffer {
public:
    explicit qo_file_buffer(unsigned n);
    ~qo_file_buffer();
    qo_file_buffer(const qo_file_buffer&) = delete;
    qo_file_buffer& operator=(const qo_file_buffer&) = delete;

    unsigned char* m_data;
    unsigned m_size;
};

// A block of *size + n bytes holding the old block's *size bytes (and a zero
// byte after them when there was an old block); the old block is freed and n
// added to *size. Null when memory runs out; then nothing changes. Blocks are
// malloc-family memory: free them with free().
void* qo_grow_buffer(void* old, unsigned* size, unsigned n);

qo_string qo_win_api_error_text(DWORD code);

#endif
