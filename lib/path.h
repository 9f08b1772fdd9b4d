// daver32: the parts of a path, and the same path with another extension.
#ifndef DAVER32_PATH_H
#define DAVER32_PATH_H

#include "daver32.h"

// The running executable's full path; empty when it cannot be obtained.
qo_string qo_module_file_name();

class qo_path {
public:
    qo_path();
    explicit qo_path(const char* path);
    ~qo_path();
    qo_path(const qo_path&) = delete;
    qo_path& operator=(const qo_path&) = delete;

    const char* path() const { return m_path.c_str(); }
    const char* base_name() const { return m_base_name.c_str(); }
    const char* file_name() const { return m_file_name; }
    const char* extension() const { return m_extension; }
    int directory_length() const;
    // Owned by the object, valid until the next call; null for a null or empty
    // extension or an empty path.
    const char* with_extension(const char* ext);

private:
    void parse();

    qo_string m_path;
    qo_string m_base_name;
    int m_length;
    const char* m_file_name;
    const char* m_extension;
    qo_string m_with_extension;
};

#endif
