// The robot driven without a window.
#include "drive.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace orvik_run {

namespace {

const int kRoadColor = 0xFF0000;
// Largest count that may follow a key letter; it also keeps the digit loop in parse_keys from
// overflowing.
const long long kMaxCount = 1000000000;

// Column and row steps of the four keys' direction codes (1 up .. 4 left).
const int k_key_dx[5] = {0, 0, 1, 0, -1};
// Indexed by the codes of key_direction, with entry 0 for no direction. Rows grow downwards, so up
// is -1.
const int k_key_dy[5] = {0, -1, 0, 1, 0};

int key_direction(char key) {
    switch (key) {
        case 'U':
            return 1;
        case 'R':
            return 2;
        case 'D':
            return 3;
        case 'L':
            return 4;
        default:
            return 0;
    }
}

// kind_table[direction][dx + 1][dy + 1]: what a step (dx, dy) is for a key.
struct kind_table {
    unsigned char kind[5][3][3];
    kind_table() {
        // Direction 0 and the step (0, 0) are not filled in below, so they keep this value.
        memset(kind, MOVE_BLOCKED, sizeof kind);
        for (int d = 1; d <= 4; ++d) {
            int hx = k_key_dx[d];
            int hy = k_key_dy[d];
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0) {
                        continue;
                    }
                    // On screen (rows downwards) a negative cross product is the left.
                    int cross = hx * dy - hy * dx;
                    // For key R the heading is (1, 0): the step (1, -1) has cross product -1 and
                    // is diagonal-left, while (0, 1) has 1 and is sideways-right.
                    unsigned char k;
                    if (dx == hx && dy == hy) {
                        k = MOVE_STRAIGHT;
                    } else if (dx != 0 && dy != 0) {
                        k = cross < 0 ? MOVE_DIAGONAL_LEFT : MOVE_DIAGONAL_RIGHT;
                    } else {
                        k = cross < 0 ? MOVE_SIDEWAYS_LEFT : MOVE_SIDEWAYS_RIGHT;
                    }
                    kind[d][dx + 1][dy + 1] = k;
                }
            }
        }
    }
};
const kind_table k_kinds;

}  // namespace

const char* move_kind_name(int kind) {
    static const char* const names[MOVE_KIND_COUNT] = {"blocked",        "straight",      "diagonal-left",
                                                       "diagonal-right", "sideways-left", "sideways-right"};
    return kind >= 0 && kind < MOVE_KIND_COUNT ? names[kind] : "";
}

int parse_keys(const char* text, size_t length, long long stop_limit, const key_sink& take,
               std::string& error) {
    const char* p = text != NULL ? text : "";
    const char* end = text != NULL ? text + length : p;
    const char* begin = p;
    auto fail = [&](const char* at, const char* what) {
        char where[64];
        snprintf(where, sizeof where, " at character %lld", (long long)(at - begin) + 1);
        error = std::string(what) + where;
        return 0;
    };
    // The run being gathered: presses of one letter in a row are one run, so
    // that a long text costs no more than a few runs at a time.
    key_run pending = {0, 0, false};
    auto flush = [&]() {
        if (pending.letter != 0) {
            take(pending);
        }
        pending.letter = 0;
    };
    while (p < end) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c == '#') {
            // Anything may stand in a comment, a zero byte included.
            while (p < end && *p != '\n') {
                ++p;
            }
            continue;
        }
        char letter = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
        if (key_direction(letter) == 0) {
            unsigned char b = (unsigned char)c;
            char what[64];
            if (b >= 0x21 && b < 0x7F) {
                snprintf(what, sizeof what, "bad key letter '%c'", c);
            } else {
                snprintf(what, sizeof what, "bad key letter (byte 0x%02X)", b);
            }
            return fail(p, what);
        }
        ++p;
        key_run run = {letter, 1, false};
        if (p < end && *p == '*') {
            ++p;
            run.count = stop_limit;
            run.until_stop = true;
        } else if (p < end && *p >= '0' && *p <= '9') {
            long long n = 0;
            const char* digits = p;
            while (p < end && *p >= '0' && *p <= '9') {
                if (n <= kMaxCount) {
                    n = n * 10 + (*p - '0');
                }
                ++p;
            }
            if (n < 1 || n > kMaxCount) {
                return fail(digits, "bad key count (1 to 1000000000)");
            }
            run.count = n;
        }
        if (!run.until_stop && !pending.until_stop && pending.letter == run.letter &&
            pending.count <= LLONG_MAX - run.count) {
            pending.count += run.count;
        } else {
            flush();
            pending = run;
        }
    }
    flush();
    return 1;
}

int parse_keys(const char* text, size_t length, long long stop_limit, std::vector<key_run>& runs,
               std::string& error) {
    return parse_keys(
        text, length, stop_limit, [&](const key_run& run) { runs.push_back(run); }, error);
}

int parse_keys(const char* text, long long stop_limit, std::vector<key_run>& runs, std::string& error) {
    return parse_keys(text, text != NULL ? strlen(text) : 0, stop_limit, runs, error);
}

