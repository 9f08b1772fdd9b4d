/*
 * Sends the process log to a file in a private temporary folder and reads it back in three forms
 * built on each other: text() loads the file, lines() splits it, messages() drops headers and cuts
 * stamps. Each call reads the file again, so it sees what has reached the disk by then. The log
 * path and settings belong to the process, so captures must not overlap.
 */
#include "log_capture.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "log.h"

// The log file by its host name, with the C++ library (no text-mode translation).
std::string read_log_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> split_log_lines(const std::string& text) {
    std::vector<std::string> result;
    std::string all = text;
#ifdef _WIN32
    // The log is a text-mode stream: its lines end in CR LF there.
    std::string lf;
    // Drops a CR only directly before an LF; a CR elsewhere in a message is kept.
    for (size_t i = 0; i < all.size(); ++i) {
        if (!(all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n'))
            lf += all[i];
    }
    all.swap(lf);
#endif
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        // A last line without a newline still counts, while a final newline adds no empty line:
        // "a\nb" gives two lines, "a\n" gives one.
        if (end == std::string::npos) {
            result.push_back(all.substr(start));
            break;
        }
        result.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

bool log_line_has_stamp(const std::string& line) {
    static const char shape[] = "dddd.dd.dd dd:dd:dd";
    if (line.size() < sizeof shape - 1) {
        return false;
    }
    // The array also holds the terminating NUL, so 19 characters are compared.
    for (size_t i = 0; i + 1 < sizeof shape; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (shape[i] == 'd' ? !std::isdigit(c) : c != static_cast<unsigned char>(shape[i])) {
            return false;
        }
    }
    return true;
}

bool log_line_is_header(const std::string& line) {
    if (!log_line_has_stamp(line) || line.size() < 20) {
        return false;
    }
    char mark = line[19];
    // The dashes fill positions 20 to 25, so the search for the version starts at 26.
    return (mark == ' ' || mark == '-') && line.compare(20, 6, "----- ") == 0 &&
           line.find(" Ver ", 26) != std::string::npos;
}

log_capture::log_capture() : m_path(m_dir.file("capture.log")) {
    qo_log_reset_settings();
    qo_log_set_path(m_path.c_str());
}

// Moves the log away from the file before m_dir, destroyed after this body, removes the folder.
log_capture::~log_capture() {
    qo_log_set_path(qo_log_chosen_path());
    qo_log_reset_settings();
}

std::string log_capture::text() const {
    return read_log_file(m_path);
}

std::vector<std::string> log_capture::lines() const {
    return split_log_lines(text());
}

std::vector<std::string> log_capture::messages() const {
    std::vector<std::string> result;
    for (const std::string& line : lines()) {
        if (log_line_is_header(line)) {
            continue;
        }
        result.push_back(log_line_has_stamp(line) ? line.substr(19) : line);
    }
    return result;
}

void log_capture::clear() {
    // Re-pointing closes the file first, so nothing is buffered while it is emptied.
    qo_log_set_path(m_path.c_str());
    unlink(m_path.c_str());
    qo_log_set_path(m_path.c_str());
}
