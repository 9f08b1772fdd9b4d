// StretchDIBits: 32-bit device-independent pictures, bottom-up and top-down,
// at their own size and stretched by nearest pixel.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "linux_only.h"

#include <cstring>

using gdi_test::guarded_surface;
using gdi_test::hex;

namespace {

// A picture of `width` x `height`, as the bytes its user hands over: a header
// and rows in storage order (bottom row first unless top-down).
struct dib {
    // info() zeroes the header fields that are not set here. The sign of biHeight is the only
    // record of the orientation; the pixels are then stored to match it, so both kinds show the
    // same picture.
    dib(int width, int height, bool top_down) : info() {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = top_down ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Rows of 32-bit pixels already end on a four-byte boundary, so the size needs no row
        // padding.
        info.bmiHeader.biSizeImage = static_cast<DWORD>(4 * width * height);
        words.assign(static_cast<size_t>(width * height), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // In a bottom-up picture of 3 x 2, row y = 0 has stored = 1 and fills words 3 to
                // 5; top-down it fills words 0 to 2.
                int stored = top_down ? y : height - 1 - y;
                words[static_cast<size_t>(stored * width + x)] = picture(x, y);
            }
        }
    }
    // The picture's pixel (x, y), counted from the top, with a high byte that
    // our drawing drops. Wine keeps it; the format only calls it reserved.
    static uint32_t picture(int x, int y) {
#ifdef _WIN32
        const uint32_t reserved = 0;
#else
        const uint32_t reserved = 0xA5000000u;
#endif
        // Column and row go into separate bytes, so a misplaced pixel shows where it came from:
        // (2, 1) gives 0x030233 below the high byte. This holds while x + 1 and y + 1 fit in a
        // byte.
        return reserved | uint32_t(x + 1) << 16 | uint32_t(y + 1) << 8 | 0x33u;
    }

    int draw(HDC dc, int x, int y, int w, int h) const {
        // The whole picture is the source. A top-down height is negative in the header, so its
        // sign is dropped to give a plain extent.
        return draw_part(dc, x, y, w, h, 0, 0, info.bmiHeader.biWidth,
                         info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight);
    }
    // sy counts from the first stored row, so sy = 0 means the bottom row of a bottom-up picture
    // and the top row of a top-down one.
    int draw_part(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
        return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, words.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }

    BITMAPINFO info;
    std::vector<uint32_t> words;
};

// The low byte 0x40 differs from the 0x33 of each generated pixel, so an untouched pixel cannot
// pass for a drawn one.
const uint32_t kBackground = 0x00404040u;

// The count of scan lines copied. Ours is the destination's rows; the system's
// count is not that (Wine gives the source's height), so there only success is checked.
void expect_lines(int got, int ours) {
#ifdef _WIN32
    static_cast<void>(ours);
    EXPECT_GT(got, 0);
#else
    // The callers pass the height of the source rectangle: 3 for three rows drawn six high, 4 for
    // four rows shrunk to two. Clipping does not lower it, nor does a rectangle that reaches past
    // the picture.
    EXPECT_EQ(got, ours);
#endif
}

uint32_t drawn(int x, int y) {
    // Expected surface values have a zero high byte, so the reserved byte is masked off before
    // comparing.
    return dib::picture(x, y) & 0x00FFFFFFu;
}

}  // namespace

class GdiStretchDIBitsOrientation : public ::testing::TestWithParam<bool> {};

TEST_P(GdiStretchDIBitsOrientation, AtItsOwnSize) {
    dib image(3, 2, GetParam());
    // At (1, 1) the 3 x 2 picture leaves a border one pixel wide on all four sides, which shows
    // any drawing outside the destination.
    guarded_surface s(5, 4, kBackground);
    expect_lines(image.draw(s.dc(), 1, 1, 3, 2), 2);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(hex(s.at(x, y)), hex(inside ? drawn(x - 1, y - 1) : kBackground)) << x << "," << y;
        }
    }
    EXPECT_TRUE(s.guards_intact());
}

TEST_P(GdiStretchDIBitsOrientation, StretchedByNearestPixel) {
    dib image(2, 3, GetParam());
    guarded_surface s(6, 6, kBackground);
    // Twice as wide, twice as high: each pixel becomes a 2 x 2 block.
    expect_lines(image.draw(s.dc(), 0, 0, 4, 6), 3);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Integer division maps each 2 x 2 block to one source pixel: (3, 5) expects picture
            // pixel (1, 2). Columns 4 and 5 lie right of the destination and keep the background.
            uint32_t expected = x < 4 ? drawn(x / 2, y / 2) : kBackground;
            EXPECT_EQ(hex(s.at(x, y)), hex(expected)) << x << "," << y;
        }
    }
    EXPECT_TRUE(s.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Rows, GdiStretchDIBitsOrientation, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TopDown" : "BottomUp";
                         });

