// Output files and the CSV, JSON and PNG reports.
#include "output.h"

#include <stdio.h>
#include <string.h>

#include "daver32.h"
#include "host.h"
#include "png_encode.h"

namespace orvik_run {

// Until open succeeds m_open stays false, so the destructor of an unused object has nothing to
// close or remove.
output_file::output_file()
    : m_open(false), m_finished(false), m_failed(false), m_handle(NO_HANDLE), m_used(0) {}

// A committed file has had m_open cleared by commit_outputs, so only output that was never
// committed is thrown away here.
output_file::~output_file() {
    if (m_open) {
        discard();
    }
}

int output_file::open(const char* target) {
    m_target = target;
    m_used = 0;
    m_failed = false;
    m_finished = false;
    m_temp.clear();
    m_handle = NO_HANDLE;
    // The kind found here decides everything later: which call writes the bytes, and whether there
    // is a temporary file to rename or remove.
    if (!find_output_place(m_target, m_place)) {
        return 0;
    }
    switch (m_place.kind) {
        case output_place::STANDARD_OUTPUT:
            host_stdout_binary();
            break;
        case output_place::DIRECT:
            m_handle = open_direct(m_place);
            break;
        case output_place::REPLACED:
            m_handle = create_temp_file(m_place, m_temp);
            break;
    }
    // Standard output goes through stdio and keeps NO_HANDLE, so a missing handle means failure
    // only for the other two kinds.
    if (m_place.kind != output_place::STANDARD_OUTPUT && m_handle == NO_HANDLE) {
        return 0;
    }
    m_open = true;
    return 1;
}

// Fills the buffer piece by piece and sends it out when full. With m_used at 65530 and 10 bytes to
// add, 6 fill the buffer, it is flushed, and the last 4 start it again.
void output_file::write(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        size_t room = BUFFER_SIZE - m_used;
        if (room == 0) {
            flush();
            room = BUFFER_SIZE;
        }
        size_t part = n < room ? n : room;
        memcpy(m_buffer + m_used, p, part);
        m_used += part;
        p += part;
        n -= part;
    }
    // Data that ends exactly at the buffer's end goes out now, so that m_used is below BUFFER_SIZE
    // again on return; space() relies on that for its SPACE_MAX bytes of room.
    if (m_used == BUFFER_SIZE) {
        flush();
    }
}

// A failure sticks: later calls write nothing, while the callers go on emptying the buffer as
// usual. The caller learns of it from failed() or finish().
void output_file::write_out(size_t n) {
    if (!m_failed) {
        if (m_place.kind == output_place::STANDARD_OUTPUT) {
            m_failed = fwrite(m_buffer, 1, n, stdout) != n;
        } else {
            m_failed = !write_bytes(m_handle, m_buffer, n);
        }
    }
}

void output_file::flush() {
    if (m_used == 0) {
        return;
    }
    write_out(m_used);
    m_used = 0;
}

// Reached from advance() once m_used is at least BUFFER_SIZE. A 50-byte row added at 65500 gives
// 65550: 65536 bytes are written, and the 14 that ran over move to the front.
void output_file::flush_full() {
    write_out(BUFFER_SIZE);
    m_used -= BUFFER_SIZE;
    memmove(m_buffer, m_buffer + BUFFER_SIZE, m_used);
}

// Leaves m_open set, because the temporary file still has to be renamed or discarded. A second
// call only repeats the first result, so the handle is not closed twice.
int output_file::finish() {
    if (!m_open) {
        return 0;
    }
    if (m_finished) {
        return m_failed ? 0 : 1;
    }
    flush();
    m_finished = true;
    if (m_place.kind == output_place::STANDARD_OUTPUT) {
        // The flush, like the close below, stands before m_failed in the condition so that it runs
        // even when an earlier write has failed.
        m_failed = fflush(stdout) != 0 || m_failed;
    } else {
        m_failed = !close_file(m_handle) || m_failed;
        m_handle = NO_HANDLE;
    }
    return m_failed ? 0 : 1;
}

int output_file::commit() {
    output_file* self = this;
    size_t failed = 0;
    return commit_outputs(&self, 1, failed);
}

