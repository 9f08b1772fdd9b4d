// The simulator window under load: one arrow key through the key handler
// (its two log lines included), the same key through the whole input path,
// and the load of the largest course. The window runs on the offscreen
// platform with a configuration and courses written beside this program.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <orvik_ui_test.h>

#include "OrvikDlg.h"

namespace {

// The benchmarks share these globals because the library calls each one with nothing but its
// state. main fills in the paths and writes both courses, then runs the benchmarks from inside the
// dialog's modal loop, where g_window and g_dlg are valid. Each benchmark first points the
// configuration at a course and then clicks the load button.
HWND g_window = NULL;
OrvikDlg* g_dlg = NULL;
std::string g_small_course;
std::string g_large_course;
std::string g_conf;

std::string program_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, hence the byte held back above. On failure n is -1 and the
    // result is an empty string.
    buf[n > 0 ? n : 0] = '\0';
    return buf;
}

void put32(std::string& out, unsigned v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((v >> (8 * i)) & 0xFF));
    }
}

// A 24-bit course of white with a red road along its middle row.
std::string course(int width, int height) {
    // Bitmap rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and become 12,
    // while 200 pixels take 600 and stay 600.
    unsigned row_bytes = (unsigned(width) * 3 + 3) / 4 * 4;
    std::string out = "BM";
    put32(out, 54 + row_bytes * height);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, unsigned(width));
    put32(out, unsigned(height));
    // One plane and 24 bits, little-endian. The explicit length keeps the zero bytes, at which a
    // plain literal would end.
    out += std::string("\x01\x00\x18\x00", 4);
    put32(out, 0);
    put32(out, row_bytes * height);
    put32(out, 3780);
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
    for (int row = 0; row < height; ++row) {
        std::string line(row_bytes, '\0');
        // A positive height stores the bottom row first, so with 120 rows the road at y = 60 is
        // stored row 59.
        bool road = height - 1 - row == height / 2;
        for (int x = 0; x < width; ++x) {
            line[3 * x] = road ? '\0' : '\xFF';
            line[3 * x + 1] = road ? '\0' : '\xFF';
            line[3 * x + 2] = '\xFF';
        }
        out += line;
    }
    return out;
}

bool write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that the file is closed even after a short write; it also reports a
    // failed flush.
    return std::fclose(f) == 0 && ok;
}

void use_course(const std::string& path) {
    write(g_conf, "map," + path + "\ninside_size,1\n");
}

void press_load() {
    HWND button = GetDlgItem(g_window, IDC_LOAD_COURSE);
    RECT r;
    GetWindowRect(button, &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(g_window, &p);
    orvik_test_click(g_window, p.x, p.y);
}

// Robot on the middle of the small course's road, going right and back.
void place_robot() {
    // y = 60 is the road row of the 120-pixel-high course.
    orvik_test_click(g_window, g_dlg->m_offset_x + 100, g_dlg->m_offset_y + 60);
}

void BM_KeyDownHandler(benchmark::State& state) {
    use_course(g_small_course);
    press_load();
    place_robot();
    // Alternating directions keeps the robot near its start however many iterations run.
    bool right = true;
    for (auto _ : state) {
        SendMessage(g_window, WM_KEYDOWN, right ? VK_RIGHT : VK_LEFT, 1);
        right = !right;
    }
    // Events left pending by the keys are handled here, outside the timed loop.
    orvik_test_process_events();
}
BENCHMARK(BM_KeyDownHandler);

void BM_KeyThroughInputPath(benchmark::State& state) {
    use_course(g_small_course);
    press_load();
    place_robot();
    bool right = true;
    for (auto _ : state) {
        orvik_test_key(right ? VK_RIGHT : VK_LEFT);
        orvik_test_process_events();
        right = !right;
    }
}
BENCHMARK(BM_KeyThroughInputPath);

void BM_LoadLargestCourse(benchmark::State& state) {
    use_course(g_large_course);
    for (auto _ : state) {
        press_load();
        orvik_test_process_events();
    }
}
BENCHMARK(BM_LoadLargestCourse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::string self = program_path();
    g_conf = self + ".conf";
    g_small_course = self + "-small.bmp";
    g_large_course = self + "-large.bmp";
    if (!write(g_small_course, course(200, 120)) || !write(g_large_course, course(1024, 1024))) {
        std::fprintf(stderr, "cannot write the courses beside %s\n", self.c_str());
        return 1;
    }

    orvik_test_init();
    {
        OrvikDlg dlg;
        g_dlg = &dlg;
        // The lambda captures nothing and passes the window on through g_window.
        orvik_test_run_modal(dlg, [](HWND window) {
            g_window = window;
            benchmark::RunSpecifiedBenchmarks();
        });
        g_dlg = NULL;
    }
    benchmark::Shutdown();
    std::remove(g_conf.c_str());
    std::remove(g_small_course.c_str());
    std::remove(g_large_course.c_str());
    return 0;
}