size_t keys_file_start(const char* data, size_t size) {
    return size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

drive::drive()
    : m_width(0),
      m_height(0),
      m_start_x(0),
      m_start_y(0),
      m_keys(0),
      m_moves(0),
      m_kind_count(),
      m_forks(0),
      m_in_fork(false),
      m_left_start(false),
      m_lap_key(0),
      m_min_x(0),
      m_min_y(0),
      m_max_x(0),
      m_max_y(0) {}

// Call this before place and step: the size is read back from the robot's own map and the trail is
// laid out from it, row by row. 0xFF marks a pixel no move has ended on. The counters are left as
// they are.
void drive::set_course(const qo_bitmap& course, int inside_size) {
    m_robot.set_map(course);
    m_robot.set_road_color(kRoadColor);
    m_robot.set_inside_size(inside_size);
    m_width = m_robot.m_bmp.get_width();
    m_height = m_robot.m_bmp.get_height();
    m_trail.assign((size_t)m_width * (size_t)m_height, 0xFF);
}

int drive::place(int x, int y) {
    if (!m_robot.set_position(x, y)) {
        return 0;
    }
    // The extent starts as the single start point, and step only widens it. A refused position
    // leaves the old start and extent in place.
    m_start_x = m_min_x = m_max_x = x;
    m_start_y = m_min_y = m_max_y = y;
    return 1;
}

bool drive::at_fork(int direction) {
    // Only the blocked keys need this: a sideways step already says so. The
    // samples are taken again only inside the course, so that the robot's
    // range reports are not written twice.
    int first;
    int second;
    m_robot.get_oblique_directions(direction, first, second);
    int k = m_robot.m_oblique_dist[m_robot.m_inside_size];
    for (int diagonal : {first, second}) {
        int dx;
        int dy;
        m_robot.get_oblique_sign(diagonal, dx, dy);
        // Widened before multiplying so the sum cannot overflow an int. With k = 5 and x = 3, a
        // diagonal to the left gives -2, and the range test ends the check before can_move is
        // asked.
        long long sx = (long long)m_robot.m_x + (long long)dx * k;
        long long sy = (long long)m_robot.m_y + (long long)dy * k;
        if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height ||
            !m_robot.can_move(diagonal, m_robot.m_inside_size)) {
            return false;
        }
    }
    return true;
}

// Sends one key to the robot and judges it by the position before and after. A key that does not
// move the robot still counts as a key, under MOVE_BLOCKED.
step_result drive::step(char key) {
    int ox = m_robot.m_x;
    int oy = m_robot.m_y;
    int direction = key_direction(key);
    int moved = m_robot.try_to_move(key);
    int nx = m_robot.m_x;
    int ny = m_robot.m_y;
    ++m_keys;
    int kind = MOVE_BLOCKED;
    bool fork = false;
    if (moved) {
        // The indexes hold only while one key moves the robot by at most one pixel on each axis.
        // Key R from (10, 10) to (11, 9) reads kind[2][2][0], diagonal-left.
        kind = k_kinds.kind[direction][nx - ox + 1][ny - oy + 1];
        fork = kind == MOVE_SIDEWAYS_LEFT || kind == MOVE_SIDEWAYS_RIGHT;
        ++m_moves;
        if (nx < m_min_x) {
            m_min_x = nx;
        }
        if (nx > m_max_x) {
            m_max_x = nx;
        }
        if (ny < m_min_y) {
            m_min_y = ny;
        }
        if (ny > m_max_y) {
            m_max_y = ny;
        }
        // The robot may stand off the road, never off the course; still, keep to the map.
        if ((unsigned)nx < (unsigned)m_width && (unsigned)ny < (unsigned)m_height) {
            m_trail[(size_t)ny * (size_t)m_width + (size_t)nx] = (unsigned char)kind;
        }
        // Zero means no lap yet, and only the first lap is noted. The distance is the larger of
        // the two axis offsets; it must first exceed LAP_AWAY, or the keys next to the start would
        // already end the lap.
        if (m_lap_key == 0) {
            // The road is wider than the robot's line: a lap ends beside the start, not on it.
            // ("far" and "near" are macros on the platform.)
            int from_start =
                abs(nx - m_start_x) > abs(ny - m_start_y) ? abs(nx - m_start_x) : abs(ny - m_start_y);
            if (from_start > LAP_AWAY) {
                m_left_start = true;
            } else if (m_left_start && from_start <= LAP_NEAR) {
                m_lap_key = m_keys;
            }
        }
    } else if (direction != 0) {
        fork = at_fork(direction);
    }
    ++m_kind_count[kind];
    // A fork takes several keys to pass: count it once.
    if (fork && !m_in_fork) {
        ++m_forks;
    }
    // Updated on every key, so one that is not at a fork ends the current one: fork, fork, plain,
    // fork counts as two.
    m_in_fork = fork;
    step_result r = {key, nx, ny, kind, m_robot.m_last_vertical, m_robot.m_last_horizontal};
    return r;
}

long long drive::distance_milli() const {
    // sqrt(2) in thousandths of thousandths, so the sum is exact in integers.
    long long diagonal = m_kind_count[MOVE_DIAGONAL_LEFT] + m_kind_count[MOVE_DIAGONAL_RIGHT];
    long long single = m_moves - diagonal;
    // Adding 500 rounds to the nearest thousandth: 3 single steps and 2 diagonal ones give 3000 +
    // 2828928 / 1000, which is 5828. Blocked keys add nothing, as m_moves leaves them out.
    return single * 1000 + (diagonal * 1414214 + 500) / 1000;
}

}  // namespace orvik_run
