// The course as the load button takes it.
#include "course.h"

int CourseInsideSize(const char* value) {
    // qo_atoi holds a number of any length at the ends of int.
    int n = qo_atoi(value);
    if (n < 2) {
        return 1;
    }
    return n > 99 ? 99 : n;
}

int LoadCourse(const char* path, qo_bitmap& course, qo_string_buffer& message) {
    message.clear();
    int w = 0;
    int h = 0;
    if (path != NULL && course.read(path, MAX_COURSE_SIDE, MAX_COURSE_SIDE, &w, &h)) {
        return COURSE_LOADED;
    }
    if (w > MAX_COURSE_SIDE || h > MAX_COURSE_SIDE) {
        message.format("Bitmapが大きすぎます(%d,%d), Max(1024,1024)", w, h);
        return COURSE_TOO_LARGE;
    }
    message.format("Bitmapファイルを(%s)を読めません)", path != NULL ? path : "(map が設定されていません)");
    return COURSE_UNREADABLE;
}
