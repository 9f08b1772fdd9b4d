// Where the driver's reports go, and the reports themselves.
#ifndef ORVIK_RUN_OUTPUT_H
#define ORVIK_RUN_OUTPUT_H

#include <stddef.h>

#include <string>

#include "drive.h"

namespace orvik_run {

// An output file, or standard output for "-". A file is written under a
// temporary name beside it and moved into place by commit(); discard() (or
// the destructor, without a commit) removes it, so a failed run leaves no
// partial file behind.
class output_file {
public:
    output_file();
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // `target` is an ANSI path or "-". 0 when the temporary file cannot be made.
    int open(const char* target);
    bool is_open() const { return m_open; }
    const std::string& target() const { return m_target; }

    // Room for `n` bytes (n <= BUFFER_SIZE) at the end of the buffer; call
    // advance with what was used.
    char* space(size_t n) {
        if (BUFFER_SIZE - m_used < n) {
            flush();
        }
        return m_buffer + m_used;
    }
    void advance(size_t n) { m_used += n; }
    void write(const void* data, size_t n);

    // Writes out what is buffered and closes the temporary file, keeping it;
    // 0 when anything failed since open. Standard output is flushed.
    int finish();
    // finish(), then the temporary file takes the target's name; 0 when
    // anything failed, and the file is then removed.
    int commit();
    void discard();

    enum { BUFFER_SIZE = 1 << 16 };

private:
    void flush();

    bool m_open;
    bool m_finished;
    bool m_stdout;
    bool m_failed;
    std::string m_target;
    std::string m_temp;
    void* m_handle;
    size_t m_used;
    char m_buffer[BUFFER_SIZE];
};

// One CSV row per key: step,key,x,y,moved,move,last_vertical,last_horizontal.
void write_csv_header(output_file& out);
// Formats the row into `line` (at least CSV_ROW_MAX bytes); returns its length.
enum { CSV_ROW_MAX = 96 };
size_t format_csv_row(char* line, long long step, const step_result& r);
inline void write_csv_row(output_file& out, long long step, const step_result& r) {
    out.advance(format_csv_row(out.space(CSV_ROW_MAX), step, r));
}

// The summary as JSON (UTF-8); `course_file` is the course's ANSI path.
std::string summary_json(drive& d, const char* course_file);

// The course with the trail over it, each step in the colour of its kind,
// the start and the end marked; PNG bytes, empty when encoding failed.
std::string trail_png(drive& d);

// ANSI (the code page the library's names are in) to UTF-8.
std::string ansi_to_utf8(const char* text);

}  // namespace orvik_run

#endif