// Shrinking joins every source pixel that falls on a destination pixel with
// AND, the default stretching mode of the platform.
TEST(GdiStretchDIBits, ShrinkingJoinsTheDroppedPixelsWithAnd) {
    dib image(4, 4, false);
    guarded_surface s(2, 2, kBackground);
    expect_lines(image.draw(s.dc(), 0, 0, 2, 2), 4);
    // The AND is visible in the numbers: for the block at (0, 0) red is 1 & 2 = 0 and green is 1 &
    // 2 = 0, which leaves 0x000033. Copying any single pixel would leave red and green non-zero.
    auto joined = [](int x0, int y0) {
        return drawn(x0, y0) & drawn(x0 + 1, y0) & drawn(x0, y0 + 1) & drawn(x0 + 1, y0 + 1);
    };
    EXPECT_EQ(hex(s.at(0, 0)), hex(joined(0, 0)));
    EXPECT_EQ(hex(s.at(1, 0)), hex(joined(2, 0)));
    EXPECT_EQ(hex(s.at(0, 1)), hex(joined(0, 2)));
    EXPECT_EQ(hex(s.at(1, 1)), hex(joined(2, 2)));
    EXPECT_TRUE(s.guards_intact());

    // Along one axis only: pairs of columns joined, each row as it is; and
    // pixels of the source rectangle outside the picture take no part.
    dib strip(3, 2, true);
    // Top-down, so the first three words are the top row. Their high bytes are zero and need no
    // mask. The first pair joins to 0x0030C00F.
    strip.words = {0x00F0F00Fu, 0x003CC3FFu, 0x00ABCDEFu, 0x000000FFu, 0x00FFFFFFu, 0x00123456u};
    guarded_surface t(2, 2, kBackground);
    // The source rectangle is four columns wide over a picture of three. Destination column 0
    // joins columns 0 and 1; column 1 would join 2 and 3, but 3 does not exist, so column 2 stands
    // alone.
    expect_lines(strip.draw_part(t.dc(), 0, 0, 2, 2, 0, 0, 4, 2), 2);
    EXPECT_EQ(hex(t.at(0, 0)), hex(0x00F0F00Fu & 0x003CC3FFu));
    EXPECT_EQ(hex(t.at(1, 0)), hex(0x00ABCDEFu));
    EXPECT_EQ(hex(t.at(0, 1)), hex(0x000000FFu));
    EXPECT_EQ(hex(t.at(1, 1)), hex(0x00123456u));
    EXPECT_TRUE(t.guards_intact());
}

TEST(GdiStretchDIBits, UnevenStretchCoversEveryDestinationPixel) {
    ORVIK_LINUX_ONLY("which source pixel is nearest is our layer's rounding; Wine rounds otherwise");
    dib image(3, 2, true);
    guarded_surface s(7, 5, kBackground);
    expect_lines(image.draw(s.dc(), 0, 0, 7, 5), 2);
    // The formulas give source columns 0, 0, 1, 1, 1, 2, 2 and rows 0, 0, 1, 1, 1. Destination row
    // 2 has its centre exactly on the border between the source rows, 5 * 2 / 10 = 1, and takes
    // the lower one.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Nearest by centre: column (2x + 1) * 3 / 14, row (2y + 1) * 2 / 10.
            EXPECT_EQ(hex(s.at(x, y)), hex(drawn((2 * x + 1) * 3 / 14, (2 * y + 1) * 2 / 10)))
                << x << "," << y;
        }
    }
}

TEST(GdiStretchDIBits, SourceRectangleOfABottomUpPictureStartsAtItsBottom) {
    dib image(3, 3, false);
    guarded_surface s(3, 1, kBackground);
    // Source row 0 of a bottom-up picture is the picture's bottom row.
    expect_lines(image.draw_part(s.dc(), 0, 0, 3, 1, 0, 0, 3, 1), 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(hex(s.at(x, 0)), hex(drawn(x, 2)));
    }
    // Drawn over the same surface: the call covers the whole row, and the expected green is now 1
    // instead of 3, so pixels left from the first drawing would fail.
    dib top_down(3, 3, true);
    expect_lines(top_down.draw_part(s.dc(), 0, 0, 3, 1, 0, 0, 3, 1), 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(hex(s.at(x, 0)), hex(drawn(x, 0)));
    }
}

