// FillRect: the brush over the rectangle, right and bottom edges excluded,
// clipped to the surface.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

using gdi_test::guarded_surface;

namespace {

const uint32_t kBackground = 0x00102030u;
const COLORREF kBrushColour = RGB(0x40, 0x80, 0xC0);
const uint32_t kFill = 0x004080C0u;

struct fill_case {
    const char* name;
    RECT rect;
    RECT filled;  // what the surface shows filled, within its 8 x 6 bounds
};

TEST(GdiFillRect, FillsTheInsideOnly) {
    const fill_case cases[] = {
        {"inside", {2, 1, 5, 4}, {2, 1, 5, 4}},
        {"over_the_edges", {-3, -2, 20, 20}, {0, 0, 8, 6}},
        {"empty", {4, 4, 4, 5}, {0, 0, 0, 0}},
    };
    for (const fill_case& c : cases) {
        guarded_surface s(8, 6, kBackground);
        HBRUSH brush = CreateSolidBrush(kBrushColour);
        EXPECT_NE(FillRect(s.dc(), &c.rect, brush), 0) << c.name;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                bool inside =
                    x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
                EXPECT_EQ(s.at(x, y) & 0x00FFFFFFu, inside ? kFill : kBackground)
                    << c.name << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(s.guards_intact()) << c.name;
        DeleteObject(brush);
    }
}

}  // namespace
