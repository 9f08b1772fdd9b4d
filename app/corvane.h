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
    int try_to_move_checked(int direction);
    int take_step(int direction);
};

#endif
