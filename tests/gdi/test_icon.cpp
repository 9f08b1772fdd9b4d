// Icons: their images, and DrawIcon with transparency.
#include <gtest/gtest.h>

#include "gdi_test_util.h"

#ifndef _WIN32  // Linux only: icons made from our own pixel words are a hook of our layer
using gdi_test::guarded_surface;
using gdi_test::hex;

namespace {

// 3 x 2, rows top-down: opaque, just opaque, just transparent / clear, opaque, opaque.
const uint32_t kImage[6] = {
    0xFF112233u, 0x80445566u, 0x7F778899u, 0x00AABBCCu, 0xFFDDEEFFu, 0xC0010203u,
};

}  // namespace

// The source array is overwritten after creation, yet the pixels read back still equal kImage,
// which fails if the icon merely points at the caller's memory. Once destroyed, the handle gives
// null pixels and a second destroy reports failure.
TEST(GdiIcon, KeepsACopyOfItsImage) {
    uint32_t image[6];
    std::copy(kImage, kImage + 6, image);
    int icons = orvik_gdi_live_icon_count();
    HICON icon = orvik_create_icon(image, 3, 2);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(orvik_gdi_live_icon_count(), icons + 1);
    image[0] = 0;
    int width = 0;
    int height = 0;
    const uint32_t* pixels = orvik_icon_pixels(icon, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 6), std::vector<uint32_t>(kImage, kImage + 6));
    EXPECT_TRUE(orvik_destroy_icon(icon));
    EXPECT_EQ(orvik_gdi_live_icon_count(), icons);
    EXPECT_EQ(orvik_icon_pixels(icon, &width, &height), nullptr);
    EXPECT_FALSE(orvik_destroy_icon(icon));
}

TEST(GdiIcon, RefusesImpossibleImages) {
    // One bad argument per call: null pixels, a zero width, a negative height.
    EXPECT_EQ(orvik_create_icon(nullptr, 1, 1), nullptr);
    EXPECT_EQ(orvik_create_icon(kImage, 0, 1), nullptr);
    EXPECT_EQ(orvik_create_icon(kImage, 1, -1), nullptr);
}

TEST(GdiIcon, DrawsOpaquePixelsOnly) {
    HICON icon = orvik_create_icon(kImage, 3, 2);
    guarded_surface s(5, 4, 0x00505050u);
    EXPECT_TRUE(DrawIcon(s.dc(), 1, 1, icon));
    // The icon's origin is (1, 1). Alpha 0x80 is drawn and 0x7F is not, so the cut lies between
    // them: 0x445566 lands at (2, 1) while (3, 1) keeps the background. Drawn pixels replace the
    // background without blending, even 0xC0010203.
    const uint32_t expected[4][5] = {
        {0x00505050u, 0x00505050u, 0x00505050u, 0x00505050u, 0x00505050u},
        {0x00505050u, 0x00112233u, 0x00445566u, 0x00505050u, 0x00505050u},
        {0x00505050u, 0x00505050u, 0x00DDEEFFu, 0x00010203u, 0x00505050u},
        {0x00505050u, 0x00505050u, 0x00505050u, 0x00505050u, 0x00505050u},
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(hex(s.at(x, y)), hex(expected[y][x])) << x << "," << y;
        }
    }
    orvik_destroy_icon(icon);
}

TEST(GdiIcon, ClippedAtTheSurfaceAndTheClipRectangle) {
    HICON icon = orvik_create_icon(kImage, 3, 2);
    guarded_surface s(2, 2, 0);
    // Only the icon's bottom-right pixel lands on the surface.
    EXPECT_TRUE(DrawIcon(s.dc(), -2, -1, icon));
    // With the origin at (-2, -1), icon pixel (2, 1) falls on (0, 0).
    EXPECT_EQ(hex(s.at(0, 0)), hex(0x00010203u));
    EXPECT_EQ(s.at(1, 0), 0u);
    EXPECT_EQ(s.at(0, 1), 0u);
    // Right and bottom are exclusive, so this admits column 1 only. Pixel (0, 0) therefore keeps
    // 0x010203 from the first draw.
    RECT clip = {1, 0, 2, 2};
    orvik_set_clip_rect(s.dc(), &clip);
    EXPECT_TRUE(DrawIcon(s.dc(), 0, 0, icon));
    EXPECT_EQ(hex(s.at(0, 0)), hex(0x00010203u));
    EXPECT_EQ(hex(s.at(1, 0)), hex(0x00445566u));
    EXPECT_EQ(hex(s.at(1, 1)), hex(0x00DDEEFFu));
    EXPECT_EQ(s.at(0, 1), 0u);
    // Adding the icon's size to this origin would overflow an int. The call must still succeed and
    // write nothing.
    EXPECT_TRUE(DrawIcon(s.dc(), 2147483647, 2147483647, icon));
    EXPECT_TRUE(s.guards_intact());
    orvik_destroy_icon(icon);
}

#endif
