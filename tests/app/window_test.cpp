// The simulator window driven through the real input path: key routing,
// placing and moving the robot, what is repainted and shown, the system menu.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvik_platform.h>
#include <orvik_ui_test.h>

#include "Orvik.h"
#include "OrvikDlg.h"
#include "app_harness.h"
#include "window_fixture.h"
#include "linux_only.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

// Matched byte for byte against the recorded box text, so the encoding of this literal matters.
const char kNotRoad[] = "この位置は道路ではありません";

// Compares at most prefix.size() characters, so a text shorter than the prefix is simply unequal.
// Used on the assertion lines of the log, whose tail after "corvane.cpp(" the tests leave open.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The buffer starts zeroed, so a window without text gives an empty string. A caption longer than
// 255 bytes would be cut, since the call keeps room for the terminating zero.
std::string window_text(HWND window) {
    char buf[256] = {0};
    GetWindowTextA(window, buf, sizeof buf);
    return buf;
}

// The top byte of each pixel is masked off before comparing, so `colour` must be given with that
// byte zero or nothing matches.
int count_colour(const screen& s, uint32_t colour) {
    int n = 0;
    for (uint32_t p : s.pixels) {
        n += (p & 0xFFFFFF) == colour;
    }
    return n;
}

// Common ground of the tests below. Positions passed to place() and read from m_robot are course
// pixels, while those given to orvik_test_click and screen::at are client pixels, larger by the
// offset (5, 25).
class Window : public simulator_window_test {
protected:
    // Reading the recorded dialogs or beeps also empties the record. The two results are dropped
    // here so that a test sees only what it caused itself; the same idiom recurs before many of
    // the steps below.
    void SetUp() override {
        simulator_window_test::SetUp();
        orvik_test_dialogs_shown();
        orvik_test_beeps();
    }

    // Writes `course` and a configuration naming it, then presses the load button.
    void load(HWND window, const std::string& course, const std::string& more = "") {
        // The course and the configuration must both be on disk before the click, because pressing
        // the button is what makes the program load them. `more` is appended unchanged after the
        // map line.
        std::string path = m_dir.file("course.bmp");
        write_file(path, course);
        m_conf.write("map," + path + "\n" + more);
        click_control(window, IDC_LOAD_COURSE);
    }

    // 120 x 80: a road along row 40 and one road pixel in the top-left corner.
    static std::string straight_course() {
        // The corner pixel touches no other road, so a click there tests the course's origin,
        // while row 40 is unbroken and gives the robot room to move left and right.
        std::vector<road_pixel> road{{0, 0}};
        for (int x = 0; x < 120; ++x) {
            road.push_back({x, 40});
        }
        return course_bmp(120, 80, road);
    }

    // Takes course coordinates: with the offsets 5 and 25, place(60, 40) clicks at client (65,
    // 65). It does not check that the click was accepted; off the road the robot stays put and a
    // message box is raised.
    void place(OrvikDlg& dlg, HWND window, int x, int y) {
        orvik_test_click(window, dlg.m_offset_x + x, dlg.m_offset_y + y);
    }
};

TEST_F(Window, StartsWithTheFocusOnTheEndButtonAndRegistersItselfWithTheApplication) {
    // Kept outside the script so that the checks after run() can tell that the window existed.
    HWND seen = NULL;
    run([&](OrvikDlg& dlg, HWND window) {
        seen = window;
        EXPECT_EQ(window, theApp.m_dialog_hwnd);
        EXPECT_EQ(GetDlgItem(window, IDOK), orvik_test_focus());
        EXPECT_EQ("Orvik", window_text(window));
        EXPECT_EQ("終了", window_text(GetDlgItem(window, IDOK)));
        EXPECT_EQ("Bitmap読み込み", window_text(GetDlgItem(window, IDC_LOAD_COURSE)));
        // Laid out in dialog units: the end button at (0, 0) 50 x 14, the load
        // button at (59, 0), the client area 319 x 280.
        RECT end = control_rect(window, IDOK), load = control_rect(window, IDC_LOAD_COURSE), client;
        GetClientRect(window, &client);
        // Pixels per dialog unit are measured from the end button itself, so the layout checks do
        // not depend on the font. A button 100 pixels wide gives 2.0, and the load button is then
        // expected near 118.
        double unit_x = (end.right - end.left) / 50.0, unit_y = (end.bottom - end.top) / 14.0;
        EXPECT_EQ(0, end.left);
        EXPECT_EQ(0, end.top);
        EXPECT_NEAR(59 * unit_x, load.left, 1.5);
        EXPECT_EQ(0, load.top);
        EXPECT_EQ(end.right - end.left, load.right - load.left);
        // Rounding of the button's size is magnified here: one pixel of its width becomes 319 /
        // 50, about 6.4 pixels, and half a pixel of its height becomes 280 / 14 / 2 = 10. Hence
        // the wider tolerances.
        EXPECT_NEAR(319 * unit_x, client.right, 7);
        EXPECT_NEAR(280 * unit_y, client.bottom, 10);
        // Other tests write the radius 10 and the offsets 5 and 25 straight into their pixel
        // positions, so a change to any of these values means changing those tests too.
        EXPECT_EQ(10, dlg.m_radius);
        EXPECT_EQ(5, dlg.m_offset_x);
        EXPECT_EQ(25, dlg.m_offset_y);
    });
    EXPECT_NE(nullptr, seen);
    EXPECT_EQ(nullptr, theApp.m_dialog_hwnd) << "cleared when the window is destroyed";
    // The record was emptied in SetUp, so this also shows that no second dialog opened.
    EXPECT_EQ(std::vector<UINT>{IDD_ORVIK_DIALOG}, orvik_test_dialogs_shown());
}

