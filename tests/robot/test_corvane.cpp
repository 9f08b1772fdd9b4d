// The robot's movement rule on small courses built in memory.
#include <gtest/gtest.h>

#include <math.h>

#include <regex>
#include <string>
#include <vector>

#include "corvane.h"
#include "log_capture.h"
#include "orvik_platform.h"

namespace {

const int k_road = 0xFF0000;

// A course drawn as text, top row first: '#' road, 'r' road with a top byte set
// (which colour comparisons ignore), anything else grass.
void draw_course(qo_bitmap& bmp, const std::vector<std::string>& rows) {
    const int height = (int)rows.size();
    // The first row sets the width, and the check in the loop holds the others to it. An ASSERT
    // that fails here leaves draw_course but not the test that called it.
    const int width = height ? (int)rows[0].size() : 0;
    ASSERT_EQ(1, bmp.create(width, height));
    for (int y = 0; y < height; y++) {
        ASSERT_EQ((size_t)width, rows[y].size());
        for (int x = 0; x < width; x++) {
            DWORD pixel = 0x00FFFFFF;
            if (rows[y][x] == '#') {
                pixel = k_road;
            } else if (rows[y][x] == 'r') {
                pixel = 0x7FFF0000u;
            }
            // The bitmap keeps its bottom row first: in k_line, 6 wide and 3 high, the 'r' at (2,
            // 1) goes to (3 - 1 - 1) * 6 + 2 = 8.
            bmp.m_buf_bmp[(height - 1 - y) * width + x] = pixel;
        }
    }
}

// Report lines with the line numbers of the checks taken out, so that the
// expectations name the check, not where it sits in the source.
std::vector<std::string> reports(const log_capture& log) {
    static const std::regex line_number("@corvane\\.cpp\\(\\d+\\)$");
    std::vector<std::string> out;
    for (const std::string& m : log.messages()) {
        out.push_back(std::regex_replace(m, line_number, "@corvane.cpp"));
    }
    return out;
}

const char k_x_check[] = "*assert(x >= 0 && x< m_bmp.get_width())@corvane.cpp";
const char k_y_check[] = "*assert(y >= 0 && y< m_bmp.get_height())@corvane.cpp";
const char k_road_check[] = "*assert(get_pixel_color(x,y) == m_road_color)@corvane.cpp";

// A global because count_beep is a plain function without access to the fixture; SetUp sets it
// back to 0 for each test.
int g_beeps = 0;
void count_beep(UINT type) {
    if (type == MB_ICONERROR) {
        g_beeps++;
    }
}

class CorvaneTest : public ::testing::Test {
protected:
    // The former handler is kept and put back in TearDown, so the beeps of other tests do not
    // reach this counter.
    void SetUp() override {
        g_beeps = 0;
        m_old_beep = orvik_set_beep_handler(count_beep);
        m_robot.set_road_color(k_road);
    }
    void TearDown() override { orvik_set_beep_handler(m_old_beep); }

    // course ends with this function, so the robot goes on with what set_map has put in its m_bmp.
    void load(const std::vector<std::string>& rows) {
        qo_bitmap course;
        draw_course(course, rows);
        ASSERT_EQ(1, m_robot.set_map(course));
    }

