// The picture orvik-run draws: the course, each step in the colour of how it
// moved, the start and the end marked.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

namespace {

struct colour {
    int r, g, b;
    bool operator==(const colour& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const colour& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const colour kRoad = {255, 0, 0};
const colour kWhite = {255, 255, 255};
const colour kStraight = {255, 200, 0};
const colour kDiagonalLeft = {0, 170, 255};
const colour kStart = {0, 190, 0};
const colour kEnd = {0, 0, 0};

struct expected_pixel {
    const char* what;
    int x;
    int y;
    colour c;
};

class Picture : public orvik_run_test {};

TEST_F(Picture, ShowsTheCourseTheTrailByKindTheStartAndTheEnd) {
    // A road along row 10 up to column 15 that goes on one row up to column 30.
    std::vector<pixel_at> road = road_row(10, 5, 15);
    for (const pixel_at& p : road_row(9, 16, 30)) {
        road.push_back(p);
    }
    write_file(file("bend.bmp"), road_bmp(40, 20, road));
    // Seven steps along row 10, one diagonal up (left of the way the robot
    // faces), four along row 9: the end is (20, 9).
    program_result r = run({"bend.bmp", "--start", "8,10", "--keys", "R12", "--png", "-"});
    ASSERT_EQ(0, r.code) << r.err;

    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(r.out.data()),
                                                  (int)r.out.size(), &w, &h, &channels, 3);
    ASSERT_NE(nullptr, pixels) << stbi_failure_reason();
    ASSERT_EQ(40, w);
    ASSERT_EQ(20, h);
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (y * w + x) * 3;
        return colour{p[0], p[1], p[2]};
    };
    const expected_pixel cases[] = {
        {"a straight step", 12, 10, kStraight},
        {"the diagonal step", 16, 9, kDiagonalLeft},
        {"a straight step after it", 18, 9, kStraight},
        {"the end", 20, 9, kEnd},
        {"around the end", 21, 8, kEnd},
        {"the start's ring, right", 11, 10, kStart},
        {"the start's ring, top", 8, 7, kStart},
        {"the start itself, no step's arrival", 8, 10, kRoad},
        {"road not driven", 25, 9, kRoad},
        {"off the road", 16, 10, kWhite},
        {"a corner", 0, 0, kWhite},
    };
    for (const expected_pixel& c : cases) {
        EXPECT_EQ(c.c, at(c.x, c.y)) << c.what << " at (" << c.x << ", " << c.y << ")";
    }
    stbi_image_free(pixels);
}

}  // namespace