TEST_F(Window, ArrowKeyOnAFocusedButtonMovesTheRobot) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        place(dlg, window, 60, 40);
        // Clicking the load button gave it the focus; the end button had it before.
        int x = 60;
        // The robot is not put back between rounds: x goes from 60 to 61 with the load button
        // focused, then to 62 with the end button.
        for (int id : {IDC_LOAD_COURSE, IDOK}) {
            SCOPED_TRACE(id);
            HWND button = GetDlgItem(window, id);
            SetFocus(button);
            // An ASSERT in a script leaves the lambda alone; run() still finishes and the checks
            // after it are still made.
            ASSERT_EQ(button, orvik_test_focus());
            // Loading and placing may have logged something; cleared so that the exact list below
            // holds the key's lines and no others.
            m_log.clear();

            orvik_test_key(VK_RIGHT);

            EXPECT_EQ(++x, dlg.m_robot.m_x);
            EXPECT_EQ(40, dlg.m_robot.m_y);
            EXPECT_EQ(button, orvik_test_focus()) << "the key reached the dialog's own navigation";
            EXPECT_EQ(window, orvik_test_active_modal()) << "the key pressed the button";
            EXPECT_EQ(kDiscGreen, grab(window).at(5 + x, 25 + 40)) << "a reload would have wiped the disc";
            // The whole list is compared, so a key delivered twice would fail here as well as in
            // the position check.
            EXPECT_EQ((std::vector<std::string>{" OrvikDlg::OnKeyDown()", " TryToMove(R)"}),
                      m_log.messages());
        }
    });
}

// `name` becomes part of the test's name, so it must be unique in the list and made of letters,
// digits or underscores.
struct navigation_key {
    const char* name;
    UINT vk;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failure would print the struct as raw bytes.
void PrintTo(const navigation_key& k, std::ostream* os) {
    *os << k.name;
}

class WindowNavigationKey : public Window, public ::testing::WithParamInterface<navigation_key> {};

// The end button has the focus, which makes each key telling: ordinary dialog handling would move
// the focus on Tab, press the button on Enter and cancel on Escape.
TEST_P(WindowNavigationKey, GoesToTheKeyHandlerAndLeavesTheDialogOpen) {
    INT_PTR result = run([&](OrvikDlg& dlg, HWND window) {
        HWND end_button = GetDlgItem(window, IDOK);
        ASSERT_EQ(end_button, orvik_test_focus());
        m_log.clear();

        orvik_test_key(GetParam().vk);

        EXPECT_EQ(window, orvik_test_active_modal()) << "the dialog handled the key itself";
        EXPECT_EQ(end_button, orvik_test_focus());
        // One line and no TryToMove: the handler received the key but did not take it for a
        // direction.
        EXPECT_EQ(std::vector<std::string>{" OrvikDlg::OnKeyDown()"}, m_log.messages());
    });
    // Enter on the end button would have given IDOK. Escape would give IDCANCEL as well, so for
    // that key the active-modal check inside the script is the one that counts.
    EXPECT_EQ(IDCANCEL, result) << "closed by the key rather than by the test";
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowNavigationKey,
                         ::testing::Values(navigation_key{"Tab", VK_TAB}, navigation_key{"Enter", VK_RETURN},
                                           navigation_key{"Escape", VK_ESCAPE},
                                           navigation_key{"Letter", 'A'}),
                         [](const ::testing::TestParamInfo<navigation_key>& info) {
                             return info.param.name;
                         });

// The click is in client coordinates and the expected robot position in course coordinates. A
// refused click expects (0, 0), where a robot that was never placed stands.
struct click_case {
    const char* name;
    int client_x;
    int client_y;
    bool placed;
    int robot_x;
    int robot_y;
};

void PrintTo(const click_case& c, std::ostream* os) {
    *os << c.name;
}

class WindowClick : public Window, public ::testing::WithParamInterface<click_case> {};

TEST_P(WindowClick, AddressesTheCoursePixelUnderIt) {
    const click_case& c = GetParam();
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        // The course's top row is at client y = 25 and a rectangle's bottom is exclusive, so a
        // bottom of 25 still leaves that row free. A lower button would swallow the CornerPixel
        // click.
        ASSERT_LE(control_rect(window, IDOK).bottom, 25) << "the buttons cover the course";
        // Drops any box the loading raised, so that the count below belongs to the click.
        orvik_test_message_boxes();
        m_log.clear();

        orvik_test_click(window, c.client_x, c.client_y);

        auto boxes = orvik_test_message_boxes();
        if (c.placed) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(m_log.messages().empty());
        } else {
            // One box per refused click, however many lines were logged; of those lines the first
            // alone is examined.
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("test_app", boxes[0].first) << "the program's name is the caption";
            EXPECT_EQ(kNotRoad, boxes[0].second);
            ASSERT_FALSE(m_log.messages().empty());
            EXPECT_TRUE(starts_with(m_log.messages()[0], "*assert(")) << m_log.messages()[0];
        }
        // For CornerPixel the accepted and the untouched position are both (0, 0), so there the
        // absence of a box is what proves the placement.
        EXPECT_EQ(c.robot_x, dlg.m_robot.m_x);
        EXPECT_EQ(c.robot_y, dlg.m_robot.m_y);
    });
}

