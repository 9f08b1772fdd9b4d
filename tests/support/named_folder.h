// A folder whose name the test gives in UTF-8 and the host makes in its own
// form of names (UTF-8 bytes on Linux, UTF-16 on Windows), whatever the ANSI
// code page can spell: the folders users unpack programs into. Removed with
// its files at the end, through the host's own names.
#ifndef ORVIK_TESTS_SUPPORT_NAMED_FOLDER_H
#define ORVIK_TESTS_SUPPORT_NAMED_FOLDER_H

#include <windows.h>

#include <string>

typedef std::basic_string<WCHAR> wide_text;

// UTF-8 text in UTF-16.
wide_text wide_from_utf8(const std::string& utf8);

class named_folder {
public:
    // Made inside `parent`, a temp_dir's path; a failure fails the test.
    named_folder(const std::string& parent, const char* utf8_name);
    ~named_folder();
    named_folder(const named_folder&) = delete;
    named_folder& operator=(const named_folder&) = delete;

    // The folder's full path in UTF-16, separators as the system writes them.
    const wide_text& wide() const { return m_wide; }
    // wide() with a separator and `utf8_name`.
    wide_text file(const char* utf8_name) const;
    void write(const char* utf8_name, const std::string& bytes) const;
    // The file's bytes; a missing file fails the test and reads as empty.
    std::string read(const char* utf8_name) const;
    bool has(const char* utf8_name) const;

private:
    std::string m_host;  // Linux only: the host path in UTF-8
    wide_text m_wide;
};

#endif
