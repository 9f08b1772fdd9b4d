// A fresh private folder for one test, removed with everything in it at the end.
#ifndef ORVIK_TESTS_SUPPORT_TEMP_DIR_H
#define ORVIK_TESTS_SUPPORT_TEMP_DIR_H

#include <string>

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    // Host path (UTF-8), without a trailing slash.
    const std::string& path() const;
    // path() + "/" + name.
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// Whole-file helpers on host paths; a failure fails the current test.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// Writes `folder`/`name`, the name given in UTF-8 and made by the host in its
// own form of names (UTF-8 bytes on Linux, UTF-16 on Windows).
void write_host_file(const std::string& folder, const char* utf8_name, const std::string& bytes);
// Reads the file the host names so; a missing one fails the test and reads as empty.
std::string read_host_file(const std::string& folder, const char* utf8_name);

// Removes a file or a folder tree; never follows symbolic links.
void remove_tree(const std::string& path);

#endif
