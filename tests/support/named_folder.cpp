// Folders named in UTF-8, over POSIX calls: the host names are the UTF-8 bytes.
#include "named_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_dir.h"

wide_text wide_from_utf8(const std::string& utf8) {
    // The length -1 makes the count take in the closing zero: "ab" gives n = 3, and the resize
    // below cuts it back to 2.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    wide_text out(n > 0 ? size_t(n) : 0, WCHAR(0));
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
        out.resize(size_t(n - 1));
    }
    return out;
}

// m_wide is made from m_host, so m_host must stay declared first in the class.
named_folder::named_folder(const std::string& parent, const char* utf8_name)
    : m_host(parent + "/" + utf8_name), m_wide(wide_from_utf8(m_host)) {
    // A folder that already exists counts as a failure too; the test goes on and the destructor
    // still runs.
    if (mkdir(m_host.c_str(), 0700) != 0) {
        ADD_FAILURE() << "cannot make " << m_host;
    }
}

named_folder::~named_folder() {
    remove_tree(m_host);
}

wide_text named_folder::file(const char* utf8_name) const {
    return m_wide + WCHAR('/') + wide_from_utf8(utf8_name);
}

void named_folder::write(const char* utf8_name, const std::string& bytes) const {
    write_file(m_host + "/" + utf8_name, bytes);
}

std::string named_folder::read(const char* utf8_name) const {
    return read_file(m_host + "/" + utf8_name);
}

bool named_folder::has(const char* utf8_name) const {
    // stat follows symbolic links, so a link with no target counts as absent.
    struct stat st;
    return stat((m_host + "/" + utf8_name).c_str(), &st) == 0;
}