// Drops what is still buffered and removes the temporary file, if there is one. Bytes already sent
// to standard output or to a file written directly cannot be taken back. After finish() the handle
// is closed already, so only the removal is left.
void output_file::discard() {
    if (!m_open) {
        return;
    }
    m_open = false;
    m_used = 0;
    if (m_place.kind == output_place::STANDARD_OUTPUT) {
        fflush(stdout);
        return;
    }
    if (!m_finished) {
        close_file(m_handle);
        m_handle = NO_HANDLE;
        m_finished = true;
    }
    if (!m_temp.empty()) {
        remove_temp_file(m_temp);
        m_temp.clear();
    }
}

// Works in two passes: every file is finished first, and only then is any target touched. A write
// error that shows up as late as the flush or close therefore still finds all the old files in
// place.
int commit_outputs(output_file* const* files, size_t count, size_t& failed) {
    auto discard_all = [&]() {
        for (size_t i = 0; i < count; ++i) {
            if (files[i] != NULL) {
                files[i]->discard();
            }
        }
    };
    for (size_t i = 0; i < count; ++i) {
        if (files[i] != NULL && files[i]->is_open() && !files[i]->finish()) {
            failed = i;
            discard_all();
            return 0;
        }
    }
    // Each old file is kept under a name of its own until every new one has
    // its name, and put back if one cannot have it. An interruption waits.
    struct done_rename {
        output_file* file;
        std::string backup;  // empty: there was no file
    };
    // Holds the renames that succeeded, in order, so that the loop after them can either delete
    // their backups or undo them.
    std::vector<done_rename> done;
    hold_interruptions(true);
    int ok = 1;
    for (size_t i = 0; i < count && ok; ++i) {
        output_file* f = files[i];
        // Standard output and files written directly were complete after finish() and have no name
        // to take.
        if (f == NULL || !f->is_open() || f->m_place.kind != output_place::REPLACED) {
            continue;
        }
        const std::string& target = f->m_place.path;
        std::string backup;
        if (f->m_place.exists && !keep_old_file(target, backup)) {
            ok = 0;
        } else if (!move_over(f->m_temp, target)) {
            // This file is not in `done` yet, so the undo loop would miss it; its own backup is
            // put back here.
            if (!backup.empty()) {
                move_over(backup, target);
                remove_file(backup);
            }
            ok = 0;
        } else {
            // The temporary name is gone now. Clearing m_temp also keeps a later discard() from
            // trying to remove it.
            forget_temp_file(f->m_temp);
            f->m_temp.clear();
            done.push_back({f, backup});
        }
        if (!ok) {
            failed = i;
        }
    }
    // Runs from the newest rename to the oldest. On success it only deletes the backups; on
    // failure it restores each target.
    for (size_t j = done.size(); j-- > 0;) {
        const done_rename& d = done[j];
        if (ok) {
            if (!d.backup.empty()) {
                remove_file(d.backup);
            }
        } else if (!d.backup.empty()) {
            // A link beside the old file is renamed over it: that changes
            // nothing, and the link goes; a file moved aside comes back.
            move_over(d.backup, d.file->m_place.path);
            remove_file(d.backup);
        } else {
            // No backup means the target did not exist before, so removing the new file brings
            // back the earlier state.
            remove_file(d.file->m_place.path);
        }
    }
    // The files count as closed from here on, so their destructors leave the committed results
    // alone.
    if (ok) {
        for (size_t i = 0; i < count; ++i) {
            if (files[i] != NULL) {
                files[i]->m_open = false;
            }
        }
    } else {
        // Removes the temporary files that never got their target's name; those already renamed
        // have an empty m_temp and are passed over.
        discard_all();
    }
    hold_interruptions(false);
    return ok;
}

