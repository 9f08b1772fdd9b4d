// What each key did, and the totals of a drive.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap.h"
#include "drive.h"
#include "log_capture.h"
#include "run_fixture.h"

using namespace orvik_run;

namespace {

void make_course(qo_bitmap& course, int width, int height, const std::vector<pixel_at>& road) {
    ASSERT_EQ(1, course.create(width, height));
    for (int i = 0; i < width * height; ++i) {
        course.m_buf_bmp[i] = 0xFFFFFF;
    }
    for (const pixel_at& p : road) {
        course.m_buf_bmp[(height - 1 - p.y) * width + p.x] = 0xFF0000;
    }
}

std::vector<pixel_at> join(std::vector<pixel_at> a, const std::vector<pixel_at>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Drive : public ::testing::Test {
protected:
    // Presses `keys` (letters only) and gives the kinds, one name per key.
    std::string press(const std::string& keys) {
        std::string out;
        for (char k : keys) {
            step_result r = m_drive.step(k);
            out += (out.empty() ? "" : " ") + std::string(move_kind_name(r.kind));
        }
        return out;
    }

    log_capture m_log;
    qo_bitmap m_course;
    drive m_drive;
};

TEST_F(Drive, NamesEachMoveSeenFacingTheKey) {
    // A road along row 10 that bends one row up at column 6 and down again at 11.
    make_course(m_course, 20, 20, join(join(road_row(10, 0, 5), road_row(9, 6, 10)), road_row(10, 11, 15)));
    m_drive.set_course(m_course, 1);
    ASSERT_EQ(1, m_drive.place(3, 10));
    EXPECT_EQ("straight straight diagonal-left straight straight straight straight diagonal-right",
              press("RRRRRRRR"));
    EXPECT_EQ(11, m_drive.robot().m_x);
    EXPECT_EQ(10, m_drive.robot().m_y);
    // Back the other way, up is on the right.
    EXPECT_EQ("diagonal-right straight", press("LL"));
    EXPECT_EQ(10, m_drive.moves());
    EXPECT_EQ(1, m_drive.count(MOVE_DIAGONAL_LEFT));
    EXPECT_EQ(2, m_drive.count(MOVE_DIAGONAL_RIGHT));
    EXPECT_EQ(0, m_drive.count(MOVE_BLOCKED));
}

TEST_F(Drive, CountsAStraightStepAsOnePixelAndADiagonalOneAsTheSquareRootOfTwo) {
    make_course(m_course, 20, 20, join(road_row(10, 0, 5), road_row(9, 6, 10)));
    m_drive.set_course(m_course, 1);
    ASSERT_EQ(1, m_drive.place(3, 10));
    press("RRRR");  // two straight, one diagonal, one straight
    EXPECT_EQ(3000 + 1414, m_drive.distance_milli());
    EXPECT_EQ(3, m_drive.min_x());
    EXPECT_EQ(9, m_drive.min_y());
    EXPECT_EQ(7, m_drive.max_x());
    EXPECT_EQ(10, m_drive.max_y());
}

TEST_F(Drive, AForkIsMetOnceHoweverManyKeysItTakesAndEvenWhenNoMemoryLetsTheRobotPass) {
    // Row 10 with a gap at column 5 above row 11: pressing U at (5, 11) finds
    // the pixel above off the road and both upper diagonals on it.
    std::vector<pixel_at> road = join(join(road_row(10, 2, 4), road_row(10, 6, 8)), road_row(11, 4, 6));
    make_course(m_course, 20, 20, road);
    m_drive.set_course(m_course, 1);
    ASSERT_EQ(1, m_drive.place(5, 11));
    // No horizontal move yet: the robot stays, at a fork.
    EXPECT_EQ("blocked blocked", press("UU"));
    EXPECT_EQ(1, m_drive.forks());
    // After a step right and back the robot remembers "left" and steps aside that way.
    EXPECT_EQ("straight straight sideways-left straight", press("RLUU"));
    EXPECT_EQ(4, m_drive.robot().m_x);
    EXPECT_EQ(10, m_drive.robot().m_y);
    EXPECT_EQ(2, m_drive.forks());
}

TEST_F(Drive, ALapEndsBesideTheStartAfterTheRobotWentAway) {
    // A square ring, 30 x 30.
    std::vector<pixel_at> ring = join(road_row(2, 2, 31), road_row(31, 2, 31));
    for (int y = 2; y <= 31; ++y) {
        ring.push_back({2, y});
        ring.push_back({31, y});
    }
    make_course(m_course, 34, 34, ring);
    m_drive.set_course(m_course, 1);
    ASSERT_EQ(1, m_drive.place(10, 2));
    press("RRRR");
    EXPECT_EQ(0, m_drive.lap_key()) << "never away";
    for (const char* run : {"R", "D", "L", "U"}) {
        while (m_drive.step(run[0]).kind != MOVE_BLOCKED) {
        }
    }
    EXPECT_EQ(0, m_drive.lap_key());
    long long before = m_drive.keys();
    for (int i = 0; i < 6; ++i) {
        m_drive.step('R');
    }
    // At (2, 2) after the U run; R reaches column 8, two short of the start, on the 6th key.
    EXPECT_EQ(before + 6, m_drive.lap_key());
}

TEST_F(Drive, MarksEachPixelWithTheKindOfTheStepThatArrivedOnIt) {
    make_course(m_course, 12, 12, road_row(5, 0, 11));
    m_drive.set_course(m_course, 1);
    ASSERT_EQ(1, m_drive.place(2, 5));
    press("RRLU");
    const std::vector<unsigned char>& trail = m_drive.trail();
    ASSERT_EQ(144u, trail.size());
    EXPECT_EQ(0xFF, trail[5 * 12 + 2]) << "the start is no step's arrival";
    EXPECT_EQ(MOVE_STRAIGHT, trail[5 * 12 + 3]);
    EXPECT_EQ(MOVE_STRAIGHT, trail[5 * 12 + 4]);
    int marked = 0;
    for (unsigned char k : trail) {
        marked += k != 0xFF;
    }
    EXPECT_EQ(2, marked);
    EXPECT_EQ(1, m_drive.count(MOVE_BLOCKED));
}

TEST_F(Drive, PlacesOnlyOnTheRoad) {
    make_course(m_course, 12, 12, road_row(5, 0, 11));
    m_drive.set_course(m_course, 1);
    EXPECT_EQ(0, m_drive.place(2, 6));
    EXPECT_EQ(0, m_drive.place(-1, 5));
    EXPECT_EQ(0, m_drive.place(12, 5));
    EXPECT_EQ(1, m_drive.place(11, 5));
}

}  // namespace
