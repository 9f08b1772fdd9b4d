// The robot on a course.
#include "corvane.h"

#include <math.h>
#include <stddef.h>

namespace {

// Column and row steps of each direction code.
const int k_step_x[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
const int k_step_y[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
// The diagonals beside each of the four straight directions.
const int k_first_oblique[5] = {0, 8, 5, 6, 7};
const int k_second_oblique[5] = {0, 5, 6, 7, 8};
// The remembered vertical and horizontal direction after a step each way; 0
// keeps what was remembered.
const int k_vertical_after[9] = {0, 1, 0, 3, 0, 1, 3, 3, 1};
const int k_horizontal_after[9] = {0, 0, 2, 0, 4, 2, 2, 4, 4};

}  // namespace

Corvane::Corvane()
    : m_last_vertical(0),
      m_last_horizontal(0),
      m_x(0),
      m_y(0),
      m_inside_size(1),
      m_road_color(0),
      m_oblique_dist_size(100) {
    // Diagonal samples step this far along both axes, so that they lie about
    // i pixels away; computed once so that a move does no floating point.
    for (int i = 0; i < m_oblique_dist_size; i++) {
        m_oblique_dist[i] = (int)ceil(i / sqrt(2.0));
    }
}

int Corvane::set_map(const qo_bitmap& course) {
    return m_bmp.copy_from(course);
}

void Corvane::set_road_color(int color) {
    m_road_color = color;
}

int Corvane::is_inside(long long x, long long y) const {
    return x >= 0 && x < m_bmp.get_width() && y >= 0 && y < m_bmp.get_height() && m_bmp.m_buf_bmp != 0;
}

// clang-format off
// The checks' source text is part of their reports: keep it as written.
int Corvane::get_pixel_color(int x, int y) {
    qo_assert(x >= 0 && x< m_bmp.get_width());
    qo_assert(y >= 0 && y< m_bmp.get_height());
    if (!is_inside(x, y)) {
        return OUTSIDE_COLOR;
    }
    size_t row = (size_t)(m_bmp.get_height() - 1 - y);
    return (int)(m_bmp.m_buf_bmp[row * (size_t)m_bmp.get_width() + (size_t)x] & 0xFFFFFF);
}

int Corvane::set_position(int x, int y) {
    qo_assert(x >= 0 && x< m_bmp.get_width());
    qo_assert(y >= 0 && y< m_bmp.get_height());
    if (!is_inside(x, y)) {
        return 0;
    }
    qo_assert(get_pixel_color(x,y) == m_road_color);
    if (get_pixel_color(x, y) != m_road_color) {
        return 0;
    }
    m_x = x;
    m_y = y;
    return 1;
}

void Corvane::set_inside_size(int inside_size) {
    qo_assert(inside_size >= 1);
    qo_assert(inside_size < m_oblique_dist_size);
    if (inside_size < 0) {
        // 0 samples the robot's own pixel; below that nothing may index the table.
        inside_size = 0;
    }
    m_inside_size = inside_size < m_oblique_dist_size ? inside_size : m_oblique_dist_size - 1;
}

int Corvane::can_move(int direction, int distance) {
    qo_assert(direction >= 1 && direction <= 8);
    if (direction < 1 || direction > 8 || distance < 0 || distance >= m_oblique_dist_size) {
        return 0;
    }
    long long sx;
    long long sy;
    if (direction <= 4) {
        sx = (long long)m_x + (long long)k_step_x[direction] * distance;
        sy = (long long)m_y + (long long)k_step_y[direction] * distance;
    } else {
        int dx;
        int dy;
        get_oblique_sign(direction, dx, dy);
        int k = m_oblique_dist[distance];
        sx = (long long)m_x + (long long)dx * k;
        sy = (long long)m_y + (long long)dy * k;
    }
    // A sample past the range of int is outside any course; hand on a value that says so.
    int x = sx < -1 || sx > 0x7FFFFFFF ? -1 : (int)sx;
    int y = sy < -1 || sy > 0x7FFFFFFF ? -1 : (int)sy;
    int color = get_pixel_color(x, y);
    // Off the course is never road, whatever colour the road was given.
    return is_inside(x, y) && color == m_road_color ? 1 : 0;
}

int Corvane::move(int direction) {
    qo_assert(direction >= 0 && direction <= 8);
    if (direction <= 0 || direction > 8) {
        return 0;
    }
    return take_step(direction);
}

// move for a direction code known to be from 1 to 8.
inline int Corvane::take_step(int direction) {
    m_last_vertical = k_vertical_after[direction] != 0 ? k_vertical_after[direction] : m_last_vertical;
    m_last_horizontal = k_horizontal_after[direction] != 0 ? k_horizontal_after[direction] : m_last_horizontal;
    m_x += k_step_x[direction];
    m_y += k_step_y[direction];
    return 1;
}

int Corvane::get_last_cross_direction(int direction) {
    switch (direction) {
        case 1:
        case 3:
            return m_last_horizontal;
        case 2:
        case 4:
            return m_last_vertical;
        default:
            qo_assert(0);
            return 0;
    }
}

void Corvane::get_oblique_sign(int direction, int& dx, int& dy) {
    qo_assert(direction >= 5 && direction <= 8);
    if (direction < 5 || direction > 8) {
        dx = 0;
        dy = 0;
        return;
    }
    dx = k_step_x[direction];
    dy = k_step_y[direction];
}

void Corvane::get_oblique_directions(int direction, int& first, int& second) {
    qo_assert(direction >= 1 && direction <= 4);
    if (direction < 1 || direction > 4) {
        first = 0;
        second = 0;
        return;
    }
    first = k_first_oblique[direction];
    second = k_second_oblique[direction];
}
// clang-format on

// try_to_move's diagonals once every sample is known to lie on the course
// and straight on is not road.
int Corvane::try_obliques_inside(int d, int k) {
    ptrdiff_t w = m_bmp.get_width();
    const DWORD* here = m_bmp.m_buf_bmp + (ptrdiff_t)(m_bmp.get_height() - 1 - m_y) * w + m_x;
    // Rows are stored bottom-up, so a step up is a row further on.
    auto on_road = [&](int direction) {
        ptrdiff_t at = ((ptrdiff_t)k_step_x[direction] - (ptrdiff_t)k_step_y[direction] * w) * k;
        return (int)(here[at] & 0xFFFFFF) == m_road_color;
    };
    int first = k_first_oblique[d];
    int second = k_second_oblique[d];
    return step_by_diagonals(d, first, on_road(first), second, on_road(second));
}

// Where straight on is not road: the one open diagonal, or at a fork a step
// sideways towards the side last moved to.
int Corvane::step_by_diagonals(int direction, int first, int first_open, int second, int second_open) {
    if (first_open && second_open) {
        return move(get_last_cross_direction(direction));
    }
    if (first_open) {
        return take_step(first);
    }
    if (second_open) {
        return take_step(second);
    }
    return 0;
}

// try_to_move near the edge of the course, where any sample may lie off it:
// each one is taken with its checks.
int Corvane::try_to_move_checked(char letter) {
    int d;
    switch (letter) {
        case 'U':
        case 'u':
            d = 1;
            break;
        case 'R':
        case 'r':
            d = 2;
            break;
        case 'D':
        case 'd':
            d = 3;
            break;
        case 'L':
        case 'l':
            d = 4;
            break;
        default:
            qo_log_error("Corvane::try_to_move(%c): Unknown direction", letter);
            return 0;
    }
    if (can_move(d, m_inside_size)) {
        return move(d);
    }
    int first;
    int second;
    get_oblique_directions(d, first, second);
    int first_open = can_move(first, m_inside_size);
    int second_open = can_move(second, m_inside_size);
    return step_by_diagonals(d, first, first_open, second, second_open);
}