// The refused points lie one pixel outside: client x = 4 is course -1, y = 24 is course -1, and x
// = 125 is course 120, one past the last column 119. BesideTheRoad is inside the course, on row 41
// just below the road.
INSTANTIATE_TEST_SUITE_P(Points, WindowClick,
                         ::testing::Values(click_case{"CornerPixel", 5, 25, true, 0, 0},
                                           click_case{"OnTheRoad", 5 + 70, 25 + 40, true, 70, 40},
                                           click_case{"BesideTheRoad", 5 + 70, 25 + 41, false, 0, 0},
                                           click_case{"LeftOfTheCourse", 4, 25, false, 0, 0},
                                           click_case{"AboveTheCourse", 5, 24, false, 0, 0},
                                           click_case{"RightOfTheCourse", 5 + 120, 25 + 40, false, 0, 0}),
                         [](const ::testing::TestParamInfo<click_case>& info) { return info.param.name; });

TEST_F(Window, OffRoadClickReportsAndChangesNothingOnScreen) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        place(dlg, window, 60, 40);
        // Taken after an accepted placement, so the comparison at the end also covers the disc at
        // (60, 40), not just a bare course.
        screen before = grab(window);
        // Placing the robot repaints the window; those rectangles are discarded so that an empty
        // list later means the refused click added none.
        orvik_test_invalidated(window);
        orvik_test_beeps();
        m_log.clear();

        place(dlg, window, 60, 50);

        EXPECT_EQ(60, dlg.m_robot.m_x);
        EXPECT_EQ(40, dlg.m_robot.m_y);
        // Must be read before the final picture is compared: no repaint requested and no pixel
        // changed are two separate claims.
        EXPECT_TRUE(orvik_test_invalidated(window).empty());
        EXPECT_EQ(1, orvik_test_beeps()) << "the robot's failed check";
        auto messages = m_log.messages();
        ASSERT_EQ(1u, messages.size());
        EXPECT_TRUE(starts_with(messages[0], "*assert(get_pixel_color(x,y) == m_road_color)@corvane.cpp("))
            << messages[0];
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"test_app", kNotRoad}}),
                  orvik_test_message_boxes());
        EXPECT_EQ(before.pixels, grab(window).pixels);
    });
}

TEST_F(Window, PlacementDrawsTheDiscAndRepaintsTheWholeWindow) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        // Loading may have asked for repaints too. Without this the count of one rectangle below
        // could not be tied to the placement.
        orvik_test_invalidated(window);

        place(dlg, window, 60, 40);

        std::vector<RECT> rects = orvik_test_invalidated(window);
        RECT client;
        GetClientRect(window, &client);
        ASSERT_EQ(1u, rects.size());
        EXPECT_TRUE(EqualRect(&client, &rects[0]));

        screen s = grab(window);
        int cx = 5 + 60, cy = 25 + 40;
        EXPECT_EQ(kDiscGreen, s.at(cx, cy));
        // The disc's box runs from cx - 10 to cx + 10 with its right and bottom edges exclusive,
        // as GDI ellipses are drawn. With cx = 65 the outline starts at column 55 and ends at 74,
        // so column 75 still shows the road.
        EXPECT_EQ(kRimBlue, s.at(cx - 10, cy)) << "outline on the left edge of the box";
        EXPECT_EQ(kRimBlue, s.at(cx, cy - 10)) << "outline on the top edge of the box";
        EXPECT_EQ(kRoadRed, s.at(cx - 11, cy)) << "the course just outside the disc";
        EXPECT_EQ(kRoadRed, s.at(cx + 10, cy)) << "the box's right edge is not drawn";
        // Row 50 of the course is off the road, so bare course is white here, whereas the points
        // to the left and right lie on the red row.
        EXPECT_EQ(kWhite, s.at(cx, cy + 10)) << "the box's bottom edge is not drawn";
    });
}

TEST_F(Window, SecondPlacementLeavesExactlyOneDisc) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        place(dlg, window, 30, 40);
        // The green area is measured instead of computed, so the test does not depend on how the
        // ellipse is rasterised. The lower bound keeps the later comparison from passing as zero
        // against zero.
        int one_disc = count_colour(grab(window), kDiscGreen);
        ASSERT_GT(one_disc, 100);

        // The centres are 60 pixels apart and the radius is 10, so the discs cannot overlap: a
        // first disc left on screen would double the count.
        place(dlg, window, 90, 40);

        screen s = grab(window);
        EXPECT_EQ(one_disc, count_colour(s, kDiscGreen));
        EXPECT_EQ(kRoadRed, s.at(5 + 30, 25 + 40)) << "the first disc is gone";
        // Five rows above the old centre: inside the old disc but off the road, so it must have
        // turned back to white.
        EXPECT_EQ(kWhite, s.at(5 + 30, 25 + 35));
        EXPECT_EQ(kDiscGreen, s.at(5 + 90, 25 + 40));
    });
}

