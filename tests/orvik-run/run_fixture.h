// Courses written by the tests, and the real orvik-run run as a user runs it.
#ifndef ORVIK_TESTS_ORVIK_RUN_RUN_FIXTURE_H
#define ORVIK_TESTS_ORVIK_RUN_RUN_FIXTURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "temp_dir.h"

struct pixel_at {
    int x;
    int y;
};

// A 24-bit bottom-up bitmap, white with the given pixels in pure red.
std::string road_bmp(int width, int height, const std::vector<pixel_at>& road);
// A road along row `y` from column x0 to x1.
std::vector<pixel_at> road_row(int y, int x0, int x1);

// A path of the build or the source tree as the program run by the tests
// sees it from any folder.
std::string build_path(const std::string& path);

// Text the program printed as text (help, messages), its lines ending in
// "\n" as on Linux: a text stream ends them in CR LF on Windows.
std::string console_text(const std::string& text);

struct program_result {
    int code = -1;
    std::string out;  // standard output, bytes
    std::string err;  // standard error, UTF-8, as console_text
};

class orvik_run_test : public ::testing::Test {
protected:
    // Runs the program with `args` (UTF-8) in the test's folder; standard
    // output goes to `stdout_to` when one is given, else into `out`.
    program_result run(const std::vector<std::string>& args, const std::string& stdout_to = "");
    std::string file(const std::string& name) const { return m_dir.file(name); }
    bool exists(const std::string& name) const;
    // The names in the test's folder, sorted.
    std::vector<std::string> listing() const;

    log_capture m_log;
    temp_dir m_dir;
};

#endif