TEST(GdiStretchDIBits, SourceRectangleBeyondThePictureLeavesTheRest) {
    dib image(2, 2, true);
    guarded_surface s(4, 4, kBackground);
    // Starting the source at (-1, -1) without scaling puts picture pixel (0, 0) at destination (1,
    // 1). Destination pixels whose source lies outside the picture must stay as they were.
    expect_lines(image.draw_part(s.dc(), 0, 0, 4, 4, -1, -1, 4, 4), 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(hex(s.at(x, y)), hex(inside ? drawn(x - 1, y - 1) : kBackground)) << x << "," << y;
        }
    }
    EXPECT_TRUE(s.guards_intact());
}

struct placement {
    const char* name;
    int x, y;
    int scale;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const placement& c, std::ostream* os) {
    *os << c.name;
}

class GdiStretchDIBitsClipping : public ::testing::TestWithParam<placement> {};

// Drawn partly or wholly off the surface: what lands on it is the same as the
// corresponding part of a drawing on a larger surface, and nothing else is written.
TEST_P(GdiStretchDIBitsClipping, MatchesTheUnclippedDrawing) {
    const placement& p = GetParam();
    dib image(4, 3, false);
    guarded_surface s(5, 5, kBackground);
    expect_lines(image.draw(s.dc(), p.x, p.y, 4 * p.scale, 3 * p.scale), 3);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            int ix = x - p.x;
            int iy = y - p.y;
            // The lower bounds matter because integer division rounds towards zero: at scale 2, ix
            // = -1 would give column 0. With origin (-3, -2), surface pixel (0, 0) has ix = 3 and
            // iy = 2 and expects picture pixel (1, 1).
            bool inside = ix >= 0 && ix < 4 * p.scale && iy >= 0 && iy < 3 * p.scale;
            uint32_t expected = inside ? drawn(ix / p.scale, iy / p.scale) : kBackground;
            EXPECT_EQ(hex(s.at(x, y)), hex(expected)) << x << "," << y;
        }
    }
    EXPECT_TRUE(s.guards_intact());
}

// Names become test names, so they must be unique and use only letters, digits and underscores.
// The picture is 4 x 3 before scaling: at x = -8 and scale 2 it ends just left of column 0. The
// far_away edges, such as 2147483000 + 8, still fit in an int, as do the differences the test
// computes.
const placement kPlacements[] = {
    {"negative_origin", -3, -2, 2},
    {"past_right_bottom", 3, 4, 2},
    {"left_of_surface", -8, 0, 2},
    {"below_surface", 0, 5, 2},
    {"far_away", 2147483000, -2147483000, 2},
    {"own_size_negative_origin", -2, -1, 1},
    {"own_size_past_right_bottom", 3, 3, 1},
    {"own_size_left_of_surface", -4, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Places, GdiStretchDIBitsClipping, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<placement>& info) { return info.param.name; });

TEST(GdiStretchDIBits, ClipRectangleLimitsTheDrawing) {
    dib image(3, 3, false);
    guarded_surface s(3, 3, kBackground);
    // Right and bottom are exclusive, so this clip leaves the single pixel (1, 1).
    RECT clip = {1, 1, 2, 2};
    orvik_set_clip_rect(s.dc(), &clip);
    expect_lines(image.draw(s.dc(), 0, 0, 3, 3), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(hex(s.at(x, y)), hex(x == 1 && y == 1 ? drawn(1, 1) : kBackground)) << x << "," << y;
        }
    }
}

TEST(GdiStretchDIBits, MisalignedPixelsAreRead) {
    dib image(2, 1, true);
    // The spare byte lets the pixels start at an odd address. They are copied as bytes because a
    // uint32_t must not be written there directly.
    std::vector<unsigned char> bytes(image.words.size() * 4 + 1);
    std::memcpy(bytes.data() + 1, image.words.data(), image.words.size() * 4);
    guarded_surface s(2, 1, kBackground);
    expect_lines(
        StretchDIBits(s.dc(), 0, 0, 2, 1, 0, 0, 2, 1, bytes.data() + 1, &image.info, DIB_RGB_COLORS, SRCCOPY),
        1);
    EXPECT_EQ(hex(s.at(0, 0)), hex(drawn(0, 0)));
    EXPECT_EQ(hex(s.at(1, 0)), hex(drawn(1, 0)));
}

