#include "app_harness.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "temp_dir.h"

std::string course_bmp(int width, int height, const std::vector<road_pixel>& road) {
    std::vector<uint32_t> px(size_t(width) * height, kWhite);
    for (const road_pixel& p : road) {
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) {
            px[size_t(p.y) * width + p.x] = kRoadRed;
        }
    }
    return bmp24(width, height, [&](int x, int y) { return px[size_t(y) * width + x]; });
}

std::string test_program_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        ADD_FAILURE() << "cannot read the test program's path";
        return std::string();
    }
    buf[n] = '\0';
    return buf;
}

program_conf::program_conf() : m_path(test_program_path() + ".conf"), m_lock(-1) {
    std::string lock_path = test_program_path() + ".conf-lock";
    m_lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        ADD_FAILURE() << "cannot open " << lock_path << ": " << std::strerror(errno);
        return;
    }
    while (flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A file left by a test that was killed must not leak into this one.
    std::remove(m_path.c_str());
}

program_conf::~program_conf() {
    remove();
    if (m_lock >= 0) {
        close(m_lock);
    }
}

void program_conf::write(const std::string& text) {
    write_file(m_path, text);
}

void program_conf::remove() {
    std::remove(m_path.c_str());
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
