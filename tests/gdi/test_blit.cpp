// BitBlt: block copies clipped to the source, the destination and the clip rectangle.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "linux_only.h"

using gdi_test::guarded_surface;
using gdi_test::hex;
using gdi_test::memory_canvas;

namespace {

// A distinct word per pixel, with a high byte that the copy must carry along.
uint32_t pattern(int x, int y) {
    return 0x5A000000u | (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>(x);
}

void fill_pattern(guarded_surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            s.at(x, y) = pattern(x, y);
        }
    }
}

struct blit_case {
    const char* name;
    int x, y, width, height, source_x, source_y;
};

void PrintTo(const blit_case& c, std::ostream* os) {
    *os << c.name;
}

// Source 5 x 4, destination 6 x 5 (destination filled with 0x00777777).
const blit_case kBlitCases[] = {
    {"inside_both", 1, 1, 3, 2, 1, 1},
    {"whole_source", 0, 0, 5, 4, 0, 0},
    {"source_left_top_outside", 0, 0, 4, 3, -2, -1},
    {"source_right_bottom_outside", 2, 1, 4, 4, 3, 2},
    {"destination_negative_origin", -2, -3, 5, 5, 0, 0},
    {"destination_past_right_bottom", 4, 3, 5, 4, 0, 0},
    {"both_sides_outside", -1, -1, 9, 9, -1, -1},
    {"source_entirely_outside", 0, 0, 3, 3, 10, 0},
    {"destination_entirely_outside", 7, 0, 3, 3, 0, 0},
    {"far_coordinates", 2147483600, 0, 100, 2, -2147483600, 0},
};

class GdiBitBltCases : public ::testing::TestWithParam<blit_case> {};

// What lies inside both surfaces is copied; every other destination pixel
// keeps its value, and nothing outside either surface is touched.
TEST_P(GdiBitBltCases, CopiesTheOverlapOnly) {
    const blit_case& c = GetParam();
    guarded_surface source(5, 4, 0);
    fill_pattern(source);
    guarded_surface dest(6, 5, 0x00777777u);
    EXPECT_TRUE(BitBlt(dest.dc(), c.x, c.y, c.width, c.height, source.dc(), c.source_x, c.source_y, SRCCOPY));
    for (int y = 0; y < dest.height(); ++y) {
        for (int x = 0; x < dest.width(); ++x) {
            int64_t sx = int64_t(x) - c.x + c.source_x;
            int64_t sy = int64_t(y) - c.y + c.source_y;
            bool in_rect = x >= c.x && int64_t(x) < int64_t(c.x) + c.width && y >= c.y &&
                           int64_t(y) < int64_t(c.y) + c.height;
            bool in_source = sx >= 0 && sx < source.width() && sy >= 0 && sy < source.height();
            uint32_t expected = in_rect && in_source ? pattern(int(sx), int(sy)) : 0x00777777u;
            ASSERT_EQ(hex(dest.at(x, y)), hex(expected)) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(dest.guards_intact());
    EXPECT_TRUE(source.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Rectangles, GdiBitBltCases, ::testing::ValuesIn(kBlitCases),
                         [](const ::testing::TestParamInfo<blit_case>& info) { return info.param.name; });

struct shift_case {
    const char* name;
    int dx, dy;
};

void PrintTo(const shift_case& c, std::ostream* os) {
    *os << c.name;
}

class GdiBitBltOverlap : public ::testing::TestWithParam<shift_case> {};

// A copy within one surface reads every source pixel before it is overwritten.
TEST_P(GdiBitBltOverlap, SameSurfaceCopyMatchesCopyFromASnapshot) {
    const shift_case& c = GetParam();
    guarded_surface s(8, 6, 0);
    fill_pattern(s);
    EXPECT_TRUE(BitBlt(s.dc(), 1 + c.dx, 1 + c.dy, 5, 4, s.dc(), 1, 1, SRCCOPY));
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            int sx = x - c.dx;
            int sy = y - c.dy;
            bool in_block = x >= 1 + c.dx && x < 6 + c.dx && y >= 1 + c.dy && y < 5 + c.dy;
            uint32_t expected = in_block ? pattern(sx, sy) : pattern(x, y);
            ASSERT_EQ(hex(s.at(x, y)), hex(expected)) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_TRUE(s.guards_intact());
}

const shift_case kShifts[] = {
    {"right", 1, 0}, {"left", -1, 0},      {"down", 0, 1},
    {"up", 0, -1},   {"down_right", 2, 1}, {"up_left", -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Shifts, GdiBitBltOverlap, ::testing::ValuesIn(kShifts),
                         [](const ::testing::TestParamInfo<shift_case>& info) { return info.param.name; });

}  // namespace

TEST(GdiBitBlt, ClipRectangleOfTheDestinationLimitsTheCopy) {
    guarded_surface source(4, 4, 0x00FF0000u);
    guarded_surface dest(4, 4, 0);
    RECT clip = {1, 2, 3, 10};
    orvik_set_clip_rect(dest.dc(), &clip);
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, source.dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool inside = x >= 1 && x < 3 && y >= 2;
            EXPECT_EQ(dest.at(x, y), inside ? 0x00FF0000u : 0u) << x << "," << y;
        }
    }
    // The source's own clip rectangle does not limit what can be read from it.
    orvik_set_clip_rect(dest.dc(), nullptr);
    RECT tiny = {0, 0, 1, 1};
    orvik_set_clip_rect(source.dc(), &tiny);
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, source.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dest.pixels(), std::vector<uint32_t>(16, 0x00FF0000u));
    EXPECT_TRUE(dest.guards_intact());
}