TEST_F(Window, MoveRepaintsOnlyTheTwoSquares) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        const int ox = 60, oy = 40;
        place(dlg, window, ox, oy);
        int one_disc = count_colour(grab(window), kDiscGreen);
        // The placement's full-window rectangle has to go first, otherwise it would be counted
        // with the move's.
        orvik_test_invalidated(window);

        orvik_test_key(VK_RIGHT);

        ASSERT_EQ(ox + 1, dlg.m_robot.m_x);
        std::vector<RECT> rects = orvik_test_invalidated(window);
        ASSERT_EQ(1u, rects.size());
        // The old square covers columns 50 to 70 and the new one 51 to 71, right edges exclusive,
        // both on rows 30 to 50. Their union is (50, 30, 71, 50), one column wider than a single
        // square.
        RECT expected = {dlg.m_offset_x + ox - 10, dlg.m_offset_y + oy - 10, dlg.m_offset_x + ox + 11,
                         dlg.m_offset_y + oy + 10};
        EXPECT_TRUE(EqualRect(&expected, &rects[0]))
            << rects[0].left << "," << rects[0].top << "," << rects[0].right << "," << rects[0].bottom;

        screen s = grab(window);
        int cx = 5 + ox + 1, cy = 25 + oy;
        EXPECT_EQ(kDiscGreen, s.at(cx, cy));
        EXPECT_EQ(kRimBlue, s.at(cx - 10, cy));
        // cx - 11 is the old box's left column. It belongs to the repainted union but not to the
        // new disc, so an area limited to the new square would leave a blue trace here.
        EXPECT_EQ(kRoadRed, s.at(cx - 11, cy)) << "where the old outline was, the clean course";
        // The same column off the road, where the restored course is white.
        EXPECT_EQ(kWhite, s.at(cx - 11, cy - 3));
        EXPECT_EQ(one_disc, count_colour(s, kDiscGreen));
    });
}

// Every direction of a move, the diagonal ones included: the repainted area is
// the union of the old and the new 20 x 20 square, in client coordinates.
struct move_repaint_case {
    const char* name;
    UINT vk;
    // The test adds the robot's own pixel itself, so each case lists just where the robot can go.
    std::vector<road_pixel> road;  // besides the robot's own pixel at (60, 40)
    int new_x;
    int new_y;
    // Right and bottom are exclusive, as usual for a RECT.
    RECT area;  // in course coordinates
};

void PrintTo(const move_repaint_case& c, std::ostream* os) {
    *os << c.name;
}

class WindowMove : public Window, public ::testing::WithParamInterface<move_repaint_case> {};

TEST_P(WindowMove, RepaintsTheUnionOfTheTwoSquares) {
    const move_repaint_case& c = GetParam();
    std::vector<road_pixel> road = c.road;
    // A click is accepted on road pixels alone, so the starting point must be one. With a single
    // other road pixel beside it, the destination is fixed even when the key's straight direction
    // is blocked and the robot has to bend.
    road.push_back({60, 40});
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, course_bmp(120, 80, road));
        place(dlg, window, 60, 40);
        // Stops before the key when the placement failed, as the repaint figures would mean
        // nothing from another starting point.
        ASSERT_EQ(60, dlg.m_robot.m_x);
        int one_disc = count_colour(grab(window), kDiscGreen);
        orvik_test_invalidated(window);

        orvik_test_key(c.vk);

        ASSERT_EQ(c.new_x, dlg.m_robot.m_x);
        ASSERT_EQ(c.new_y, dlg.m_robot.m_y);
        std::vector<RECT> rects = orvik_test_invalidated(window);
        ASSERT_EQ(1u, rects.size());
        RECT expected = c.area;
        // Moves the area from course to client coordinates: the Left case (49, 30, 70, 50) becomes
        // (54, 55, 75, 75).
        OffsetRect(&expected, dlg.m_offset_x, dlg.m_offset_y);
        EXPECT_TRUE(EqualRect(&expected, &rects[0]))
            << rects[0].left << "," << rects[0].top << "," << rects[0].right << "," << rects[0].bottom;
        screen s = grab(window);
        EXPECT_EQ(kDiscGreen, s.at(5 + c.new_x, 25 + c.new_y));
        EXPECT_EQ(one_disc, count_colour(s, kDiscGreen)) << "the old disc is gone";
    });
}

// Each area joins the old square (50, 30, 70, 50) with the one around the new centre. For
// RightBendingUp the centre (61, 39) gives (51, 29, 71, 49), and the union is (50, 29, 71, 50).
INSTANTIATE_TEST_SUITE_P(
    Directions, WindowMove,
    ::testing::Values(move_repaint_case{"Left", VK_LEFT, {{59, 40}}, 59, 40, {49, 30, 70, 50}},
                      move_repaint_case{"Up", VK_UP, {{60, 39}}, 60, 39, {50, 29, 70, 50}},
                      move_repaint_case{"Down", VK_DOWN, {{60, 41}}, 60, 41, {50, 30, 70, 51}},
                      move_repaint_case{"RightBendingUp", VK_RIGHT, {{61, 39}}, 61, 39, {50, 29, 71, 50}},
                      move_repaint_case{"LeftBendingDown", VK_LEFT, {{59, 41}}, 59, 41, {49, 30, 70, 51}}),
    [](const ::testing::TestParamInfo<move_repaint_case>& info) { return info.param.name; });

TEST_F(Window, KeyWithoutACourseOnlyReports) {
    run([&](OrvikDlg& dlg, HWND window) {
        // The window is compared with its own earlier picture, so the test need not know what it
        // shows before a course is loaded.
        screen before = grab(window);
        orvik_test_invalidated(window);
        m_log.clear();

        orvik_test_key(VK_RIGHT);

        EXPECT_EQ(0, dlg.m_robot.m_x);
        EXPECT_EQ(0, dlg.m_robot.m_y);
        EXPECT_TRUE(orvik_test_invalidated(window).empty());
        EXPECT_EQ(before.pixels, grab(window).pixels);
        auto messages = m_log.messages();
        // The handler's line, the attempted move and at least one failed range check.
        ASSERT_GE(messages.size(), 3u);
        EXPECT_EQ(" OrvikDlg::OnKeyDown()", messages[0]);
        EXPECT_EQ(" TryToMove(R)", messages[1]);
        // How many range checks fail is left open, but each further line must be one of these two,
        // so any other kind of failure shows up.
        for (size_t i = 2; i < messages.size(); ++i) {
            EXPECT_TRUE(starts_with(messages[i], "*assert(x >= 0 && x< m_bmp.get_width())@corvane.cpp(") ||
                        starts_with(messages[i], "*assert(y >= 0 && y< m_bmp.get_height())@corvane.cpp("))
                << messages[i];
        }
    });
}

