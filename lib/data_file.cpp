// daver32: the data file, whole-file buffers and error texts.
#include "data_file.h"

#include <stdlib.h>
#include <string.h>

#include "string_buffer.h"

qo_data_file::qo_data_file() : m_eof(0), m_last_error(0), m_handle(INVALID_HANDLE_VALUE) {}

qo_data_file::~qo_data_file() {
    close();
}

int qo_data_file::open_read(const char* path) {
    // An object can be reopened: the previous handle is released first, and the end mark and error
    // code below start afresh for the new file.
    close();
    m_handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr);
    m_last_error = 0;
    m_eof = 0;
    if (qo_is_invalid_handle(m_handle)) {
        // The code is fetched before any other system call can replace it. INVALID_HANDLE_VALUE
        // then tells close() that there is nothing to release.
        m_last_error = GetLastError();
        m_handle = INVALID_HANDLE_VALUE;
        return 0;
    }
    return 1;
}

int qo_data_file::read(void* buffer, int count) {
    DWORD received = 0;
    // Cast to DWORD, a count of -1 would ask for 4294967295 bytes.
    if (count < 0) {
        count = 0;
    }
    if (ReadFile(m_handle, buffer, static_cast<DWORD>(count), &received, nullptr)) {
        // Only a successful read that delivers nothing raises the end mark. With 100 bytes left, a
        // read of 2048 returns 100 and is_eof() still gives 0; the next one returns 0 and sets it.
        if (received == 0) {
            m_eof = 1;
        }
        return static_cast<int>(received);
    }
    m_last_error = GetLastError();
    return static_cast<int>(received);
}

int qo_data_file::is_eof() {
    return m_eof;
}

int qo_data_file::write(const void* buffer, int count) {
    DWORD written = 0;
    if (count < 0) {
        count = 0;
    }
    if (WriteFile(m_handle, buffer, static_cast<DWORD>(count), &written, nullptr)) {
        return static_cast<int>(written);
    }
    // Saved before the text lookup, whose own system calls may change the thread's error code.
    m_last_error = GetLastError();
    qo_string text = qo_win_api_error_text(m_last_error);
    qo_log_error("qo_data_file::write() : %d %s", static_cast<int>(m_last_error), text.c_str());
    return static_cast<int>(written);
}

int qo_data_file::read_block_size() {
    return 2048;
}

int qo_data_file::write_block_size() {
    return 2048;
}

int qo_data_file::close() {
    if (qo_is_invalid_handle(m_handle)) {
        return 1;
    }
    BOOL closed = CloseHandle(m_handle);
    // Cleared even when CloseHandle fails, so the destructor cannot close the same handle twice.
    m_handle = INVALID_HANDLE_VALUE;
    return closed ? 1 : 0;
}

qo_file_buffer::qo_file_buffer(unsigned n) : m_data(nullptr), m_size(0) {
    // Starting from size 0, m_size becomes n on success; when memory runs out it stays 0 and
    // m_data is null.
    m_data = static_cast<unsigned char*>(qo_grow_buffer(nullptr, &m_size, n));
}

qo_file_buffer::~qo_file_buffer() {
    free(m_data);
}

void* qo_grow_buffer(void* old, unsigned* size, unsigned n) {
    unsigned current = *size;
    // A sum that wraps would give a block smaller than the bytes copied into it.
    if (n > 0xFFFFFFFFu - current) {
        return nullptr;
    }
    unsigned total = current + n;
    // malloc(0) may return null, which would look like running out of memory.
    void* block = malloc(total != 0 ? total : 1);
    if (block == nullptr) {
        return nullptr;
    }
    if (old != nullptr) {
        memcpy(block, old, current);
        // With 4 old bytes and n = 3, byte 4 becomes zero while bytes 5 and 6 stay uninitialised.
        // With n = 0 there is no room for the zero.
        if (current < total) {
            static_cast<unsigned char*>(block)[current] = 0;
        }
    }
    free(old);
    *size = total;
    return block;
}

qo_string qo_win_api_error_text(DWORD code) {
    char* message = nullptr;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    if (n != 0 && message != nullptr) {
        // System messages end in a line break, which would split the log line.
        qo_chomp(message);
        qo_string text(static_cast<const char*>(message));
        LocalUnlock(message);
        LocalFree(message);
        return text;
    }
    qo_string_buffer buffer(256, 0x100000);
    buffer.format("WIN API ERROR:%d", static_cast<int>(code));
    return qo_string(buffer.c_str());
}