TEST(GdiBitBlt, EmptyRectangleCopiesNothing) {
    guarded_surface source(2, 2, 1);
    guarded_surface dest(2, 2, 2);
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 0, 2, source.dc(), 0, 0, SRCCOPY));
#ifndef _WIN32  // Wine mirrors on a negative extent
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 2, -1, source.dc(), 0, 0, SRCCOPY));
#endif
    EXPECT_EQ(dest.pixels(), std::vector<uint32_t>(4, 2u));
}

TEST(GdiBitBlt, OnlyPlainCopyIsSupported) {
    ORVIK_LINUX_ONLY("our subset copies only; the system knows every raster operation");
    guarded_surface source(2, 2, 1);
    guarded_surface dest(2, 2, 2);
    const DWORD kSrcPaint = 0x00EE0086u;
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 2, 2, source.dc(), 0, 0, kSrcPaint));
    EXPECT_EQ(dest.pixels(), std::vector<uint32_t>(4, 2u));
}

TEST(GdiBitBlt, BetweenMemoryCanvasesAndOntoAWindowSurface) {
    memory_canvas map(4, 3);
    memory_canvas view(4, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            SetPixel(map.dc(), x, y, RGB(x * 10, y * 10, 7));
        }
    }
    EXPECT_TRUE(BitBlt(view.dc(), 0, 0, 4, 3, map.dc(), 0, 0, SRCCOPY));
    // Painting: the update rectangle of the window, offset into the canvas.
    guarded_surface window(10, 8, 0x00C0C0C0u);
    RECT update = {5, 4, 8, 6};
    orvik_set_clip_rect(window.dc(), &update);
    EXPECT_TRUE(BitBlt(window.dc(), update.left, update.top, 3, 2, view.dc(), update.left - 5, update.top - 4,
                       SRCCOPY));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 5 && x < 8 && y >= 4 && y < 6;
            uint32_t expected =
                inside ? (uint32_t((x - 5) * 10) << 16 | uint32_t((y - 4) * 10) << 8 | 7u) : 0x00C0C0C0u;
            EXPECT_EQ(hex(window.at(x, y)), hex(expected)) << x << "," << y;
        }
    }
    EXPECT_TRUE(window.guards_intact());
}

TEST(GdiBitBlt, FromAContextWithoutABitmapOfItsOwn) {
    // A fresh memory context holds the one-pixel black default bitmap: a copy
    // from it brings that pixel and leaves the rest of the destination as it was.
    HDC empty = CreateCompatibleDC(NULL);
    guarded_surface dest(3, 3, 0x00FFFFFFu);
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 3, empty, 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(dest.at(x, y), x == 0 && y == 0 ? 0u : 0x00FFFFFFu) << x << "," << y;
        }
    }
    // Copying into it changes nothing either.
    ORVIK_LINUX_ONLY("Wine draws on the shared default bitmap");
    EXPECT_TRUE(BitBlt(empty, 0, 0, 3, 3, dest.dc(), 1, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(empty, 0, 0), 0u);
    DeleteDC(empty);
}

TEST(GdiBitBlt, IntoAMonochromeBitmap) {
    guarded_surface source(3, 1, 0);
    source.at(0, 0) = 0x00FFFFFFu;
    source.at(1, 0) = 0x0000FF00u;
    source.at(2, 0) = 0x00F0F0F0u;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP mono = CreateCompatibleBitmap(dc, 3, 1);
    HGDIOBJ old = SelectObject(dc, mono);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    // Only the source's background colour (white) becomes white, however light the rest.
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 0));
    // Within the monochrome bitmap, overlapping: white, black, white becomes
    // white, white, black.
    SetPixel(dc, 2, 0, RGB(255, 255, 255));
    EXPECT_TRUE(BitBlt(dc, 1, 0, 2, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteDC(dc);
}