TEST_F(Window, ClickWithoutACourseIsRefused) {
    run([&](OrvikDlg& dlg, HWND window) {
        // Aims at course (0, 0), where the robot stands by default; being there already does not
        // make the click acceptable.
        place(dlg, window, 0, 0);
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"test_app", kNotRoad}}),
                  orvik_test_message_boxes());
    });
}

TEST_F(Window, SystemMenuEndsWithTheAboutItemThenTheTrailAndTheSaveItems) {
    run([&](OrvikDlg& dlg, HWND window) {
        auto items = orvik_test_system_menu_items(window);
        // Guards the unsigned subtraction below, which would wrap round for a shorter menu.
        ASSERT_GE(items.size(), 4u);
        // Counted from the end, because the items the system puts in front differ between
        // platforms.
        size_t at = items.size() - 4;
        EXPECT_EQ(0u, items[at].first) << "a separator first";
        EXPECT_EQ("", items[at].second);
        // 16 is 0x10, with the low four bits clear. A system command identifier needs that, since
        // Windows uses those bits of WM_SYSCOMMAND for itself.
        EXPECT_EQ(16u, items[at + 1].first);
        EXPECT_EQ("Orvik のﾊﾞｰｼﾞｮﾝ情報(&A)...", items[at + 1].second);
        EXPECT_EQ(UINT(IDM_SHOW_TRAIL), items[at + 2].first);
        EXPECT_EQ("軌跡を表示(&T)", items[at + 2].second);
        EXPECT_EQ(UINT(IDM_SAVE_DRIVE), items[at + 3].first);
        EXPECT_EQ("走行を保存(&D)", items[at + 3].second);
    });
}

// The letter after '&' in a menu text, upper case; 0 for none.
char menu_letter(const std::string& text) {
    // The bound i + 1 < size is safe for an empty text too, and a lone '&' at the very end counts
    // as no letter.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            // A doubled '&' is a literal ampersand. Skipping its second half keeps it from being
            // read as a marker: "A&&B&c" gives 'C'.
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            char c = text[i + 1];
            return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
    }
    return 0;
}

// A letter the system's own items already use chooses theirs, never ours:
// those shown above the separator, and those of a Japanese Windows
// (元のサイズに戻す(R), 移動(M), サイズ変更(S), 最小化(N), 最大化(X), 閉じる(C)).
TEST_F(Window, TheProgramsMenuItemsHaveLettersOfTheirOwn) {
    run([&](OrvikDlg& dlg, HWND window) {
        auto items = orvik_test_system_menu_items(window);
        ASSERT_GE(items.size(), 4u);
        // Index of the about item. All before it, the separator included, belongs to the system's
        // part of the menu.
        size_t ours = items.size() - 3;
        std::string taken = "RMSNXC";
        for (size_t i = 0; i < ours; ++i) {
            // Separators and items without a marker give 0 and add nothing to the list.
            if (char c = menu_letter(items[i].second)) {
                taken += c;
            }
        }
        // The about item keeps its A whatever the platform adds (Wine's menu
        // has an "About Wine" item of its own).
        EXPECT_EQ('A', menu_letter(items[ours].second)) << "the about item keeps its letter";
        taken += 'A';
        for (size_t i = ours + 1; i < items.size(); ++i) {
            char c = menu_letter(items[i].second);
            ASSERT_NE(0, c) << items[i].second << " has no letter";
            EXPECT_EQ(std::string::npos, taken.find(c))
                << items[i].second << ": " << c << " is taken by another item (" << taken << ")";
            // Adding each letter once checked also catches two of the program's own items sharing
            // one.
            taken += c;
        }
    });
}

TEST_F(Window, AboutItemOpensTheAboutBox) {
    run([&](OrvikDlg& dlg, HWND window) {
        // Removes the simulator window's own entry, which was recorded when run() opened it.
        orvik_test_dialogs_shown();
        HWND about = NULL;
        // Must be registered before the command is sent: the box is modal, so the command does not
        // return until the box has closed.
        orvik_test_on_next_modal([&](HWND box) {
            about = box;
            EXPECT_EQ("Orvikのﾊﾞｰｼﾞｮﾝ情報", window_text(box));
            EXPECT_EQ("OK", window_text(GetDlgItem(box, IDOK)));
            EXPECT_EQ(GetDlgItem(box, IDOK), orvik_test_focus());
        });

        ASSERT_TRUE(orvik_test_system_command(window, IDM_ABOUTBOX));

        // Shows that the callback ran; otherwise the checks inside it would have been skipped
        // without a sound.
        EXPECT_NE(nullptr, about);
        EXPECT_EQ(std::vector<UINT>{IDD_ABOUTBOX}, orvik_test_dialogs_shown());
        EXPECT_EQ(window, orvik_test_active_modal()) << "back in the simulator window";
    });
}

