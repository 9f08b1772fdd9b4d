// Scaling the program's icon to the desktop's sizes.
#include "icon_scale.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kBlue = 0xFF0000FF;

icon_picture picture(int size, std::vector<uint32_t> pixels) {
    icon_picture p;
    p.size = size;
    p.pixels = std::move(pixels);
    return p;
}

icon_picture uniform(int size, uint32_t pixel) {
    return picture(size, std::vector<uint32_t>(static_cast<size_t>(size) * size, pixel));
}

TEST(icon_scale, a_size_the_icon_has_is_taken_as_it_is) {
    const std::vector<icon_picture> pictures = {uniform(4, kBlue), picture(2, {kRed, kClear, kClear, kRed})};
    icon_picture out = scale_icon(pictures, 2);
    EXPECT_EQ(out.size, 2);
    EXPECT_EQ(out.pixels, pictures[1].pixels);
}

TEST(icon_scale, a_whole_multiple_of_the_largest_keeps_hard_edges) {
    // The smaller picture is not the one enlarged, though 6 is a multiple of it too.
    const std::vector<icon_picture> pictures = {uniform(1, kBlue), picture(2, {kRed, kClear, kClear, kRed})};
    icon_picture out = scale_icon(pictures, 6);
    ASSERT_EQ(out.size, 6);
    ASSERT_EQ(out.pixels.size(), 36u);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(out.pixels[y * 6 + x], ((x < 3) == (y < 3)) ? kRed : kClear) << x << "," << y;
        }
    }
}

TEST(icon_scale, averaging_weighs_colours_by_their_alpha) {
    // Half the area is opaque red, half fully transparent: the result is red at
    // half coverage, not a darker red.
    icon_picture out = scale_icon({picture(2, {kRed, kClear, kClear, kRed})}, 1);
    ASSERT_EQ(out.size, 1);
    ASSERT_EQ(out.pixels.size(), 1u);
    EXPECT_EQ(out.pixels[0], 0x80FF0000u);
}

TEST(icon_scale, averaging_to_any_size_covers_each_pixel_whole) {
    // An opaque picture stays opaque and of one colour at every size between its
    // whole multiples, up and down, where each output pixel straddles source pixels.
    const icon_picture source = uniform(32, 0xFF12C034);
    for (int size : {7, 16, 20, 33, 48, 100}) {
        icon_picture out = scale_icon({source}, size);
        ASSERT_EQ(out.size, size);
        ASSERT_EQ(out.pixels.size(), static_cast<size_t>(size) * size);
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            ASSERT_EQ(out.pixels[i], 0xFF12C034u) << "size " << size << ", pixel " << i;
        }
    }
}

TEST(icon_scale, nothing_to_scale_gives_an_empty_picture) {
    struct row {
        const char* name;
        std::vector<icon_picture> pictures;
        int size;
    };
    const row rows[] = {
        {"no pictures", {}, 16},
        {"size zero", {uniform(2, kRed)}, 0},
        {"negative size", {uniform(2, kRed)}, -4},
        {"pixels missing", {picture(4, {kRed})}, 8},
    };
    for (const row& r : rows) {
        icon_picture out = scale_icon(r.pictures, r.size);
        EXPECT_EQ(out.size, 0) << r.name;
        EXPECT_TRUE(out.pixels.empty()) << r.name;
    }
}

}  // namespace
