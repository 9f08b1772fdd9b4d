// daver32: the parts of a path.
#include "path.h"

#include <string.h>

#include <string>

#include "string_buffer.h"

namespace {

typedef std::basic_string<WCHAR> qo_wide_text;

// `wide` in the ANSI code page when it comes back the same: some conversions
// give a near character (e for \u00e9) without saying that they did.
bool qo_exact_ansi(const qo_wide_text& wide, std::string& out) {
    out.clear();
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return false;
    }
    std::string bytes(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &bytes[0], n, nullptr, nullptr) != n) {
        return false;
    }
    int back = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, nullptr, 0);
    if (back != static_cast<int>(wide.size()) + 1) {
        return false;
    }
    qo_wide_text again(static_cast<size_t>(back), WCHAR(0));
    MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, &again[0], back);
    again.resize(wide.size());
    if (again != wide) {
        return false;
    }
    out.assign(bytes.c_str());
    return true;
}

bool qo_is_separator(WCHAR c) {
    return c == WCHAR('\\') || c == WCHAR('/');
}

}  // namespace

int qo_ansi_path(const WCHAR* wide, qo_string& out) {
    out = qo_string("");
    if (wide == nullptr || wide[0] == 0) {
        return 0;
    }
    qo_wide_text path(wide);
    std::string ansi;
    if (qo_exact_ansi(path, ansi)) {
        out = qo_string(ansi.c_str());
        return 1;
    }
    // The folder by its short name, the file's own name as it stands.
    size_t cut = path.size();
    while (cut > 0 && !qo_is_separator(path[cut - 1])) {
        --cut;
    }
    if (cut == 0 || cut == path.size()) {
        return 0;
    }
    qo_wide_text folder = path.substr(0, cut - 1);
    if (folder.empty() || folder.back() == WCHAR(':')) {
        folder += path[cut - 1];
    }
    DWORD n = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (n == 0) {
        return 0;
    }
    qo_wide_text short_folder(n, WCHAR(0));
    DWORD got = GetShortPathNameW(folder.c_str(), &short_folder[0], n);
    if (got == 0 || got >= n) {
        return 0;
    }
    short_folder.resize(got);
    if (!qo_is_separator(short_folder.back())) {
        short_folder += path[cut - 1];
    }
    if (!qo_exact_ansi(short_folder + path.substr(cut), ansi)) {
        return 0;
    }
    out = qo_string(ansi.c_str());
    return 1;
}

qo_string qo_module_file_name() {
    WCHAR wide[MAX_PATH];
    wide[0] = 0;
    DWORD n = GetModuleFileNameW(nullptr, wide, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return qo_string("");
    }
    wide[n] = 0;
    qo_string ansi;
    // A cut path names another file.
    if (!qo_ansi_path(wide, ansi) || strlen(ansi.c_str()) >= MAX_PATH) {
        return qo_string("");
    }
    return ansi;
}

qo_string qo_find_beside(const char* path, const char* beside) {
    if (path == nullptr) {
        return qo_string();
    }
    bool absolute = path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
    if (absolute || path[0] == '\0' || qo_is_file(path) || beside == nullptr) {
        return qo_string(path);
    }
    // The folder of `beside` up to its last separator. '\\' is looked for by
    // whole characters, as the second byte of one may be 0x5C; '/' never is a
    // second byte, so it is found byte by byte, also in a name that is the
    // host's own bytes (UTF-8) rather than code page 932.
    size_t folder = 0;
    for (const char* p = beside; *p != '\0';) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') {
            p += 2;
            continue;
        }
        ++p;
        if (p[-1] == '\\') {
            folder = static_cast<size_t>(p - beside);
        }
    }
    for (size_t i = 0; beside[i] != '\0'; ++i) {
        if (beside[i] == '/' && i + 1 > folder) {
            folder = i + 1;
        }
    }
    if (folder == 0) {
        return qo_string(path);
    }
    std::string there(beside, folder);
    there += path;
    if (!qo_is_file(there.c_str())) {
        return qo_string(path);
    }
    return qo_string(there.c_str());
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