// The about box as shown: the robot icon at the left, the version text beside
// it, the OK button at the right, laid out in dialog units.
TEST_F(Window, AboutBoxShowsTheIconTheTextAndTheButton) {
    run([&](OrvikDlg& dlg, HWND window) {
        bool shown = false;
        orvik_test_on_next_modal([&](HWND box) {
            shown = true;
            RECT ok = control_rect(box, IDOK);
            // Same measure as for the simulator window: this OK button is also 50 x 14 dialog
            // units.
            double unit_x = (ok.right - ok.left) / 50.0, unit_y = (ok.bottom - ok.top) / 14.0;
            EXPECT_NEAR(178 * unit_x, ok.left, 1.5);
            EXPECT_NEAR(7 * unit_y, ok.top, 1.5);
            RECT client;
            GetClientRect(box, &client);
            EXPECT_NEAR(235 * unit_x, client.right, 7);
            EXPECT_NEAR(55 * unit_y, client.bottom, 5);

            screen s = grab(box);
            const uint32_t body = 0x00C000;
            // Both minima start beyond the last pixel, so the first match replaces them. If
            // nothing matches, the count below stops the test before they are used.
            int icon_left = s.width, icon_top = s.height, body_pixels = 0;
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < s.width; ++x) {
                    if (s.at(x, y) == body) {
                        ++body_pixels;
                        icon_left = std::min(icon_left, x);
                        icon_top = std::min(icon_top, y);
                    }
                }
            }
            ASSERT_GT(body_pixels, 50) << "no robot icon";
            // A lower bound and not an equality, because the body begins some pixels inside the
            // icon's own corner, past the rim.
            EXPECT_GE(icon_left, int(11 * unit_x)) << "the icon starts at (11, 17)";
            EXPECT_LT(icon_left, int(40 * unit_x)) << "left of the text";
            EXPECT_GE(icon_top, int(17 * unit_y));

            // Some pixels of the text's box differ from the background.
            uint32_t background = s.at(int(100 * unit_x), int(45 * unit_y));
            int ink = 0;
            // Columns 40 to 159 lie between the icon and the button at 178, so neither can add to
            // the count.
            for (int y = int(10 * unit_y); y < int(18 * unit_y); ++y) {
                for (int x = int(40 * unit_x); x < int(159 * unit_x); ++x) {
                    ink += s.at(x, y) != background;
                }
            }
            EXPECT_GT(ink, 30) << "no version text";
        });

        ASSERT_TRUE(orvik_test_system_command(window, IDM_ABOUTBOX));
        EXPECT_TRUE(shown);
    });
}

TEST_F(Window, KeysInTheAboutBoxTakeTheUsualPath) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        place(dlg, window, 60, 40);
        m_log.clear();
        HWND focus_in_box = NULL;
        orvik_test_on_next_modal([&](HWND box) {
            // Right then left would bring a wrongly driven robot back to 60. The position alone
            // could therefore miss a leak; the empty log is the stronger check.
            orvik_test_key(VK_RIGHT);
            orvik_test_key(VK_LEFT);
            // Read while the box is open, as its controls are gone once it has closed.
            focus_in_box = orvik_test_focus();
            EXPECT_EQ(box, orvik_test_active_modal());
        });

        ASSERT_TRUE(orvik_test_system_command(window, IDM_ABOUTBOX));

        EXPECT_NE(nullptr, focus_in_box);
        EXPECT_NE(GetDlgItem(window, IDOK), focus_in_box);
        EXPECT_EQ(60, dlg.m_robot.m_x) << "the robot stays where it was";
        EXPECT_TRUE(m_log.messages().empty()) << m_log.text();
    });
}

// A message box or the about box closing gives the window its focus back, so
// the arrow keys drive the robot again without a click on a button first.
TEST_F(Window, ArrowKeysStillDriveAfterAMessageBox) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        place(dlg, window, 60, 40);
        HWND end_button = GetDlgItem(window, IDOK);
        // Pressing the load button moved the focus there. It is put on the end button so that the
        // focus returned later can be told from a default choice.
        SetFocus(end_button);
        ASSERT_EQ(end_button, orvik_test_focus());
        orvik_test_message_boxes();
        orvik_test_dialogs_shown();

        HWND modal = NULL;
        // Enter presses the default button, which closes either kind of box. The handle is kept so
        // that the loop can check afterwards that the window is really gone.
        auto answer_with_enter = [&](HWND shown) {
            modal = shown;
            orvik_test_key(VK_RETURN);
        };
        struct step {
            const char* what;
            std::function<void()> open;
        };
        // Each step opens its modal and returns once it is closed, and empties the record it
        // checks.
        const step steps[] = {
            {"message box",
             [&]() {
                 place(dlg, window, 60, 50);
                 EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"test_app", kNotRoad}}),
                           orvik_test_message_boxes());
             }},
            {"about box",
             [&]() {
                 EXPECT_TRUE(orvik_test_system_command(window, IDM_ABOUTBOX));
                 EXPECT_EQ(std::vector<UINT>{IDD_ABOUTBOX}, orvik_test_dialogs_shown());
             }},
        };
        for (const step& s : steps) {
            SCOPED_TRACE(s.what);
            // Read afresh each round: 60 before the message box, 61 before the about box, since
            // each round ends with a successful move.
            int x = dlg.m_robot.m_x;
            modal = NULL;
            // Serves one modal only, so it is registered again for every step and before the step
            // opens anything.
            orvik_test_on_next_modal(answer_with_enter);
            s.open();
            ASSERT_NE(nullptr, modal);
            EXPECT_FALSE(IsWindow(modal)) << "closed";
            EXPECT_EQ(x, dlg.m_robot.m_x) << "the robot has not moved";
            EXPECT_EQ(window, orvik_test_active_modal());
            EXPECT_EQ(end_button, orvik_test_focus()) << "the focus is back on the end button";
            m_log.clear();

            orvik_test_key(VK_RIGHT);

            ++x;
            EXPECT_EQ(x, dlg.m_robot.m_x);
            EXPECT_EQ(40, dlg.m_robot.m_y);
            EXPECT_EQ((std::vector<std::string>{" OrvikDlg::OnKeyDown()", " TryToMove(R)"}),
                      m_log.messages());
            EXPECT_EQ(end_button, orvik_test_focus());
            screen shown = grab(window);
            // In the first round x is 61, so the disc is centred at 66, its outline starts at 56,
            // and column 55, the old outline, must show the road again.
            int cx = 5 + x, cy = 25 + 40;
            EXPECT_EQ(kDiscGreen, shown.at(cx, cy)) << "the disc has moved on screen";
            EXPECT_EQ(kRimBlue, shown.at(cx - 10, cy));
            EXPECT_EQ(kRoadRed, shown.at(cx - 11, cy)) << "the course where the old outline was";
        }
    });
}

