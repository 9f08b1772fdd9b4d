// The drawing layer on the simulator's hot paths: a robot move on a course-sized
// canvas, and a whole course drawn from its picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "bitmap.h"
#include "orvik_platform.h"

namespace {

const int kSize = 1024;
const int kRadius = 10;

void fill_course(qo_memory_dc& canvas) {
    std::vector<DWORD> road(static_cast<size_t>(kSize) * kSize, 0x00FF0000u);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(canvas.m_hdc, 0, 0, kSize, kSize, 0, 0, kSize, kSize, road.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

// One arrow key: erase the old disc from the clean course, draw the new one.
void BM_RobotMove(benchmark::State& state) {
    qo_memory_dc map;
    qo_memory_dc view;
    map.create(kSize, kSize);
    view.create(kSize, kSize);
    fill_course(map);
    BitBlt(view.m_hdc, 0, 0, kSize, kSize, map.m_hdc, 0, 0, SRCCOPY);
    HPEN pen = CreatePen(PS_SOLID, 1, 0xFF0000);
    HBRUSH brush = CreateSolidBrush(0x00FF00);
    int x = 500;
    const int y = 500;
    for (auto _ : state) {
        int nx = x + 1 < kSize - kRadius ? x + 1 : kRadius;
        BitBlt(view.m_hdc, x - kRadius, y - kRadius, 2 * kRadius, 2 * kRadius, map.m_hdc, x - kRadius,
               y - kRadius, SRCCOPY);
        HGDIOBJ old_pen = SelectObject(view.m_hdc, pen);
        HGDIOBJ old_brush = SelectObject(view.m_hdc, brush);
        Ellipse(view.m_hdc, nx - kRadius, y - kRadius, nx + kRadius, y + kRadius);
        SelectObject(view.m_hdc, old_pen);
        SelectObject(view.m_hdc, old_brush);
        x = nx;
    }
    DeleteObject(pen);
    DeleteObject(brush);
}
BENCHMARK(BM_RobotMove);

// Painting after a move: the union of the two squares, from the view canvas to
// the window's back buffer.
void BM_PaintUpdate(benchmark::State& state) {
    qo_memory_dc view;
    view.create(kSize, kSize);
    fill_course(view);
    std::vector<uint32_t> window(static_cast<size_t>(kSize + 10) * (kSize + 30));
    HDC screen = orvik_create_surface_dc(window.data(), kSize + 10, kSize + 30, kSize + 10);
    RECT update = {495, 515, 516, 535};
    orvik_set_clip_rect(screen, &update);
    for (auto _ : state) {
        BitBlt(screen, update.left, update.top, update.right - update.left, update.bottom - update.top,
               view.m_hdc, update.left - 5, update.top - 25, SRCCOPY);
        benchmark::ClobberMemory();
    }
    DeleteDC(screen);
}
BENCHMARK(BM_PaintUpdate);

// Loading a course: the whole picture drawn into a canvas at its own size.
void BM_StretchDIBitsFullCourse(benchmark::State& state) {
    qo_memory_dc canvas;
    canvas.create(kSize, kSize);
    std::vector<DWORD> picture(static_cast<size_t>(kSize) * kSize);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<DWORD>(i * 2654435761u);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    for (auto _ : state) {
        int rows = StretchDIBits(canvas.m_hdc, 0, 0, kSize, kSize, 0, 0, kSize, kSize, picture.data(), &info,
                                 DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(rows);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSize) * kSize * 4);
}
BENCHMARK(BM_StretchDIBitsFullCourse);

}  // namespace

BENCHMARK_MAIN();
