// Where the driver's reports go, and the reports themselves.
#ifndef ORVIK_RUN_OUTPUT_H
#define ORVIK_RUN_OUTPUT_H

#include <stddef.h>
#include <string.h>

#include <string>

#include "drive.h"
#include "target.h"

namespace orvik_run {

// An output file, or standard output for "-". A regular file (or the file a
// link points to) is written under a temporary name of its own beside it and
// takes its name in commit_outputs(); discard() (or the destructor, without a
// commit) removes it, so a failed run leaves no partial file behind. What is
// not a regular file (a device, a FIFO, /dev/stdout) is written directly.
class output_file {
public:
    output_file();
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // `target` is a name in host text or "-". 0 when it cannot take the
    // output (a folder, a file we may not replace, no folder to write in),
    // found before anything is written.
    int open(const char* target);
    bool is_open() const { return m_open; }
    // A write has failed since open: the rest would be lost as well.
    bool failed() const { return m_failed; }
    const std::string& target() const { return m_target; }

    // Room for `n` bytes (n <= SPACE_MAX) at the end of the buffer; call
    // advance with what was used. A full buffer goes out whole and what ran
    // past it starts the next, so every write but the last is BUFFER_SIZE
    // bytes, whole pages: writes that end inside a page cost the file
    // system about a quarter more.
    char* space(size_t /*n*/) { return m_buffer + m_used; }
    void advance(size_t n) {
        m_used += n;
        if (m_used >= BUFFER_SIZE) {
            flush_full();
        }
    }
    void write(const void* data, size_t n);

    // Writes out what is buffered and closes the file, keeping it; 0 when
    // anything failed since open. Standard output is flushed.
    int finish();
    // commit_outputs for this file alone.
    int commit();
    void discard();

    enum { BUFFER_SIZE = 1 << 16, SPACE_MAX = 128 };

private:
    friend int commit_outputs(output_file* const* files, size_t count, size_t& failed);
    void write_out(size_t n);
    void flush();
    void flush_full();

    bool m_open;
    bool m_finished;
    bool m_failed;
    std::string m_target;
    output_place m_place;
    std::string m_temp;
    host_handle m_handle;
    size_t m_used;  // below BUFFER_SIZE between calls
    char m_buffer[BUFFER_SIZE + SPACE_MAX];
};

// Finishes every open file of `files` (null entries and closed files are
// skipped), then gives each temporary file its target's name. 0 when one
// failed, its index in `failed`: then no file that was there before is
// replaced (what was renamed is put back) and no temporary file is left.
int commit_outputs(output_file* const* files, size_t count, size_t& failed);

// Why the run may not write to `names[i]` with the other names given: two of
// them are one file, or an output is one of the inputs. Empty when all is well.
struct named_file {
    const char* option;  // "--csv", "the course" ...
    std::string name;    // empty: not given
    bool output;
};
std::string name_clash(const named_file* names, size_t count);

// One CSV row per key: step,key,x,y,moved,move,last_vertical,last_horizontal.
extern const char k_csv_header[];
// Formats the row into `line` (at least CSV_ROW_MAX bytes); returns its length.
enum { CSV_ROW_MAX = 96 };
static_assert((int)CSV_ROW_MAX <= (int)output_file::SPACE_MAX, "a row fits the room after the buffer");
size_t format_csv_row(char* line, long long step, const step_result& r);

// The pieces rows are put together from, each copied whole.
namespace csv_text {

// "00" to "99".
struct digit_pairs {
    char text[200];
    digit_pairs();
};
// A coordinate followed by its comma, in 8 bytes; text[i][7] is the length.
// The robot never leaves the course, which is at most 1024 wide.
struct coordinate_texts {
    enum { COUNT = 1024 };
    char text[COUNT][8];
    coordinate_texts();
};
// The end of a row from ",moved,move,": ",1,straight,U,R\n", one per move
// kind and remembered pair; the last byte is the length.
struct row_tails {
    enum { WIDTH = 32 };
    char text[MOVE_KIND_COUNT][3][3][WIDTH];
    row_tails();
};
extern const digit_pairs k_pairs;
extern const coordinate_texts k_coordinates;
extern const row_tails k_tails;

// Index 1 for up or right, 2 for down or left, 0 for nothing remembered.
inline int vertical_index(int d) {
    return d == 1 ? 1 : d == 3 ? 2 : 0;
}
inline int horizontal_index(int d) {
    return d == 2 ? 1 : d == 4 ? 2 : 0;
}

}  // namespace csv_text

// The CSV of one drive: the header, then a row per key numbered from 1, as
// format_csv_row makes them. The step number is counted in two parts, the
// last two digits and the text of the rest, which changes once in 100 rows.
// Inline, as it runs for every key.
class csv_writer {
public:
    explicit csv_writer(output_file& out);
    void row(const step_result& r);

private:
    void row_off_course(const step_result& r);
    void count() {
        if (++m_last_two == 100) {
            next_hundred();
        }
    }
    void next_hundred();

    enum { PREFIX_TEXT = 32 };  // copied whole
    output_file& m_out;
    unsigned long long m_hundreds;
    unsigned m_last_two;
    size_t m_prefix_length;
    char m_prefix[PREFIX_TEXT];  // m_hundreds in digits, none for 0
};

inline void csv_writer::row(const step_result& r) {
    using namespace csv_text;
    if ((unsigned)r.x >= (unsigned)coordinate_texts::COUNT ||
        (unsigned)r.y >= (unsigned)coordinate_texts::COUNT) {
        row_off_course(r);
        return;
    }
    char* line = m_out.space(CSV_ROW_MAX);
    if (m_prefix_length <= 8) {
        memcpy(line, m_prefix, 8);
    } else {
        memcpy(line, m_prefix, PREFIX_TEXT);
    }
    char* p = line + m_prefix_length;
    if (m_prefix_length == 0 && m_last_two < 10) {
        p[0] = (char)('0' + m_last_two);
        p[1] = ',';
        p += 2;
    } else {
        memcpy(p, &k_pairs.text[2 * m_last_two], 2);
        p[2] = ',';
        p += 3;
    }
    p[0] = r.key;
    p[1] = ',';
    p += 2;
    const char* x = k_coordinates.text[r.x];
    memcpy(p, x, 8);
    p += x[7];
    const char* y = k_coordinates.text[r.y];
    memcpy(p, y, 8);
    p += y[7];
    int kind = r.kind >= 0 && r.kind < MOVE_KIND_COUNT ? r.kind : MOVE_BLOCKED;
    const char* tail =
        k_tails.text[kind][vertical_index(r.last_vertical)][horizontal_index(r.last_horizontal)];
    // Most rows go straight on, and their tails fit the first 16 bytes.
    size_t length = (size_t)tail[row_tails::WIDTH - 1];
    memcpy(p, tail, 16);
    if (length > 16) {
        memcpy(p + 16, tail + 16, row_tails::WIDTH - 16);
    }
    m_out.advance((size_t)(p + length - line));
    count();
}

// The summary as JSON (UTF-8); `course_file` is the course's name in UTF-8.
std::string summary_json(drive& d, const std::string& course_file);

// The course with the trail over it, each step in the colour of its kind,
// the start and the end marked; PNG bytes, empty when encoding failed.
std::string trail_png(drive& d);

}  // namespace orvik_run

#endif
