// The simulated line-following robot on its course.
#ifndef ORVIK_CORVANE_H
#define ORVIK_CORVANE_H

#include "bitmap.h"

// Direction codes: 0 none, 1 up, 2 right, 3 down, 4 left,
// 5 up-right, 6 down-right, 7 down-left, 8 up-left.
class Corvane {
public:
    Corvane();

    int set_map(const qo_bitmap& course);
    void set_road_color(int color);
    int set_position(int x, int y);
    void set_inside_size(int inside_size);
    int try_to_move(char letter);

    int move(int direction);
    int can_move(int direction, int distance);
    int get_last_cross_direction(int direction);
    void get_oblique_sign(int direction, int& dx, int& dy);
    void get_oblique_directions(int direction, int& first, int& second);
    int get_pixel_color(int x, int y);

    // What get_pixel_color yields outside the course: no 24-bit colour equals it.
    static const int OUTSIDE_COLOR = -1;

    qo_bitmap m_bmp;
    int m_last_vertical;
    int m_last_horizontal;
    int m_x;
    int m_y;
    int m_inside_size;
    int m_road_color;
    int m_oblique_dist_size;
    int m_oblique_dist[100];

private:
    int is_inside(long long x, long long y) const;
    int try_obliques_inside(int direction, int oblique_distance);
    int step_by_diagonals(int direction, int first, int first_open, int second, int second_open);
    int try_to_move_checked(char letter);
    int take_step(int direction);
};

// Left to itself the compiler keeps try_to_move out of line, and the call
// costs more than the straight step it makes.
#if defined(__GNUC__)
#define CORVANE_HOT __attribute__((always_inline))
#else
#define CORVANE_HOT
#endif

// Inline, as the driver calls it for every key. When every sample lies on
// the course no check on the way could fail, so straight on is read right
// from the rows (stored bottom-up: a step up is a row further on), and only
// when that is not road are the diagonals looked at.
CORVANE_HOT inline int Corvane::try_to_move(char letter) {
    int d = letter == 'U' || letter == 'u'   ? 1
            : letter == 'R' || letter == 'r' ? 2
            : letter == 'D' || letter == 'd' ? 3
            : letter == 'L' || letter == 'l' ? 4
                                             : 0;
    int n = m_inside_size;
    if (d != 0 && n >= 0 && n < m_oblique_dist_size && m_bmp.m_buf_bmp != 0) {
        int k = m_oblique_dist[n];
        long long reach = n > k ? n : k;
        long long w = m_bmp.get_width();
        if (m_x >= reach && m_y >= reach && m_x + reach < w && m_y + reach < m_bmp.get_height()) {
            long long ahead = (d == 1 ? w : d == 3 ? -w : d == 2 ? 1 : -1) * n;
            const DWORD* here = m_bmp.m_buf_bmp + ((long long)(m_bmp.get_height() - 1 - m_y) * w + m_x);
            if ((int)(here[ahead] & 0xFFFFFF) != m_road_color) {
                return try_obliques_inside(d, k);
            }
            if (d == 1 || d == 3) {
                m_last_vertical = d;
                m_y += d - 2;
            } else {
                m_last_horizontal = d;
                m_x += 3 - d;
            }
            return 1;
        }
    }
    return try_to_move_checked(letter);
}

#endif
