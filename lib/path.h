// daver32: the parts of a path, and the same path with another extension.
#ifndef DAVER32_PATH_H
#define DAVER32_PATH_H

#include "daver32.h"

// The running executable's full path, as the ANSI calls open it (see
// qo_ansi_path); empty when it cannot be obtained or no ANSI form names it.
qo_string qo_module_file_name();

// A UTF-16 path in the ANSI code page, exactly: as it stands when every
// character has its own form there, else with its folder's short name, which
// the ANSI calls open as well. 0, and `out` empty, when neither spells it: a
// form with stand-in characters would name another file.
int qo_ansi_path(const WCHAR* wide, qo_string& out);

// `path` named in the file `beside`: as it stands when it is absolute or
// names a file from the current folder; else in `beside`'s folder when a
// file is there; else as it stands.
qo_string qo_find_beside(const char* path, const char* beside);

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
