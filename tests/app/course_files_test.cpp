// The shipped sample courses: saved as a paint program saves them, readable
// by the program, and drivable all the way round with the arrow keys.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap.h"
#include "corvane.h"
#include "drive.h"

namespace {

std::string course_path(const std::string& name) {
    return std::string(ORVIK_TEST_DATA) + "/../../courses/" + name;
}

std::vector<unsigned char> file_bytes(const std::string& path) {
    // A file that cannot be opened yields an empty vector, which the caller's size check turns
    // into a failure.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top byte is widened to uint32_t before the shift, because 0x80 << 24 does not fit a signed
// int; the lower three bytes do fit.
uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
unsigned le16(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

struct course_file {
    const char* name;
    int bits;
    int width;
    int height;
};

// The header test compares these values with the file, so a course saved again in another format
// or size needs its row changed too.
const course_file kCourseFiles[] = {
    {"loop.bmp", 24, 320, 240},
    {"fork.bmp", 8, 320, 240},
    {"gaps.bmp", 24, 320, 240},
    {"large.bmp", 1, 1024, 1024},
};

void PrintTo(const course_file& c, std::ostream* os) {
    *os << c.name;
}

class CourseFile : public ::testing::TestWithParam<course_file> {};

TEST_P(CourseFile, IsAnUncompressedBottomUpBitmapWithItsPixelsRightAfterTheHeaders) {
    const course_file& c = GetParam();
    std::vector<unsigned char> b = file_bytes(course_path(c.name));
    // This must be an ASSERT: the reads below index the 14 + 40 header bytes without checking the
    // length.
    ASSERT_GE(b.size(), 54u) << c.name << " is missing or too short";
    EXPECT_EQ('B', b[0]);
    EXPECT_EQ('M', b[1]);
    EXPECT_EQ(b.size(), le32(b, 2)) << "bfSize";
    // A 24-bit file has no palette; the others have a full one of four bytes a colour. With 8 bits
    // that is 256 colours and pixels at 54 + 1024 = 1078, with 1 bit two colours and pixels at 62.
    uint32_t colours = c.bits == 24 ? 0 : 1u << c.bits;
    EXPECT_EQ(54 + 4 * colours, le32(b, 10)) << "bfOffBits";
    EXPECT_EQ(40u, le32(b, 14)) << "biSize";
    EXPECT_EQ(uint32_t(c.width), le32(b, 18));
    EXPECT_EQ(uint32_t(c.height), le32(b, 22)) << "a positive height: rows bottom-up";
    EXPECT_EQ(1u, le16(b, 26));
    EXPECT_EQ(unsigned(c.bits), le16(b, 28));
    EXPECT_EQ(0u, le32(b, 30)) << "BI_RGB";
    // Rows are padded to whole 32-bit words: 320 pixels of 24 bits are 7680 bits, so 240 words or
    // 960 bytes; 1024 pixels of 1 bit take 128 bytes.
    uint32_t row_bytes = (uint32_t(c.width) * c.bits + 31) / 32 * 4;
    EXPECT_EQ(row_bytes * c.height, le32(b, 34)) << "biSizeImage";
    // Headers, palette and rows must account for the whole file, with nothing left over at the
    // end.
    EXPECT_EQ(b.size(), le32(b, 10) + size_t(row_bytes) * c.height);
}

TEST_P(CourseFile, LoadsWithRoadAndScenery) {
    const course_file& c = GetParam();
    qo_bitmap course;
    ASSERT_EQ(1, course.read(course_path(c.name).c_str())) << c.name;
    EXPECT_EQ(c.width, course.get_width());
    EXPECT_EQ(c.height, course.get_height());
    std::set<uint32_t> colours;
    size_t road = 0;
    for (int i = 0; i < course.get_width() * course.get_height(); ++i) {
        // The top byte is masked off, so colours compare as plain 0xRRGGBB.
        uint32_t colour = course.m_buf_bmp[i] & 0xFFFFFF;
        colours.insert(colour);
        road += colour == 0xFF0000;
    }
    EXPECT_GT(road, 1000u) << c.name;
    // The road is one colour, so a second one proves there is something beside it.
    EXPECT_GE(colours.size(), 2u) << c.name;
    // The program takes nothing larger.
    EXPECT_LE(course.get_width(), 1024);
    EXPECT_LE(course.get_height(), 1024);
}

INSTANTIATE_TEST_SUITE_P(Shipped, CourseFile, ::testing::ValuesIn(kCourseFiles),
                         [](const ::testing::TestParamInfo<course_file>& info) {
                             // GoogleTest accepts no dot in a test name, so "loop.bmp" becomes
                             // "loop".
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

// Checks the table, not the files: dropping a row must not quietly lose a pixel format or the 1024
// x 1024 case.
TEST(CourseFiles, CoverTheFormatsAndTheLargestSize) {
    std::set<int> bits;
    bool largest = false;
    for (const course_file& c : kCourseFiles) {
        bits.insert(c.bits);
        largest = largest || (c.width == 1024 && c.height == 1024);
    }
    EXPECT_EQ((std::set<int>{1, 8, 24}), bits);
    EXPECT_TRUE(largest);
}

// The start must lie on the road, and the checkpoints must be listed in the order the script
// reaches them.
struct course_drive {
    const char* label;
    const char* file;
    int start_x;
    int start_y;
    int inside_size;
    const char* script;
    std::vector<drive_point> checkpoints;
};

// Each script goes once round the course (the fork course twice, one lap per lane).
const course_drive kDrives[] = {
    {"loop", "loop.bmp", 100, 30, 1, "R* D* L* U* R*", {{300, 120}, {160, 210}, {20, 120}, {100, 30}}},
    // A step down and back up leaves the robot remembering "up": at the fork it
    // steps sideways up and takes the upper lane. Next lap it remembers "down".
    {"fork",
     "fork.bmp",
     70,
     60,
     1,
     "D1 U1 R* D* L* U* R25 U2 D1 R*",
     {{155, 35}, {300, 140}, {160, 220}, {20, 140}, {155, 85}, {250, 60}}},
    {"gaps",
     "gaps.bmp",
     80,
     30,
     3,
     "R* D* L* U* R*",
     {{140, 34}, {295, 120}, {170, 205}, {24, 120}, {80, 30}}},
    {"large",
     "large.bmp",
     500,
     24,
     1,
     "R* D* L* U* L* D* L* U* L* D* L* U* L* D* L* U* L* D* L* U* R*",
     {{999, 500}, {820, 660}, {340, 660}, {24, 500}, {500, 24}}},
};

void PrintTo(const course_drive& d, std::ostream* os) {
    *os << d.label;
}

class CourseDrive : public ::testing::TestWithParam<course_drive> {};

TEST_P(CourseDrive, GoesAllTheWayRoundWithArrowKeys) {
    const course_drive& d = GetParam();
    qo_bitmap course;
    ASSERT_EQ(1, course.read(course_path(d.file).c_str())) << d.file;
    Corvane robot;
    // The map and the road colour are set before the position, because set_position accepts a
    // point by whether it is road.
    robot.set_map(course);
    robot.set_road_color(0xFF0000);
    robot.set_inside_size(d.inside_size);
    ASSERT_EQ(1, robot.set_position(d.start_x, d.start_y)) << "the start is not on the road";

    // The tolerance of 2 lets the checkpoint (300,120) pass for x from 298 to 302 and y from 118
    // to 122. A press counts as a move when try_to_move answers 1.
    drive_result r = drive_script(
        d.script, d.checkpoints, 2, [&](char letter) { return robot.try_to_move(letter) == 1; },
        [&]() {
            return drive_point{robot.m_x, robot.m_y};
        });
    EXPECT_TRUE(r.ok) << d.label << ": " << r.failure;
    // Checkpoints are passed strictly in order, so the number passed is also the index of the
    // first one missed.
    EXPECT_EQ(d.checkpoints.size(), r.checkpoints_passed)
        << d.label << ": checkpoint " << r.checkpoints_passed << " was never reached";
    // The path holds the position after each move, so a robot that left the map and came back is
    // still caught.
    for (const drive_point& p : r.path) {
        ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < course.get_width() && p.y < course.get_height())
            << d.label << ": left the course at (" << p.x << "," << p.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, CourseDrive, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<course_drive>& info) { return info.param.label; });

// The gaps are real: a robot that looks only one pixel ahead stops at the first.
TEST(CourseDrive, GapsStopARobotThatLooksOnePixelAhead) {
    qo_bitmap course;
    ASSERT_EQ(1, course.read(course_path("gaps.bmp").c_str()));
    Corvane robot;
    robot.set_map(course);
    robot.set_road_color(0xFF0000);
    robot.set_inside_size(1);
    ASSERT_EQ(1, robot.set_position(80, 30));
    int moves = 0;
    // The limit of 1000 ends the loop even if the robot never stops.
    while (moves < 1000 && robot.try_to_move('R')) {
        ++moves;
    }
    EXPECT_LT(robot.m_x, 120) << "drove past the first gap";
    // One more press must fail as well: the robot is held at the gap, not slowed by it.
    EXPECT_EQ(0, robot.try_to_move('R'));
}

}  // namespace