    // Declared ahead of m_robot so that it is already there while the robot is constructed and
    // still there while it is destroyed.
    log_capture m_log;
    Corvane m_robot;
    orvik_beep_handler m_old_beep = nullptr;
};

TEST_F(CorvaneTest, StartsAsDescribed) {
    EXPECT_EQ(0, m_robot.m_bmp.get_width());
    EXPECT_EQ(0, m_robot.m_bmp.get_height());
    EXPECT_EQ(0, m_robot.m_last_vertical);
    EXPECT_EQ(0, m_robot.m_last_horizontal);
    EXPECT_EQ(0, m_robot.m_x);
    EXPECT_EQ(0, m_robot.m_y);
    EXPECT_EQ(1, m_robot.m_inside_size);
    EXPECT_EQ(100, m_robot.m_oblique_dist_size);
    // Rounded up, not to the nearest: 4 / sqrt(2) = 2.83 gives 3, 1 gives 1.
    const int first[21] = {0, 1, 2, 3, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 10, 11, 12, 13, 13, 14, 15};
    for (int i = 0; i < 21; i++) {
        EXPECT_EQ(first[i], m_robot.m_oblique_dist[i]) << "entry " << i;
    }
    // 99 / sqrt(2) is about 70.004, so rounding to the nearest would give 70 here.
    EXPECT_EQ(71, m_robot.m_oblique_dist[99]);
    for (int i = 1; i < 100; i++) {
        // The diagonal sample lies at least i pixels away, and less than one step further.
        double k = m_robot.m_oblique_dist[i];
        EXPECT_GE(k * sqrt(2.0), i) << "entry " << i;
        EXPECT_LT((k - 1) * sqrt(2.0), i) << "entry " << i;
    }
}

// One movement scenario: a course, a placement, a look-ahead and a string of
// requests, with the results, the end state and the reports they give.
struct move_case {
    const char* name;
    std::vector<std::string> course;
    // inside is the look-ahead: how many pixels ahead the robot reads, not how far it moves, which
    // is one pixel for a granted request.
    int x, y, inside;
    const char* letters;
    std::vector<int> results;
    // The memories hold direction codes: 1 up or 3 down for the last vertical move, 2 right or 4
    // left for the last horizontal one, and 0 when there was none.
    int end_x, end_y, end_vertical, end_horizontal;
    std::vector<std::string> reports;
};

// Lets the test framework print a case by its name; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const move_case& c) {
    return os << c.name;
}

// Where both diagonals are road and the pixel ahead is not, the memory across the request decides.
// In ForkAfterMovingRight the robot is at (1, 1) with (0, 0) and (2, 0) open; having last gone
// right, U takes it to (2, 1), though that pixel is grass. The step counts as a move to the right,
// so the vertical memory stays 0.
class CorvaneMoveTest : public CorvaneTest, public ::testing::WithParamInterface<move_case> {};

TEST_P(CorvaneMoveTest, FollowsTheRoad) {
    const move_case& c = GetParam();
    // The order matters: set_position refuses a pixel that is not road in the loaded course.
    load(c.course);
    ASSERT_EQ(1, m_robot.set_position(c.x, c.y));
    // In GapUnderLookAheadThree the robot starts at x = 1 and reads 4, 5 and 6, all road, so it
    // crosses the gap at 3. At x = 4 it reads 7, outside a course 7 wide, and the diagonals, three
    // rows off, break the y check as well.
    m_robot.set_inside_size(c.inside);
    std::vector<int> results;
    for (const char* p = c.letters; *p; p++) {
        results.push_back(m_robot.try_to_move(*p));
    }
    EXPECT_EQ(c.results, results);
    EXPECT_EQ(c.end_x, m_robot.m_x);
    EXPECT_EQ(c.end_y, m_robot.m_y);
    EXPECT_EQ(c.end_vertical, m_robot.m_last_vertical);
    EXPECT_EQ(c.end_horizontal, m_robot.m_last_horizontal);
    EXPECT_EQ(c.reports, reports(m_log));
    // Every failed check beeps once; the unknown letter is a plain report.
    int checks = 0;
    for (const std::string& r : c.reports) {
        checks += r.compare(0, 8, "*assert(") == 0;
    }
    EXPECT_EQ(checks, g_beeps);
}

// The 'r' lies in the middle of the road, so driving along it also checks that the top byte of a
// pixel is ignored.
const std::vector<std::string> k_line = {
    "......",
    "##r##.",
    "......",
};

