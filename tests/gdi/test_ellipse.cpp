// Ellipse: outline in the pen, fill in the brush, right and bottom edges of the
// box excluded; clipped like every other call.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "linux_only.h"

using gdi_test::guarded_surface;
using gdi_test::hex;
using gdi_test::selected_tools;

namespace {

// The simulator's robot disc: a blue outline and a green fill on a red road.
const COLORREF kPenColour = 0xFF0000u;
const COLORREF kBrushColour = 0x00FF00u;
const uint32_t kBlue = 0x000000FFu;
const uint32_t kGreen = 0x0000FF00u;
const uint32_t kRoad = 0x00FF0000u;
const int kRadius = 10;

class robot_tools {
public:
    robot_tools() : pen(CreatePen(PS_SOLID, 1, kPenColour)), brush(CreateSolidBrush(kBrushColour)) {}
    ~robot_tools() {
        DeleteObject(pen);
        DeleteObject(brush);
    }
    robot_tools(const robot_tools&) = delete;
    robot_tools& operator=(const robot_tools&) = delete;
    HPEN pen;
    HBRUSH brush;
};

void draw_disc(HDC dc, const robot_tools& tools, int x, int y) {
    selected_tools selected(dc, tools.pen, tools.brush);
    EXPECT_TRUE(Ellipse(dc, x - kRadius, y - kRadius, x + kRadius, y + kRadius));
}

bool is_disc(uint32_t p) {
    return p == kBlue || p == kGreen;
}

}  // namespace

TEST(GdiEllipse, RobotDisc) {
    robot_tools tools;
    guarded_surface s(40, 40, kRoad);
    const int cx = 15;
    const int cy = 17;
    draw_disc(s.dc(), tools, cx, cy);
    const int left = cx - kRadius, top = cy - kRadius, right = cx + kRadius, bottom = cy + kRadius;

    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            uint32_t p = s.at(x, y);
            bool in_box = x >= left && x < right && y >= top && y < bottom;
            if (!in_box) {
                // Outside the box, the right column and the bottom row included.
                ASSERT_EQ(hex(p), hex(kRoad)) << "outside the box at (" << x << ", " << y << ")";
                continue;
            }
            ASSERT_TRUE(p == kRoad || is_disc(p)) << hex(p) << " at (" << x << ", " << y << ")";
            // The disc is symmetric about the box's centre lines.
            int mx = left + right - 1 - x;
            int my = top + bottom - 1 - y;
            ASSERT_EQ(hex(p), hex(s.at(mx, y))) << "mirror of (" << x << ", " << y << ")";
            ASSERT_EQ(hex(p), hex(s.at(x, my))) << "mirror of (" << x << ", " << y << ")";
            // and, being a circle, about its diagonal.
            ASSERT_EQ(hex(p), hex(s.at(left + (y - top), top + (x - left)))) << "(" << x << ", " << y << ")";
            // The fill is closed in by the outline: no green pixel touches the road.
            if (p == kGreen) {
                for (auto d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1),
                               std::make_pair(0, -1)}) {
                    ASSERT_TRUE(is_disc(s.at(x + d.first, y + d.second)))
                        << "green at (" << x << ", " << y << ")";
                }
            }
            // The outline is one pixel thin: each blue pixel touches the road.
            if (p == kBlue) {
                bool touches_road = false;
                for (auto d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1),
                               std::make_pair(0, -1)}) {
                    touches_road = touches_road || s.at(x + d.first, y + d.second) == kRoad;
                }
                ASSERT_TRUE(touches_road) << "blue inside at (" << x << ", " << y << ")";
            }
        }
    }
    // It touches all four sides of [left, right - 1] x [top, bottom - 1].
    for (int y : {cy - 1, cy}) {
        EXPECT_EQ(hex(s.at(left, y)), hex(kBlue));
        EXPECT_EQ(hex(s.at(right - 1, y)), hex(kBlue));
        EXPECT_EQ(hex(s.at(left + 1, y)), hex(kGreen));
        EXPECT_EQ(hex(s.at(right - 2, y)), hex(kGreen));
    }
    for (int x : {cx - 1, cx}) {
        EXPECT_EQ(hex(s.at(x, top)), hex(kBlue));
        EXPECT_EQ(hex(s.at(x, bottom - 1)), hex(kBlue));
    }
    // The centre is filled; the corners of the box are not drawn.
    EXPECT_EQ(hex(s.at(cx, cy)), hex(kGreen));
    EXPECT_EQ(hex(s.at(left, top)), hex(kRoad));
    EXPECT_EQ(hex(s.at(right - 1, bottom - 1)), hex(kRoad));
    EXPECT_TRUE(s.guards_intact());
}