// The low four bits of a system command are the platform's; every other bit
// tells commands apart.
TEST_F(Window, AboutCommandIgnoresOnlyTheLowFourBits) {
    struct command_case {
        WPARAM id;
        bool opens;
    };
    // The high bits guard against a handler that narrows the value: masking with 0xFFF0 would drop
    // 0x10000 and open the box for the third case. Adding 0x10 changes the lowest bit that still
    // counts.
    const command_case cases[] = {
        {IDM_ABOUTBOX, true},
        {IDM_ABOUTBOX | 0xF, true},
        {IDM_ABOUTBOX | 0x10000, false},
        {IDM_ABOUTBOX | 0x80000000u, false},
        {IDM_ABOUTBOX + 0x10, false},
    };
    run([&](OrvikDlg& dlg, HWND window) {
        orvik_test_dialogs_shown();
        for (const command_case& c : cases) {
            // Sent directly, so that the handler gets the full value, low bits included.
            SendMessage(window, WM_SYSCOMMAND, c.id, 0);
            // Reading empties the record, so each round is judged on its own and an unopened box
            // gives an empty list.
            EXPECT_EQ(c.opens ? std::vector<UINT>{IDD_ABOUTBOX} : std::vector<UINT>{},
                      orvik_test_dialogs_shown())
                << std::hex << c.id;
            EXPECT_EQ(window, orvik_test_active_modal()) << std::hex << c.id;
        }
    });
}

TEST_F(Window, OtherSystemCommandsGoToTheDefaultHandling) {
    INT_PTR result = run([&](OrvikDlg& dlg, HWND window) { orvik_test_system_command(window, SC_CLOSE); });
    // By default SC_CLOSE becomes WM_CLOSE, which a dialog treats as Cancel.
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(std::vector<UINT>{IDD_ORVIK_DIALOG}, orvik_test_dialogs_shown()) << "no about box";
}

// The program's start: the simulator window runs as the main window, and
// start-up reports that the program ends once it closes.
TEST_F(Window, StartUpRunsTheWindowAndEndsWithIt) {
    HWND shown = NULL;
    // InitInstance creates its own dialog and blocks until it closes, so run() cannot be used and
    // the script must be in place beforehand.
    orvik_test_on_next_modal([&](HWND window) {
        shown = window;
        ASSERT_NE(nullptr, theApp.m_pMainWnd);
        EXPECT_EQ(window, theApp.m_pMainWnd->m_hWnd);
        EXPECT_EQ(window, theApp.m_dialog_hwnd);
        EXPECT_EQ("Orvik", window_text(window));
        // Lets the modal loop end; InitInstance returns only after that.
        click_control(window, IDOK);
    });

    // FALSE tells MFC not to enter the application's message loop, so the program ends with its
    // dialog.
    EXPECT_FALSE(theApp.InitInstance());
#ifdef _WIN32
    // The end of the main window asked the thread to quit, as the program
    // then ends; the windows of the tests after this one must not take it.
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit posted";
    while (PeekMessageW(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
#endif

    EXPECT_NE(nullptr, shown);
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(std::vector<UINT>{IDD_ORVIK_DIALOG}, orvik_test_dialogs_shown());
    EXPECT_EQ(nullptr, theApp.m_dialog_hwnd);
}

TEST_F(Window, EndButtonClosesTheWindow) {
    INT_PTR result = run([&](OrvikDlg& dlg, HWND window) { click_control(window, IDOK); });
    // A window closed by the test helper gives IDCANCEL, so IDOK can be credited to the button.
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(nullptr, theApp.m_dialog_hwnd);
}

// One window object run twice holds one pen and one brush, not two of each.
TEST_F(Window, RunTwiceKeepsOnePenAndOneBrush) {
    ORVIK_LINUX_ONLY("drawing objects are counted by our layer alone");
#ifndef _WIN32
    // Not through run(), which builds a new OrvikDlg on every call; this test needs the same
    // object twice.
    OrvikDlg dlg;
    for (int run = 1; run <= 2; ++run) {
        orvik_test_run_modal(dlg, [&](HWND window) { click_control(window, IDOK); });
        // m_objects was counted in SetUp, before the dialog existed. The pen and the brush live as
        // long as `dlg`, so both still count after the window has closed; `dlg` goes at the end of
        // the test, before TearDown expects the starting count again.
        EXPECT_EQ(m_objects + 2, orvik_gdi_live_object_count()) << "after run " << run;
    }
#endif
}

TEST_F(Window, ShowsTheRobotIcon) {
    run([&](OrvikDlg& dlg, HWND window) {
        ASSERT_NE(nullptr, dlg.m_hIcon);
        EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.m_hIcon), SendMessage(window, WM_QUERYDRAGICON, 0, 0));
        ORVIK_LINUX_ONLY("an icon's own pixels are read from our layer's icons");
#ifndef _WIN32
        int w = 0, h = 0;
        const uint32_t* argb = orvik_icon_pixels(dlg.m_hIcon, &w, &h);
        ASSERT_NE(nullptr, argb);
        ASSERT_EQ(32, w);
        ASSERT_EQ(32, h);
        // Pixels are stored row by row from the top, with alpha in the highest byte.
        auto at = [&](int x, int y) { return argb[y * w + x]; };
        EXPECT_EQ(0xFF00C000u, at(15, 13)) << "green body";
        EXPECT_EQ(0xFF0000FFu, at(5, 13)) << "blue rim";
        // For transparent points only alpha is compared; the colour beneath has no effect.
        EXPECT_EQ(0u, at(4, 13) >> 24) << "nothing sticks out of the rim";
        EXPECT_EQ(0xFFFF0000u, at(1, 24)) << "red road";
        EXPECT_EQ(0u, at(0, 0) >> 24) << "transparent corner";
#endif
    });
}

