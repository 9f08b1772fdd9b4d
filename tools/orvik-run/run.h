// orvik-run: the robot on a course without a window, its drive reported as
// CSV, PNG and JSON.
#ifndef ORVIK_RUN_RUN_H
#define ORVIK_RUN_RUN_H

#include <string>
#include <vector>

#include "config.h"
#include "drive.h"

namespace orvik_run {

// Exit codes, one per kind of failure.
enum exit_code {
    EXIT_OK = 0,
    EXIT_USAGE = 2,     // a bad option or a missing one
    EXIT_BAD_KEYS = 3,  // a bad key letter or count
    EXIT_COURSE_UNREADABLE = 4,
    EXIT_COURSE_TOO_LARGE = 5,
    EXIT_START_OFF_ROAD = 6,
    EXIT_INPUT_UNREADABLE = 7,  // the configuration, keys or drive file
    EXIT_OUTPUT_FAILED = 8,
    EXIT_OUT_OF_MEMORY = 9,  // memory ran out; no output is left behind
};

struct options {
    std::string course;  // host text (see host.h); empty with --conf or --replay
    std::string conf;
    std::string replay;
    bool has_start = false;
    int start_x = 0;
    int start_y = 0;
    int inside_size = 0;  // 0: not given
    std::string keys;
    bool has_keys = false;
    std::string keys_file;
    char hold = 0;
    long long max = 2000000;
    bool has_max = false;
    std::string csv;
    std::string png;
    std::string json;
    bool help = false;
};

// 1 when the arguments (host text, without the program name) make sense together;
// else 0 with `error` saying why.
int parse_options(const std::vector<std::string>& args, options& o, std::string& error);

extern const char k_usage[];

// "X,Y", two whole numbers; blanks may follow the comma and end the text.
bool parse_point(const char* text, int& x, int& y);

// What a drive saved by the window names, as --replay takes it.
struct saved_drive {
    bool has_map = false;
    std::string map;  // ANSI path
    int inside_size = 1;
    int start_x = 0;
    int start_y = 0;
    std::string keys;
};
// 0 when the configuration names no start X,Y; the rest is read either way.
int read_saved_drive(qo_config& config, saved_drive& drive);

// The whole run. Messages for the user (host text, each ending in a line end) are
// appended to `errors`; what goes to standard output is written there.
int run_main(const std::vector<std::string>& args, std::string& errors);

}  // namespace orvik_run

#endif