// Compares files by identity, not by spelling, so two different names for one file are caught.
// Each identity is looked up once, before the pairs are compared.
std::string name_clash(const named_file* names, size_t count) {
    std::vector<file_identity> ids(count);
    for (size_t i = 0; i < count; ++i) {
        if (!names[i].name.empty()) {
            ids[i] = identify_file(names[i].name);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            const named_file& a = names[i];
            const named_file& b = names[j];
            // `b` must be an output, so two inputs may be the same file. A pair of outputs would
            // turn up twice, as (i, j) and (j, i); only the one with the earlier name first is
            // kept.
            if (i == j || a.name.empty() || b.name.empty() || !b.output || (a.output && j < i)) {
                continue;
            }
            // Two names for one device are allowed, since writing to a device replaces no file.
            if (same_file(ids[i], ids[j]) && !(ids[i].device && ids[j].device)) {
                if (a.output) {
                    return std::string(a.option) + " and " + b.option + " name the same file (" + b.name +
                           ")";
                }
                return std::string(b.option) + " names " + a.option + " (" + b.name +
                       "): an output never replaces an input";
            }
        }
    }
    return std::string();
}

// ---- CSV ----------------------------------------------------------------

const char k_csv_header[] = "step,key,x,y,moved,move,last_vertical,last_horizontal\n";

namespace csv_text {

// The pair for i starts at 2 * i: 7 is stored as "07" at offsets 14 and 15.
digit_pairs::digit_pairs() {
    for (int i = 0; i < 100; ++i) {
        text[2 * i] = (char)('0' + i / 10);
        text[2 * i + 1] = (char)('0' + i % 10);
    }
}
// Must stay above k_coordinates: objects in one source file are constructed in order of
// definition, and that constructor calls put_number, which reads this table.
const digit_pairs k_pairs;

}  // namespace csv_text

using namespace csv_text;

namespace {

// Takes off four digits per round, then counts the rest by comparison. 123456 becomes 12 with n =
// 5, and 12 >= 10 adds one, giving 6. Zero counts as one digit.
inline int digit_count(unsigned long long u) {
    int n = 1;
    while (u >= 10000) {
        u /= 10000;
        n += 4;
    }
    return n + (u >= 10) + (u >= 100) + (u >= 1000);
}

// Decimal digits of a non-negative number at p, written from the last one
// back; returns the end.
inline char* put_number(char* p, unsigned long long u) {
    // The length is needed first because the digits are filled in from the right. For 12345 the
    // loop writes "45" and then "23", and the leading "1" is written after it.
    char* end = p + digit_count(u);
    char* d = end;
    while (u >= 100) {
        unsigned pair = (unsigned)(u % 100);
        u /= 100;
        d -= 2;
        memcpy(d, &k_pairs.text[2 * pair], 2);
    }
    if (u >= 10) {
        memcpy(d - 2, &k_pairs.text[2 * u], 2);
    } else {
        d[-1] = (char)('0' + u);
    }
    return end;
}

}  // namespace

namespace csv_text {

// The longest entry is "1023,", five characters, so byte 7 is free to hold the length.
coordinate_texts::coordinate_texts() {
    for (int i = 0; i < COUNT; ++i) {
        char* end = put_number(text[i], (unsigned long long)i);
        *end++ = ',';
        text[i][7] = (char)(end - text[i]);
    }
}
const coordinate_texts k_coordinates;

}  // namespace csv_text

namespace {

// Copies all 8 bytes whatever the length and advances only past the text; what follows overwrites
// the surplus. The cast to unsigned turns a negative value into a large one, so a single
// comparison keeps both ends of the table.
inline char* put_coordinate(char* p, int v) {
    if ((unsigned)v < (unsigned)coordinate_texts::COUNT) {
        memcpy(p, k_coordinates.text[v], 8);
        return p + k_coordinates.text[v][7];
    }
    if (v < 0) {
        *p++ = '-';
        // Widened before the sign is changed, because the smallest int has no positive counterpart
        // in int.
        p = put_number(p, (unsigned long long)(-(long long)v));
    } else {
        p = put_number(p, (unsigned long long)v);
    }
    *p++ = ',';
    return p;
}

}  // namespace

namespace csv_text {

// The letters stand in the order that vertical_index and horizontal_index return. snprintf gets
// WIDTH - 1 bytes so that the last one stays free for the length, and the memset gives defined
// values to the bytes after the text, which are copied as well.
row_tails::row_tails() {
    memset(text, 0, sizeof text);
    static const char vertical[3] = {'-', 'U', 'D'};
    static const char horizontal[3] = {'-', 'R', 'L'};
    for (int k = 0; k < MOVE_KIND_COUNT; ++k) {
        for (int v = 0; v < 3; ++v) {
            for (int h = 0; h < 3; ++h) {
                char* t = text[k][v][h];
                int n = snprintf(t, WIDTH - 1, "%d,%s,%c,%c\n", k != MOVE_BLOCKED, move_kind_name(k),
                                 vertical[v], horizontal[h]);
                t[WIDTH - 1] = (char)n;
            }
        }
    }
}
const row_tails k_tails;

}  // namespace csv_text