struct clip_place {
    const char* name;
    int x, y;
};

void PrintTo(const clip_place& c, std::ostream* os) {
    *os << c.name;
}

class GdiEllipseAtTheEdge : public ::testing::TestWithParam<clip_place> {};

// A disc at the course's edge draws the part of the full disc that lies on the
// surface, and writes nothing beyond it.
TEST_P(GdiEllipseAtTheEdge, IsTheVisiblePartOfTheWholeDisc) {
    const clip_place& c = GetParam();
    robot_tools tools;
    guarded_surface course(30, 20, kRoad);
    draw_disc(course.dc(), tools, c.x, c.y);
    // The same disc, whole, on a surface with a margin of one radius and more.
    const int margin = 2 * kRadius;
    guarded_surface whole(30 + 2 * margin, 20 + 2 * margin, kRoad);
    draw_disc(whole.dc(), tools, c.x + margin, c.y + margin);
    for (int y = 0; y < course.height(); ++y) {
        for (int x = 0; x < course.width(); ++x) {
            ASSERT_EQ(hex(course.at(x, y)), hex(whole.at(x + margin, y + margin)))
                << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(course.guards_intact());
}

const clip_place kEdges[] = {
    {"top_left_corner", 0, 0}, {"bottom_right_corner", 29, 19}, {"left_edge", 3, 10},
    {"bottom_edge", 15, 25},   {"beyond_the_top", 15, -9},      {"wholly_outside", -11, 10},
};

INSTANTIATE_TEST_SUITE_P(Edges, GdiEllipseAtTheEdge, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<clip_place>& info) { return info.param.name; });

TEST(GdiEllipse, DiscAtTheCourseCorner) {
    robot_tools tools;
    guarded_surface s(12, 12, kRoad);
    draw_disc(s.dc(), tools, 0, 0);
    EXPECT_EQ(hex(s.at(0, 0)), hex(kGreen));
    EXPECT_EQ(hex(s.at(kRadius - 1, 0)), hex(kBlue));
    EXPECT_EQ(hex(s.at(0, kRadius - 1)), hex(kBlue));
    EXPECT_EQ(hex(s.at(kRadius, 0)), hex(kRoad));
    EXPECT_EQ(hex(s.at(0, kRadius)), hex(kRoad));
    EXPECT_EQ(hex(s.at(kRadius - 1, kRadius - 1)), hex(kRoad));
    EXPECT_TRUE(s.guards_intact());
}

TEST(GdiEllipse, ClipRectangleLimitsTheDisc) {
    robot_tools tools;
    guarded_surface clipped(24, 24, kRoad);
    guarded_surface full(24, 24, kRoad);
    RECT clip = {5, 8, 12, 30};
    orvik_set_clip_rect(clipped.dc(), &clip);
    draw_disc(clipped.dc(), tools, 11, 11);
    draw_disc(full.dc(), tools, 11, 11);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            bool inside = x >= 5 && x < 12 && y >= 8;
            ASSERT_EQ(hex(clipped.at(x, y)), hex(inside ? full.at(x, y) : kRoad))
                << "(" << x << ", " << y << ")";
        }
    }
}

struct box_case {
    const char* name;
    int left, top, right, bottom;
    const char* picture;  // rows of the 5 x 4 surface: '.' untouched, 'o' outline, '#' fill
    // Our raster's own choice for the tiniest boxes: Wine leaves a one-pixel box
    // empty and a three-pixel one without corners.
    bool our_raster = false;
};

void PrintTo(const box_case& c, std::ostream* os) {
    *os << c.name;
}

