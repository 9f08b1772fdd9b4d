// The course as the load button takes it: the look-ahead from its text and
// the picture with its size limits, for the window and for orvik-run alike.
#ifndef ORVIK_COURSE_H
#define ORVIK_COURSE_H

#include "bitmap.h"
#include "string_buffer.h"

enum {
    COURSE_LOADED = 0,
    COURSE_UNREADABLE,  // missing, unreadable, not a bitmap, or no path at all
    COURSE_TOO_LARGE,   // its headers state more than MAX_COURSE_SIDE on a side
};
const int MAX_COURSE_SIDE = 1024;

// The look-ahead that an inside_size value means: below 2, or none, is 1;
// 100 or more is 99, however many digits it has.
int CourseInsideSize(const char* value);

// Reads the course at `path` (null: the configuration names none). The
// size is refused from the headers, before anything is allocated for the
// pixels; on failure `message` holds the window's text for it.
int LoadCourse(const char* path, qo_bitmap& course, qo_string_buffer& message);

#endif
