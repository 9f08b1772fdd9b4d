// daver32: the parts of a path.
#include "path.h"

#include <string.h>

#include "string_buffer.h"

// Splits a path into folder, file name, extension and base name. Both constructors store the text
// first and then run parse(), which leaves the file name and extension as pointers into m_path, so
// m_path must not change without another parse().
qo_string qo_module_file_name() {
    char buffer[MAX_PATH];
    buffer[0] = '\0';
    GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    buffer[MAX_PATH - 1] = '\0';
    return qo_string(static_cast<const char*>(buffer));
}

qo_path::qo_path() : m_length(0), m_file_name(""), m_extension("") {
    qo_string exe = qo_module_file_name();
    m_path = exe.c_str();
    parse();
}

qo_path::qo_path(const char* path) : m_length(0), m_file_name(""), m_extension("") {
    m_path = path != nullptr ? path : "";
    parse();
}

qo_path::~qo_path() {}

void qo_path::parse() {
    const char* text = m_path.c_str();
    m_length = static_cast<int>(strlen(text));
    m_file_name = qo_source_base_name(text);
    const char* dot = qo_find_last_of(m_file_name, ".");
    m_extension = dot != nullptr ? dot + 1 : "";
    // For "prog.conf" this is 9 - 1 - 4 = 4, leaving "prog"; without a dot the whole name stays.
    int n = static_cast<int>(strlen(m_file_name)) - (dot != nullptr ? 1 : 0) -
            static_cast<int>(strlen(m_extension));
    qo_string_buffer base(MAX_PATH, MAX_PATH);
    base.append(m_file_name, n);
    m_base_name = base.c_str();
}

int qo_path::directory_length() const {
    if (m_length == 0) {
        return 0;
    }
    // The last separator is counted: "C:\a\b.txt" gives 10 - 5 = 5.
    return m_length - static_cast<int>(strlen(m_file_name));
}

const char* qo_path::with_extension(const char* ext) {
    if (ext == nullptr || ext[0] == '\0') {
        return nullptr;
    }
    if (ext[0] == '.') {
        ++ext;
    }
    if (m_length == 0) {
        return nullptr;
    }
    // Frees the text the previous call returned, so ext must not point into it.
    m_with_extension = qo_string();
    qo_string_buffer result(MAX_PATH, 32000);
    // The old dot is kept: "prog.txt" passes 8 - 3 = 5 bytes, "prog.", and takes "conf" straight
    // after.
    int whole = result.append(m_path.c_str(), m_length - static_cast<int>(strlen(m_extension)));
    // A file name without a dot gets one, so that "prog" becomes "prog.conf".
    bool has_dot = m_extension[0] != '\0' || (m_length > 0 && m_path.c_str()[m_length - 1] == '.');
    if (whole && !has_dot) {
        whole = result.append(".");
    }
    // A cut path takes nothing more: the extension would not follow on from it.
    if (whole) {
        result.append(ext);
    }
    m_with_extension = result.c_str();
    return m_with_extension.c_str();
}