const box_case kBoxes[] = {
    {"one_pixel", 1, 1, 2, 2, ".....\n.o...\n.....\n.....", true},
    {"two_by_two", 1, 1, 3, 3, ".....\n.oo..\n.oo..\n....."},
    {"three_by_three", 0, 0, 3, 3, "ooo..\no#o..\nooo..\n.....", true},
    {"wide_and_flat", 0, 1, 5, 3, ".....\nooooo\nooooo\n....."},
    {"reversed_corners", 3, 3, 0, 0, "ooo..\no#o..\nooo..\n.....", true},
    {"empty_width", 2, 0, 2, 4, ".....\n.....\n.....\n....."},
    {"empty_height", 0, 2, 5, 2, ".....\n.....\n.....\n....."},
};

class GdiEllipseBoxes : public ::testing::TestWithParam<box_case> {};

TEST_P(GdiEllipseBoxes, SmallBoxes) {
    const box_case& c = GetParam();
    if (c.our_raster)
        ORVIK_LINUX_ONLY("the pixels of the tiniest boxes are our raster's choice");
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    guarded_surface s(5, 4, kRoad);
    {
        selected_tools selected(s.dc(), pen, brush);
        EXPECT_TRUE(Ellipse(s.dc(), c.left, c.top, c.right, c.bottom));
    }
    std::string picture;
    for (int y = 0; y < 4; ++y) {
        if (y > 0) {
            picture += '\n';
        }
        for (int x = 0; x < 5; ++x) {
            uint32_t p = s.at(x, y);
            picture += p == kRoad ? '.' : p == kBlue ? 'o' : p == kGreen ? '#' : '?';
        }
    }
    EXPECT_EQ(picture, c.picture);
    DeleteObject(pen);
    DeleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(Boxes, GdiEllipseBoxes, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<box_case>& info) { return info.param.name; });

TEST(GdiEllipse, NullPenFillsTheWholeDisc) {
    robot_tools tools;
    guarded_surface outlined(20, 20, kRoad);
    draw_disc(outlined.dc(), tools, 10, 10);
    HPEN none = CreatePen(PS_NULL, 1, 0);
    guarded_surface filled(20, 20, kRoad);
    {
        selected_tools selected(filled.dc(), none, tools.brush);
        Ellipse(filled.dc(), 0, 0, 20, 20);
    }
    // The same pixels are covered, all of them green.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(hex(filled.at(x, y)), hex(is_disc(outlined.at(x, y)) ? kGreen : kRoad))
                << x << "," << y;
        }
    }
    DeleteObject(none);
}

TEST(GdiEllipse, WidePenIsCentredOnTheOutline) {
    HPEN wide = CreatePen(PS_SOLID, 3, kPenColour);
    HBRUSH brush = CreateSolidBrush(kBrushColour);
    guarded_surface s(24, 24, kRoad);
    {
        selected_tools selected(s.dc(), wide, brush);
        Ellipse(s.dc(), 2, 2, 22, 22);
    }
    // Along the middle row: three outline pixels around each end of the box, then fill.
    for (int x = 0; x < 24; ++x) {
        uint32_t expected = x < 1 || x >= 23 ? kRoad : (x < 4 || x >= 20) ? kBlue : kGreen;
        EXPECT_EQ(hex(s.at(x, 12)), hex(expected)) << x;
    }
    EXPECT_TRUE(s.guards_intact());
    DeleteObject(wide);
    DeleteObject(brush);
}

TEST(GdiEllipse, OnAMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP mono = CreateCompatibleBitmap(dc, 5, 5);
    HGDIOBJ old = SelectObject(dc, mono);
    // Default tools: black pen, white brush.
    EXPECT_TRUE(Ellipse(dc, 0, 0, 5, 5));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteDC(dc);
}

#ifndef _WIN32  // Linux only: Wine rasterises the whole disc, which takes minutes
TEST(GdiEllipse, HugeBoxIsClippedNotComputedWhole) {
    robot_tools tools;
    guarded_surface s(8, 8, kRoad);
    {
        selected_tools selected(s.dc(), tools.pen, tools.brush);
        EXPECT_TRUE(Ellipse(s.dc(), -1000000, -1000000, 1000000, 1000000));
    }
    // The surface lies deep inside the disc.
    EXPECT_EQ(s.pixels(), std::vector<uint32_t>(64, kGreen));
    EXPECT_TRUE(s.guards_intact());
}
#endif