// A request first reads the pixel straight ahead, and the two diagonals when that one is not road.
// In BendUpRightToTheEdge the third R finds (3, 2) grass and (3, 1) road and steps there; the
// fourth reaches (4, 0) in the same way. The last R reads (5, 0), (5, -1) and (5, 1); the second
// breaks both checks, which gives the reports x, x, y, x.
INSTANTIATE_TEST_SUITE_P(
    Courses, CorvaneMoveTest,
    ::testing::Values(
        move_case{"StraightRoadStopsAtItsEnd", k_line, 0, 1, 1, "RRRRR", {1, 1, 1, 1, 0}, 4, 1, 0, 2, {}},
        move_case{"LowerCaseLettersAreTheSame", k_line, 0, 1, 1, "rrrrr", {1, 1, 1, 1, 0}, 4, 1, 0, 2, {}},
        // At the left edge the three samples lie outside.
        move_case{"BackAlongTheRoad",
                  k_line,
                  4,
                  1,
                  1,
                  "LLLLL",
                  {1, 1, 1, 1, 0},
                  0,
                  1,
                  0,
                  4,
                  {k_x_check, k_x_check, k_x_check}},
        move_case{"UnknownLetter",
                  k_line,
                  0,
                  1,
                  1,
                  "xR",
                  {0, 1},
                  1,
                  1,
                  0,
                  2,
                  {"*Corvane::try_to_move(x): Unknown direction"}},
        // Straight on while it can, then the one open diagonal; at the corner of
        // the course every sample lies outside and is reported.
        move_case{"BendUpRightToTheEdge",
                  {
                      "....#",
                      "...#.",
                      "###..",
                      ".....",
                  },
                  0,
                  2,
                  1,
                  "RRRRR",
                  {1, 1, 1, 1, 0},
                  4,
                  0,
                  1,
                  2,
                  {k_x_check, k_x_check, k_y_check, k_x_check}},
        move_case{"BendDownLeft",
                  {
                      ".###",
                      "#...",
                      "....",
                  },
                  3,
                  0,
                  1,
                  "LLL",
                  {1, 1, 1},
                  0,
                  1,
                  3,
                  4,
                  {k_y_check}},
        // Both diagonals open and no sideways move yet: the robot stays.
        move_case{"ForkRightAfterPlacement",
                  {
                      "#.#",
                      ".#.",
                  },
                  1,
                  1,
                  1,
                  "U",
                  {0},
                  1,
                  1,
                  0,
                  0,
                  {}},
        // After a move to the right the fork sends it one pixel right, not up.
        move_case{"ForkAfterMovingRight",
                  {
                      "#.#.",
                      "##..",
                  },
                  0,
                  1,
                  1,
                  "RU",
                  {1, 1},
                  2,
                  1,
                  0,
                  2,
                  {}},
        move_case{"ForkAfterMovingLeft",
                  {
                      ".#.#",
                      "..##",
                  },
                  3,
                  1,
                  1,
                  "LU",
                  {1, 1},
                  1,
                  1,
                  0,
                  4,
                  {}},
        // Left and right forks go by the last vertical move.
        move_case{"ForkAfterMovingDown",
                  {
                      "...",
                      "..#",
                      ".##",
                      "..#",
                      ".#.",
                  },
                  2,
                  1,
                  1,
                  "DDL",
                  {1, 1, 1},
                  2,
                  4,
                  3,
                  0,
                  {}},
        // Only the pixel three ahead is read: the gap is crossed and stood on.
        move_case{"GapUnderLookAheadThree",
                  {
                      ".......",
                      "###.###",
                      ".......",
                  },
                  1,
                  1,
                  3,
                  "RRRR",
                  {1, 1, 1, 0},
                  4,
                  1,
                  0,
                  2,
                  {k_x_check, k_x_check, k_y_check, k_x_check, k_y_check}},
        // Two columns from the right edge: 5 ahead and both diagonals 4 columns
        // across all lie outside; one report each, and no pixel outside is read.
        move_case{"RightEdgeWithLookAheadFive",
                  {
                      "........",
                      "........",
                      "........",
                      "........",
                      "########",
                      "........",
                      "........",
                      "........",
                      "........",
                  },
                  5,
                  4,
                  5,
                  "R",
                  {0},
                  5,
                  4,
                  0,
                  0,
                  {k_x_check, k_x_check, k_x_check}}),
    [](const ::testing::TestParamInfo<move_case>& info) { return std::string(info.param.name); });

