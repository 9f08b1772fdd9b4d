/*
 * Draws test courses, finds and clicks dialog controls, and captures what a window shows. A click
 * goes from control id to client rectangle to its centre; a missing control or a failed grab is
 * recorded as a test failure without ending the test.
 */
#include "app_harness.h"

#include <gtest/gtest.h>

std::string course_bmp(int width, int height, const std::vector<road_pixel>& road) {
    std::vector<uint32_t> px(size_t(width) * height, kWhite);
    for (const road_pixel& p : road) {
        // Road pixels off the course are dropped.
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) {
            px[size_t(p.y) * width + p.x] = kRoadRed;
        }
    }
    return bmp24(width, height, [&](int x, int y) { return px[size_t(y) * width + x]; });
}

RECT control_rect(HWND dialog, int id) {
    RECT r = {0, 0, 0, 0};
    HWND control = GetDlgItem(dialog, id);
    if (control == NULL) {
        ADD_FAILURE() << "no control " << id;
        return r;
    }
    GetWindowRect(control, &r);
    POINT a = {r.left, r.top};
    POINT b = {r.right, r.bottom};
    // GetWindowRect answers in screen coordinates, so both corners are converted to the dialog's
    // client area.
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

void click_control(HWND dialog, int id) {
    RECT r = control_rect(dialog, id);
    orvik_test_click(dialog, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

uint32_t screen::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0xFFFFFFFF;
    }
    // The mask clears the top byte, so no pixel inside can equal the 0xFFFFFFFF that means
    // outside.
    return pixels[size_t(y) * width + x] & 0xFFFFFF;
}

screen grab(HWND window) {
    screen s;
    if (!orvik_test_grab(window, s.pixels, s.width, s.height)) {
        ADD_FAILURE() << "cannot grab the window";
    }
    return s;
}

// The font library keeps the patterns Qt asked it for until the process ends;
// they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
