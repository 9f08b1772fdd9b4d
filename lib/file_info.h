// daver32: a snapshot of one file's size and times.
#ifndef DAVER32_FILE_INFO_H
#define DAVER32_FILE_INFO_H

#include "daver32.h"

class qo_file_info {
public:
    explicit qo_file_info(const char* path);
    ~qo_file_info();
    qo_file_info(const qo_file_info&) = delete;
    qo_file_info& operator=(const qo_file_info&) = delete;

    int exists() const { return m_exists; }
    // The size in bytes; files of 2 GiB or more are not examinable (exists() 0, size() 0).
    int size() const { return static_cast<int>(m_size.u.LowPart); }

    const char* path() const { return m_path.c_str(); }
    const FILETIME& creation_time() const { return m_creation_time; }
    const FILETIME& access_time() const { return m_access_time; }
    const FILETIME& write_time() const { return m_write_time; }

private:
    int m_exists;
    qo_string m_path;
    FILETIME m_creation_time;
    FILETIME m_access_time;
    FILETIME m_write_time;
    LARGE_INTEGER m_size;
};

#endif
