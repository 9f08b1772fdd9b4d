// Helpers for running the program's window in tests: course pictures written
// by the test, the configuration beside the test program, the window's parts
// and what it shows.
#ifndef ORVIK_TESTS_APP_APP_HARNESS_H
#define ORVIK_TESTS_APP_APP_HARNESS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <orvik_ui_test.h>

#include "bmp_file.h"

// A course of white with the given road pixels in red.
struct road_pixel {
    int x;
    int y;
};
std::string course_bmp(int width, int height, const std::vector<road_pixel>& road);

// The configuration the program reads: "<test program>.conf", beside it.
// Every test that writes it holds a lock for its whole life, so that test
// processes run side by side never see each other's file; the file is removed
// when the object goes.
class program_conf {
public:
    program_conf();
    ~program_conf();
    program_conf(const program_conf&) = delete;
    program_conf& operator=(const program_conf&) = delete;

    void write(const std::string& text);
    void remove();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    intptr_t m_lock;  // the lock file: a descriptor, or a handle on Windows
};

// Host path of the running test program.
std::string test_program_path();

// The client rectangle of control `id` of `dialog`.
RECT control_rect(HWND dialog, int id);
// A click in the middle of control `id`, through the real input path.
void click_control(HWND dialog, int id);

// What the client area shows.
struct screen {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // 0x00RRGGBB, or 0xFFFFFFFF outside.
    uint32_t at(int x, int y) const;
};
screen grab(HWND window);

// Colours on screen (0x00RRGGBB).
const uint32_t kRoadRed = 0xFF0000;
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kDiscGreen = 0x00FF00;
const uint32_t kRimBlue = 0x0000FF;

#endif