// The two range checks are independent: (-1, 3) reports both. The road check shows for (0, 0),
// which is inside the course but grass; the points outside do not give it.
TEST_F(CorvaneTest, PlacementNeedsARoadPixelInsideTheCourse) {
    struct {
        int x, y;
        int result;
        std::vector<std::string> reports;
    } cases[] = {
        {1, 1, 1, {}},
        {2, 1, 1, {}},  // road with a top byte set
        {0, 0, 0, {k_road_check}},
        {-1, 0, 0, {k_x_check}},
        {6, 0, 0, {k_x_check}},
        {0, -1, 0, {k_y_check}},
        {0, 3, 0, {k_y_check}},
        {-1, 3, 0, {k_x_check, k_y_check}},
    };
    load(k_line);
    for (const auto& c : cases) {
        m_log.clear();
        // Starts from a point none of the cases asks for, so a refused placement can be seen to
        // leave both coordinates alone.
        m_robot.m_x = 4;
        m_robot.m_y = 2;
        EXPECT_EQ(c.result, m_robot.set_position(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.result ? c.x : 4, m_robot.m_x) << c.x << "," << c.y;
        EXPECT_EQ(c.result ? c.y : 2, m_robot.m_y) << c.x << "," << c.y;
        EXPECT_EQ(c.reports, reports(m_log)) << c.x << "," << c.y;
    }
}

TEST_F(CorvaneTest, WithoutACourseNothingIsPlacedOrMoved) {
    EXPECT_EQ(0, m_robot.set_position(0, 0));
    EXPECT_EQ(std::vector<std::string>({k_x_check, k_y_check}), reports(m_log));
    m_log.clear();
    // Four letters, three samples each and two failed checks per sample make the 24 reports
    // counted below.
    for (char letter : std::string("URDL")) {
        EXPECT_EQ(0, m_robot.try_to_move(letter)) << letter;
    }
    EXPECT_EQ(0, m_robot.m_x);
    EXPECT_EQ(0, m_robot.m_y);
    // Each request samples ahead and both diagonals, all outside.
    EXPECT_EQ(24u, reports(m_log).size());
}

// The diagonal table has 100 entries, so 99 is the greatest look-ahead and 100 is cut to it.
// Values below 1 are stored as 0, not as 1.
TEST_F(CorvaneTest, LookAheadIsKeptWithinItsTable) {
    struct {
        int given;
        int stored;
        const char* report;
    } cases[] = {
        {1, 1, nullptr},
        {99, 99, nullptr},
        {100, 99, "*assert(inside_size < m_oblique_dist_size)@corvane.cpp"},
        {150, 99, "*assert(inside_size < m_oblique_dist_size)@corvane.cpp"},
        {0, 0, "*assert(inside_size >= 1)@corvane.cpp"},
        {-7, 0, "*assert(inside_size >= 1)@corvane.cpp"},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_robot.set_inside_size(c.given);
        EXPECT_EQ(c.stored, m_robot.m_inside_size) << c.given;
        std::vector<std::string> expected;
        if (c.report) {
            expected.push_back(c.report);
        }
        EXPECT_EQ(expected, reports(m_log)) << c.given;
    }
}

// With a look-ahead of 0 the straight and the diagonal samples all fall on the pixel the robot
// stands on. From the road at (0, 1) the first R takes it to the grass at (1, 1), where the second
// finds no road.
TEST_F(CorvaneTest, LookAheadBelowOneSamplesTheRobotsOwnPixel) {
    load({
        "...",
        "#..",
        "...",
    });
    ASSERT_EQ(1, m_robot.set_position(0, 1));
    m_robot.set_inside_size(-3);
    // Drops the report that -3 gave, so the last check sees what the moves alone report.
    m_log.clear();
    // Standing on road, straight ahead always looks open.
    EXPECT_EQ(1, m_robot.try_to_move('R'));
    EXPECT_EQ(1, m_robot.m_x);
    EXPECT_EQ(0, m_robot.try_to_move('R'));
    EXPECT_EQ(std::vector<std::string>(), reports(m_log));
}

TEST_F(CorvaneTest, NewCourseKeepsPositionAndMemory) {
    load(k_line);
    ASSERT_EQ(1, m_robot.set_position(0, 1));
    ASSERT_EQ(1, m_robot.try_to_move('R'));
    // Set by hand because the straight road gives no vertical move.
    m_robot.m_last_vertical = 3;
    load({
        "#.",
        "..",
    });
    EXPECT_EQ(2, m_robot.m_bmp.get_width());
    EXPECT_EQ(2, m_robot.m_bmp.get_height());
    EXPECT_EQ(1, m_robot.m_x);
    EXPECT_EQ(1, m_robot.m_y);
    EXPECT_EQ(3, m_robot.m_last_vertical);
    EXPECT_EQ(2, m_robot.m_last_horizontal);
    // On the new course the robot reads the new pixels: up-left is now road.
    EXPECT_EQ(1, m_robot.try_to_move('U'));
    // From (1, 1) the pixel above is grass and (2, 0) lies outside, so (0, 0) is the one open
    // diagonal and the memories are not needed to choose.
    EXPECT_EQ(0, m_robot.m_x);
    EXPECT_EQ(0, m_robot.m_y);
}

// At (4, 1) the robot now stands outside a course of 1 x 1. Its samples lie outside too and count
// as not road, so both requests are refused and the position stays.
TEST_F(CorvaneTest, PositionOutsideANewCourseReadsNothingOutside) {
    load(k_line);
    ASSERT_EQ(1, m_robot.set_position(4, 1));
    load({"#"});
    EXPECT_EQ(4, m_robot.m_x);
    EXPECT_EQ(0, m_robot.try_to_move('L'));
    EXPECT_EQ(0, m_robot.try_to_move('D'));
    EXPECT_EQ(4, m_robot.m_x);
    EXPECT_EQ(1, m_robot.m_y);
}

// The accepted codes differ: 5 to 8 for get_oblique_sign, 1 to 4 for get_oblique_directions, 0 to
// 8 for move and 1 to 8 for can_move. The variables start at 7 so that a 0 afterwards shows the
// helper wrote to them.
TEST_F(CorvaneTest, HelpersReportCodesOutsideTheirRange) {
    int a = 7;
    int b = 7;
    m_robot.get_oblique_sign(2, a, b);
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    m_robot.get_oblique_directions(5, a, b);
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ(0, m_robot.get_last_cross_direction(6));
    EXPECT_EQ(0, m_robot.move(9));
    EXPECT_EQ(0, m_robot.move(-1));
    EXPECT_EQ(0, m_robot.can_move(0, 1));
    EXPECT_EQ(0, m_robot.can_move(9, 1));
    EXPECT_EQ(0, m_robot.m_x);
    EXPECT_EQ(0, m_robot.m_last_vertical);
    EXPECT_EQ(std::vector<std::string>({
                  "*assert(direction >= 5 && direction <= 8)@corvane.cpp",
                  "*assert(direction >= 1 && direction <= 4)@corvane.cpp",
                  "*assert(0)@corvane.cpp",
                  "*assert(direction >= 0 && direction <= 8)@corvane.cpp",
                  "*assert(direction >= 0 && direction <= 8)@corvane.cpp",
                  "*assert(direction >= 1 && direction <= 8)@corvane.cpp",
                  "*assert(direction >= 1 && direction <= 8)@corvane.cpp",
              }),
              reports(m_log));
}

// move does not need a course: these robots have none, yet each step is granted without a report.
// Codes 1 to 4 are up, right, down and left, and 5 to 8 the diagonals clockwise from up right; y
// grows downwards, so code 5 takes (10, 10) to (11, 9).
TEST_F(CorvaneTest, DiagonalStepsSetBothMemories) {
    struct {
        int direction, dx, dy, vertical, horizontal;
    } cases[] = {
        {1, 0, -1, 1, 0}, {2, 1, 0, 0, 2}, {3, 0, 1, 3, 0},  {4, -1, 0, 0, 4},
        {5, 1, -1, 1, 2}, {6, 1, 1, 3, 2}, {7, -1, 1, 3, 4}, {8, -1, -1, 1, 4},
    };
    for (const auto& c : cases) {
        // A new robot for each code, so a memory that is still 0 shows that the step did not set
        // it.
        Corvane robot;
        robot.m_x = 10;
        robot.m_y = 10;
        EXPECT_EQ(1, robot.move(c.direction)) << c.direction;
        EXPECT_EQ(10 + c.dx, robot.m_x) << c.direction;
        EXPECT_EQ(10 + c.dy, robot.m_y) << c.direction;
        EXPECT_EQ(c.vertical, robot.m_last_vertical) << c.direction;
        EXPECT_EQ(c.horizontal, robot.m_last_horizontal) << c.direction;
    }
    EXPECT_EQ(std::vector<std::string>(), reports(m_log));
}

}  // namespace