namespace {

// The row after its step number and comma.
inline char* put_row_after_step(char* p, const step_result& r) {
    *p++ = r.key;
    *p++ = ',';
    p = put_coordinate(p, r.x);
    p = put_coordinate(p, r.y);
    // A kind outside the table is written as blocked, as in csv_writer::row, so the lookup stays
    // within bounds.
    int kind = r.kind >= 0 && r.kind < MOVE_KIND_COUNT ? r.kind : MOVE_BLOCKED;
    const char* tail =
        k_tails.text[kind][vertical_index(r.last_vertical)][horizontal_index(r.last_horizontal)];
    memcpy(p, tail, row_tails::WIDTH);
    return p + tail[row_tails::WIDTH - 1];
}

}  // namespace

// `step` must not be negative. The longest row needs 19 digits and a comma, 2 bytes for the key,
// 12 for each coordinate and 32 for the copied tail: 78 bytes, within CSV_ROW_MAX.
size_t format_csv_row(char* line, long long step, const step_result& r) {
    char* p = put_number(line, (unsigned long long)step);
    *p++ = ',';
    return (size_t)(put_row_after_step(p, r) - line);
}

// Rows are numbered from 1, hence m_last_two starts at 1. The empty prefix keeps leading zeros out
// of the first 99 numbers. `out` is held by reference and must outlive the writer.
csv_writer::csv_writer(output_file& out) : m_out(out), m_hundreds(0), m_last_two(1), m_prefix_length(0) {
    memset(m_prefix, 0, sizeof m_prefix);
    m_out.write(k_csv_header, sizeof k_csv_header - 1);
}

// The slower way for coordinates outside the table. It joins the two parts of the step number
// again and then counts the row, so that rows of both ways share one numbering.
void csv_writer::row_off_course(const step_result& r) {
    char* line = m_out.space(CSV_ROW_MAX);
    m_out.advance(format_csv_row(line, (long long)(m_hundreds * 100 + m_last_two), r));
    count();
}

// After row 99 m_last_two reaches 100: it returns to 0 and the prefix becomes "1", so the next row
// reads "1" followed by "00".
void csv_writer::next_hundred() {
    m_last_two = 0;
    m_prefix_length = (size_t)(put_number(m_prefix, ++m_hundreds) - m_prefix);
}

// ---- JSON ---------------------------------------------------------------

namespace {

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string num(long long v) {
    char text[32];
    snprintf(text, sizeof text, "%lld", v);
    return text;
}

}  // namespace

std::string summary_json(drive& d, const std::string& course_file) {
    Corvane& robot = d.robot();
    // Split into whole and thousandths when printed, with the remainder padded to three digits:
    // 2005 gives "2.005".
    long long milli = d.distance_milli();
    char distance[48];
    // Integers only, so that no locale and no rounding mode changes the text.
    snprintf(distance, sizeof distance, "%lld.%03lld", milli / 1000, milli % 1000);
    std::string j = "{\n";
    j += "  \"course\": {\"file\": " + json_string(course_file) + ", \"width\": " + num(d.width()) +
         ", \"height\": " + num(d.height()) + "},\n";
    j += "  \"inside_size\": " + num(robot.m_inside_size) + ",\n";
    j += "  \"start\": {\"x\": " + num(d.start_x()) + ", \"y\": " + num(d.start_y()) + "},\n";
    j += "  \"end\": {\"x\": " + num(robot.m_x) + ", \"y\": " + num(robot.m_y) + "},\n";
    j += "  \"keys\": " + num(d.keys()) + ",\n";
    j += "  \"moves\": " + num(d.moves()) + ",\n";
    j += "  \"blocked\": " + num(d.count(MOVE_BLOCKED)) + ",\n";
    j += "  \"moves_by_kind\": {";
    // Starts after MOVE_BLOCKED, which has a member of its own above.
    for (int k = MOVE_STRAIGHT; k < MOVE_KIND_COUNT; ++k) {
        j +=
            std::string(k == MOVE_STRAIGHT ? "" : ", ") + "\"" + move_kind_name(k) + "\": " + num(d.count(k));
    }
    j += "},\n";
    j += std::string("  \"distance\": ") + distance + ",\n";
    j += "  \"bounding_box\": {\"left\": " + num(d.min_x()) + ", \"top\": " + num(d.min_y()) +
         ", \"right\": " + num(d.max_x()) + ", \"bottom\": " + num(d.max_y()) + "},\n";
    j += "  \"forks\": " + num(d.forks()) + ",\n";
    j += std::string("  \"lap\": ") + (d.lap_key() != 0 ? "true" : "false") + ",\n";
    // Key numbers start at 1, so 0 is free to mean that no lap was made, and it is written as
    // null.
    j += "  \"lap_key\": " + (d.lap_key() != 0 ? num(d.lap_key()) : std::string("null")) + "\n";
    j += "}\n";
    return j;
}

