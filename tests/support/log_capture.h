// Points the process log at a file of its own for the life of the object.
#ifndef ORVIK_TESTS_SUPPORT_LOG_CAPTURE_H
#define ORVIK_TESTS_SUPPORT_LOG_CAPTURE_H

#include <string>
#include <vector>

#include "temp_dir.h"

class log_capture {
public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    // The whole log file ("" before the first report).
    std::string text() const;
    // Its lines without their "\n".
    std::vector<std::string> lines() const;
    // Each report line (header lines left out) without its 19-character time
    // stamp: the mark followed by the message. Lines without a stamp (the rest
    // of a message that spans lines) come as they are.
    std::vector<std::string> messages() const;
    // Forgets what was collected; the next report starts a fresh file with its header.
    void clear();
    // Host path of the log file.
    const std::string& path() const { return m_path; }

private:
    temp_dir m_dir;
    std::string m_path;
};

// The bytes of a file by its host name; "" when it is missing.
std::string read_log_file(const std::string& path);
// Lines of a log text without their "\n" (nor, on Windows, the CR before it).
std::vector<std::string> split_log_lines(const std::string& text);

// True for a line that begins with a "yyyy.mm.dd hh:mm:ss" stamp.
bool log_line_has_stamp(const std::string& line);
// True for a header line: a stamp, a blank or "-", then the standard header.
bool log_line_is_header(const std::string& line);

#endif
