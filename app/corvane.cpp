// The robot on a course.