// ---- PNG ----------------------------------------------------------------

namespace {

struct rgb {
    unsigned char r, g, b;
};

// None of them is the road's pure red.
const rgb k_kind_colors[MOVE_KIND_COUNT] = {
    {0, 0, 0},      // blocked: never drawn, it arrives nowhere
    {255, 200, 0},  // straight: amber
    {0, 170, 255},  // diagonal to the left: sky blue
    {0, 90, 200},   // diagonal to the right: dark blue
    {230, 0, 230},  // sideways to the left: magenta
    {140, 0, 170},  // sideways to the right: purple
};
const rgb k_start_color = {0, 190, 0};
const rgb k_end_color = {0, 0, 0};

}  // namespace

// Builds a top-down picture of three bytes per pixel: course and trail first, then the two marks
// over them. Without a course there are no pixels to index, so it returns early with an empty
// string.
std::string trail_png(drive& d) {
    int w = d.width();
    int h = d.height();
    if (w <= 0 || h <= 0) {
        return std::string();
    }
    const qo_bitmap& course = d.robot().m_bmp;
    std::vector<unsigned char> pixels((size_t)w * (size_t)h * 3);
    const std::vector<unsigned char>& trail = d.trail();
    for (int y = 0; y < h; ++y) {
        // The bitmap keeps its bottom row first, while the trail and the picture start at the top:
        // with h = 100, picture row 0 is read from bitmap row 99.
        const DWORD* row = course.m_buf_bmp + (size_t)(h - 1 - y) * (size_t)w;
        unsigned char* out = &pixels[(size_t)y * (size_t)w * 3];
        for (int x = 0; x < w; ++x) {
            unsigned char kind = trail[(size_t)y * (size_t)w + (size_t)x];
            if (kind != 0xFF) {
                const rgb& c = k_kind_colors[kind];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            } else {
                DWORD p = row[x];
                // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
                out[0] = (unsigned char)(p >> 16);
                out[1] = (unsigned char)(p >> 8);
                out[2] = (unsigned char)p;
            }
            out += 3;
        }
    }
    // Clips to the picture, since a mark around a robot near the edge reaches past it.
    auto put = [&](int x, int y, const rgb& c) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            unsigned char* p = &pixels[((size_t)y * (size_t)w + (size_t)x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    };
    // The start as a ring of 7 x 7 pixels, the end as a 3 x 3 block inside
    // it, so that both show when the robot came back to where it began.
    for (int i = -3; i <= 3; ++i) {
        put(d.start_x() + i, d.start_y() - 3, k_start_color);
        put(d.start_x() + i, d.start_y() + 3, k_start_color);
        put(d.start_x() - 3, d.start_y() + i, k_start_color);
        put(d.start_x() + 3, d.start_y() + i, k_start_color);
    }
    // Drawn after the ring, so the end mark stays on top where the two overlap. With start and end
    // on one pixel, the block reaches 1 pixel out and the ring lies at 3, which leaves a gap
    // between them.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            put(d.robot().m_x + dx, d.robot().m_y + dy, k_end_color);
        }
    }
    return encode_png(pixels.data(), w, h);
}

}  // namespace orvik_run
