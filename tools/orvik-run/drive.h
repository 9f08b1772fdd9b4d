// The robot driven without a window: keys, what each one did, and the
// running totals that the reports are made from.
#ifndef ORVIK_RUN_DRIVE_H
#define ORVIK_RUN_DRIVE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "corvane.h"

namespace orvik_run {

// How one key moved the robot. Sides are seen facing the way the key points.
enum move_kind : unsigned char {
    MOVE_BLOCKED = 0,
    MOVE_STRAIGHT,
    MOVE_DIAGONAL_LEFT,
    MOVE_DIAGONAL_RIGHT,
    MOVE_SIDEWAYS_LEFT,  // a fork, stepped aside by memory
    MOVE_SIDEWAYS_RIGHT,
    MOVE_KIND_COUNT
};
const char* move_kind_name(int kind);

// A run of one key: pressed `count` times, or, with `until_stop`, until a
// press leaves the robot where it was (that press included), at most `count`.
struct key_run {
    char letter;  // 'U', 'R', 'D' or 'L'
    long long count;
    bool until_stop;
};

// Parses "R40 U12 L D3 R*": a letter per arrow (either case), then an optional
// count (1 to 1000000000) or '*'. Blanks, tabs and line ends separate runs and
// may be left out; '#' starts a comment up to the line end (any byte may
// stand in it). `stop_limit` is the count given to '*' runs. Presses of one
// letter in a row are merged into one run as they are read ("R R2" is R3).
// 0 with `error` set when the text is not of that form.
typedef std::function<void(const key_run&)> key_sink;
// `length` bytes of `text`; each run goes to `take` once it is complete, and
// none is kept, so a text of any length costs no memory beyond itself.
int parse_keys(const char* text, size_t length, long long stop_limit, const key_sink& take,
               std::string& error);
int parse_keys(const char* text, size_t length, long long stop_limit, std::vector<key_run>& runs,
               std::string& error);
// Where the keys of a keys file begin: after a UTF-8 byte-order mark, which
// a file saved as UTF-8 may begin with.
size_t keys_file_start(const char* data, size_t size);
// A text up to its terminator.
int parse_keys(const char* text, long long stop_limit, std::vector<key_run>& runs, std::string& error);

struct step_result {
    char key;
    int x;
    int y;
    int kind;
    int last_vertical;
    int last_horizontal;
};

// The robot on one course, with the totals of every key so far.
class drive {
public:
    drive();

    // The course, as the window's load command hands it on: the road colour
    // is pure red; `inside_size` is passed on unchanged.
    void set_course(const qo_bitmap& course, int inside_size);
    // Places the robot; 0 when (x, y) is not a road pixel of the course.
    int place(int x, int y);

    // One key; `key` is 'U', 'R', 'D' or 'L'.
    step_result step(char key);

    Corvane& robot() { return m_robot; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int start_x() const { return m_start_x; }
    int start_y() const { return m_start_y; }

    long long keys() const { return m_keys; }
    long long moves() const { return m_moves; }
    long long count(int kind) const { return m_kind_count[kind]; }
    long long forks() const { return m_forks; }
    // A lap: the robot, once more than LAP_AWAY pixels from its start (along
    // either axis), comes back to within LAP_NEAR of it.
    enum { LAP_AWAY = 10, LAP_NEAR = 2 };
    // Key number (from 1) that ended the first lap, 0 for none.
    long long lap_key() const { return m_lap_key; }
    int min_x() const { return m_min_x; }
    int min_y() const { return m_min_y; }
    int max_x() const { return m_max_x; }
    int max_y() const { return m_max_y; }
    // Thousandths of a pixel travelled; diagonal steps count sqrt(2).
    long long distance_milli() const;

    // The kind of the last step that arrived on each pixel, or 0xFF for none,
    // rows top-down; empty until the course is set.
    const std::vector<unsigned char>& trail() const { return m_trail; }

private:
    bool at_fork(int direction);

    Corvane m_robot;
    int m_width;
    int m_height;
    int m_start_x;
    int m_start_y;
    long long m_keys;
    long long m_moves;
    long long m_kind_count[MOVE_KIND_COUNT];
    long long m_forks;
    bool m_in_fork;
    bool m_left_start;
    long long m_lap_key;
    int m_min_x;
    int m_min_y;
    int m_max_x;
    int m_max_y;
    std::vector<unsigned char> m_trail;
};

}  // namespace orvik_run

#endif
