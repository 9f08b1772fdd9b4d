// The registry is shared by every context: calls from several threads at once
// must neither corrupt it nor lose count.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

#include <thread>
#include <vector>

TEST(GdiThreads, ConcurrentCreationDrawingAndDeletion) {
#ifndef _WIN32  // the live counts are a hook of our layer
    int dcs = orvik_gdi_live_dc_count();
    int objects = orvik_gdi_live_object_count();
#endif
    std::vector<std::thread> workers;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                gdi_test::memory_canvas canvas(8, 8);
                HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
                HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
                {
                    gdi_test::selected_tools tools(canvas.dc(), pen, brush);
                    Ellipse(canvas.dc(), 0, 0, 8, 8);
                }
                if (GetPixel(canvas.dc(), 4, 4) != RGB(0, 255, 0)) {
                    ++failures[t];
                }
                if (!DeleteObject(pen) || !DeleteObject(brush)) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
#ifndef _WIN32
    EXPECT_EQ(orvik_gdi_live_dc_count(), dcs);
    EXPECT_EQ(orvik_gdi_live_object_count(), objects);
#endif
}