TEST_F(Window, MinimisedWindowShowsTheIconInTheMiddle) {
    ORVIK_LINUX_ONLY("on the system a minimised window is a bare caption, with no client area to draw in");
    run([&](OrvikDlg& dlg, HWND window) {
        // With a course loaded, the absence of white further down means something: a normal paint
        // would have filled most of the course with it.
        load(window, straight_course());
        ShowWindow(window, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(window));
        InvalidateRect(window, NULL, TRUE);
        screen s = grab(window);
        // The + 1 rounds an odd remainder up: a width of 161 with a 32 pixel icon gives 65, not
        // 64. The expected position has to round just as the painting does.
        int x = (s.width - GetSystemMetrics(SM_CXICON) + 1) / 2;
        int y = (s.height - GetSystemMetrics(SM_CYICON) + 1) / 2;
        // The offsets (15, 13) and (5, 13) are the body and rim points that ShowsTheRobotIcon
        // reads from the icon itself.
        EXPECT_EQ(kDiscGreen & 0x00C000, s.at(x + 15, y + 13)) << "the icon's body";
        EXPECT_EQ(kRimBlue, s.at(x + 5, y + 13)) << "the icon's rim";
        EXPECT_EQ(0, count_colour(s, kWhite)) << "no course while minimised";
        ShowWindow(window, SW_RESTORE);
    });
}

// The filter's own rules, given messages directly while the window exists and after.
TEST_F(Window, MessageFilterTakesKeyDownsOfTheWindowAndItsControlsOnly) {
    HWND stale = NULL;
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, straight_course());
        place(dlg, window, 60, 40);
        HWND button = GetDlgItem(window, IDC_LOAD_COURSE);
        m_log.clear();

        // The lParam of 1 is a repeat count of one.
        MSG to_window = {window, WM_KEYDOWN, VK_RIGHT, 1, 0, {0, 0}};
        // TRUE means the message was consumed, so the dialog's own navigation does not see it
        // either.
        EXPECT_TRUE(theApp.ProcessMessageFilter(MSGF_DIALOGBOX, &to_window));
        EXPECT_TRUE(m_log.messages().empty()) << "a key-down aimed at the window itself is not sent on";
        EXPECT_EQ(60, dlg.m_robot.m_x);

        MSG to_button = {button, WM_KEYDOWN, VK_RIGHT, 1, 0, {0, 0}};
        EXPECT_TRUE(theApp.ProcessMessageFilter(MSGF_DIALOGBOX, &to_button));
        EXPECT_EQ(61, dlg.m_robot.m_x);
        // The handler's line and the move's line, as for a key sent through the real input path.
        EXPECT_EQ(2u, m_log.messages().size());

        // Anything else takes the platform's own path.
        MSG key_up = {button, WM_KEYUP, VK_RIGHT, 1, 0, {0, 0}};
        // The platform's version is run on a copy, so that whatever it does to the message cannot
        // affect the second call. Equal results show that the program's filter passed the decision
        // on.
        MSG copy = key_up;
        EXPECT_EQ(theApp.CWinApp::ProcessMessageFilter(MSGF_DIALOGBOX, &copy),
                  theApp.ProcessMessageFilter(MSGF_DIALOGBOX, &key_up));
        MSG character = {button, WM_CHAR, 'a', 1, 0, {0, 0}};
        copy = character;
        EXPECT_EQ(theApp.CWinApp::ProcessMessageFilter(MSGF_DIALOGBOX, &copy),
                  theApp.ProcessMessageFilter(MSGF_DIALOGBOX, &character));
        EXPECT_EQ(61, dlg.m_robot.m_x);
        EXPECT_EQ(2u, m_log.messages().size());
        // Keeps the button's handle beyond its window, for the check after the dialog has been
        // destroyed.
        stale = button;
    });
    m_log.clear();
    EXPECT_EQ(nullptr, theApp.m_dialog_hwnd);
    // With m_dialog_hwnd cleared the filter must leave even a right-arrow key-down to the
    // platform. The dialog object no longer exists, so forwarding the key would reach a dead
    // window.
    MSG after = {stale, WM_KEYDOWN, VK_RIGHT, 1, 0, {0, 0}};
    MSG copy = after;
    EXPECT_EQ(theApp.CWinApp::ProcessMessageFilter(MSGF_DIALOGBOX, &copy),
              theApp.ProcessMessageFilter(MSGF_DIALOGBOX, &after));
    EXPECT_TRUE(m_log.messages().empty());
}

}  // namespace