TEST(GdiStretchDIBits, IntoAMemoryCanvas) {
    gdi_test::memory_canvas canvas(3, 2);
    dib image(3, 2, false);
    expect_lines(image.draw(canvas.dc(), 0, 0, 3, 2), 2);
    // GetPixel returns a COLORREF, which has red in the low byte, so the expected value is built
    // with RGB from the picture's channels: x + 1, y + 1 and 0x33.
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(1, 1, 0x33));
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 1), RGB(3, 2, 0x33));
}

struct refusal {
    const char* name;
    // Takes references so that a case can change the header or one of the test's local arguments.
    // Lambdas without captures convert to this pointer type.
    void (*spoil)(BITMAPINFO& info, int& width, int& source_height, UINT& usage, DWORD& rop);
    // Refused by our subset only: the system draws other depths, palettes and
    // operations, and takes an empty destination width.
    bool subset_only = false;
};

void PrintTo(const refusal& c, std::ostream* os) {
    *os << c.name;
}

// Each entry spoils exactly one thing in a call that is otherwise valid, so a zero result can be
// traced to that one argument.
const refusal kRefusals[] = {
    {"bit_count_24", [](BITMAPINFO& i, int&, int&, UINT&, DWORD&) { i.bmiHeader.biBitCount = 24; }, true},
    {"compressed", [](BITMAPINFO& i, int&, int&, UINT&, DWORD&) { i.bmiHeader.biCompression = BI_RLE8; }},
    {"two_planes", [](BITMAPINFO& i, int&, int&, UINT&, DWORD&) { i.bmiHeader.biPlanes = 2; }, true},
    {"short_header", [](BITMAPINFO& i, int&, int&, UINT&, DWORD&) { i.bmiHeader.biSize = 12; }},
    {"no_width", [](BITMAPINFO& i, int&, int&, UINT&, DWORD&) { i.bmiHeader.biWidth = 0; }},
    {"no_height", [](BITMAPINFO& i, int&, int&, UINT&, DWORD&) { i.bmiHeader.biHeight = 0; }},
    {"palette_colours", [](BITMAPINFO&, int&, int&, UINT& u, DWORD&) { u = DIB_PAL_COLORS; }, true},
    {"other_operation", [](BITMAPINFO&, int&, int&, UINT&, DWORD& r) { r = 0x00EE0086u; }, true},
    {"zero_destination_width", [](BITMAPINFO&, int& w, int&, UINT&, DWORD&) { w = 0; }, true},
    {"zero_source_height", [](BITMAPINFO&, int&, int& sh, UINT&, DWORD&) { sh = 0; }},
};

class GdiStretchDIBitsRefusals : public ::testing::TestWithParam<refusal> {};

TEST_P(GdiStretchDIBitsRefusals, ReturnsZeroAndDrawsNothing) {
    if (GetParam().subset_only)
        ORVIK_LINUX_ONLY("refused by our subset; the system draws it");
    dib image(2, 2, false);
    int width = 2;
    int source_height = 2;
    UINT usage = DIB_RGB_COLORS;
    DWORD rop = SRCCOPY;
    // Runs after the picture is built, so the header changes while the four stored pixels stay as
    // they were.
    GetParam().spoil(image.info, width, source_height, usage, rop);
    guarded_surface s(2, 2, kBackground);
    EXPECT_EQ(StretchDIBits(s.dc(), 0, 0, width, 2, 0, 0, 2, source_height, image.words.data(), &image.info,
                            usage, rop),
              0);
    EXPECT_EQ(s.pixels(), std::vector<uint32_t>(4, kBackground));
}

INSTANTIATE_TEST_SUITE_P(Arguments, GdiStretchDIBitsRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<refusal>& info) { return info.param.name; });

TEST(GdiStretchDIBits, MissingPixelsOrHeaderAreRefused) {
    dib image(2, 2, false);
    guarded_surface s(2, 2, kBackground);
    EXPECT_EQ(StretchDIBits(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &image.info, DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(
        StretchDIBits(s.dc(), 0, 0, 2, 2, 0, 0, 2, 2, image.words.data(), nullptr, DIB_RGB_COLORS, SRCCOPY),
        0);
    // One check serves both calls: the surface is never reset, so a pixel drawn by either of them
    // would still show.
    EXPECT_EQ(s.pixels(), std::vector<uint32_t>(4, kBackground));
}
