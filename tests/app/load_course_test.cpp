// The load button from end to end: the configuration beside the program, the
// course it names, the window fitted to it, and driving on it; and every way
// a load can fail.
#include <stdint.h>
#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

#include <cstdio>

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
#include "linux_only.h"
#include "window_fixture.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

// Presses the load button of a running window and checks what follows: message boxes, window size,
// pixels, the robot's fields and the log. A test writes its pictures and configuration first, then
// hands `run` a function that works on the open window; some rewrite the configuration between
// presses. Two tables drive the failing loads and the look-ahead values. Throughout, course point
// (x, y) appears at client point (5 + x, 25 + y), and the window measures the course plus 50 by
// 70, or wider where the buttons need it.
typedef std::vector<std::pair<std::string, std::string>> boxes;

// A text shorter than the prefix compares unequal, so short log lines need no length check first.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

RECT window_rect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

// A white course with a red road along row `row`.
std::string line_course(int width, int height, int row) {
    std::vector<road_pixel> road;
    for (int x = 0; x < width; ++x) {
        road.push_back({x, row});
    }
    return course_bmp(width, height, road);
}

// A run-length file that claims width x height pixels and holds only its end mark.
std::string run_length_claim(int32_t width, int32_t height) {
    std::string s;
    auto put = [&s](uint32_t v, int n) {
        // Writes the low `n` bytes of `v`, lowest first, as the bitmap format wants: put(40, 4)
        // gives 28 00 00 00 in hex.
        for (int i = 0; i < n; ++i) {
            s += (char)((v >> (8 * i)) & 0xFF);
        }
    };
    s = "BM";
    // The file's real size: 14 bytes of file header, 40 of picture header, one palette entry of 4
    // and 2 bytes of data, 60 in all. Only the width and height are untrue.
    put(14 + 40 + 4 + 2, 4);
    put(0, 4);
    // Offset of the pixel data, 58: right behind the single palette entry.
    put(14 + 40 + 4, 4);
    put(40, 4);
    put((uint32_t)width, 4);
    put((uint32_t)height, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4);  // run-length, 8 bits
    put(2, 4);
    put(0, 4);
    put(0, 4);
    put(1, 4);  // one colour
    put(0, 4);
    put(0xFFFFFF, 4);
    // Appended as single characters, because a string literal starting with a zero byte would add
    // nothing.
    s += '\0';
    s += '\1';  // end of picture
    return s;
}

// Adds the two steps the tests share. The folder m_dir, the configuration m_conf, the log m_log
// and `run` come from the base fixture.
class LoadCourse : public simulator_window_test {
protected:
    // Returns the full path, ready to be put into the configuration's map line.
    std::string put_course(const std::string& name, const std::string& bytes) {
        std::string path = m_dir.file(name);
        write_file(path, bytes);
        return path;
    }

    void press_load(HWND window) { click_control(window, IDC_LOAD_COURSE); }
};

// The course of the drive: a straight road that bends up to the right, runs
// straight up and forks into two branches.
std::vector<road_pixel> drive_road() {
    std::vector<road_pixel> road;
    for (int x = 10; x <= 30; ++x) {
        road.push_back({x, 40});  // straight
    }
    // Runs from (31, 39) to (40, 30), each pixel touching the one before only at a corner.
    for (int i = 1; i <= 10; ++i) {
        road.push_back({30 + i, 40 - i});  // the bend
    }
    // Starts at row 29 because the bend has already set (40, 30).
    for (int y = 29; y >= 20; --y) {
        road.push_back({40, y});  // up to the fork at (40, 20)
    }
    // The branches start at (39, 19) and (41, 19) and end at (32, 12) and (48, 12). Nothing lies
    // straight above the fork, so going up there forces a choice.
    for (int i = 1; i <= 8; ++i) {
        road.push_back({40 - i, 20 - i});
        road.push_back({40 + i, 20 - i});
    }
    return road;
}

TEST_F(LoadCourse, DrivesAlongABendAndThroughAFork) {
    const int w = 160, h = 80;
    std::string course = put_course("drive.bmp", course_bmp(w, h, drive_road()));
    // The comment line and the blank after each comma are part of the test: the reader has to
    // accept both.
    m_conf.write("# test course\nmap, " + course + "\ninside_size, 1\n");

    run([&](OrvikDlg& dlg, HWND window) {
        RECT before = window_rect(window);
        press_load(window);
        EXPECT_TRUE(orvik_test_message_boxes().empty());

        RECT after = window_rect(window);
        // 160 x 80 pixels of course give a window of 210 x 150, while its upper left corner stays
        // where it was.
        EXPECT_EQ(w + 50, after.right - after.left);
        EXPECT_EQ(h + 70, after.bottom - after.top);
        EXPECT_EQ(before.left, after.left);
        EXPECT_EQ(before.top, after.top);

        screen loaded = grab(window);
        // The first road pixel and the one right below it: a picture shifted by a row or drawn
        // upside down fails here.
        EXPECT_EQ(kRoadRed, loaded.at(5 + 10, 25 + 40));
        EXPECT_EQ(kWhite, loaded.at(5 + 10, 25 + 41));
        EXPECT_EQ(0, std::count(loaded.pixels.begin(), loaded.pixels.end(), kDiscGreen)) << "no robot yet";

        // The start of the straight.
        orvik_test_click(window, 5 + 12, 25 + 40);
        // ASSERT, because every key count below is reckoned from (12, 40).
        ASSERT_EQ(12, dlg.m_robot.m_x);
        ASSERT_EQ(40, dlg.m_robot.m_y);

        // Every press is noted, also those that do not move the robot, since the log is compared
        // with this list key by key.
        std::string keys;
        auto press = [&](UINT vk, char letter, int times) {
            for (int i = 0; i < times; ++i) {
                orvik_test_key(vk);
                keys += letter;
            }
        };
        // From column 12, 18 steps reach column 30, where the bend starts.
        press(VK_RIGHT, 'R', 18);  // to the end of the straight
        EXPECT_EQ(30, dlg.m_robot.m_x);
        press(VK_RIGHT, 'R', 10);  // round the bend, one column and one row a step
        EXPECT_EQ(40, dlg.m_robot.m_x);
        EXPECT_EQ(30, dlg.m_robot.m_y);
        press(VK_RIGHT, 'R', 1);  // nothing to the right any more
        EXPECT_EQ(40, dlg.m_robot.m_x);
        press(VK_UP, 'U', 10);  // up to the fork
        EXPECT_EQ(40, dlg.m_robot.m_x);
        EXPECT_EQ(20, dlg.m_robot.m_y);
        // From (40, 20) the pixel above is white, while (39, 19) and (41, 19) are both road. The
        // step changes only the column.
        press(VK_UP, 'U', 1);  // both branches open: a step sideways, to the right as last moved
        EXPECT_EQ(41, dlg.m_robot.m_x);
        EXPECT_EQ(20, dlg.m_robot.m_y);
        // Eight rows but only seven columns, from (41, 20) to (48, 12): the step sideways already
        // took one column.
        press(VK_UP, 'U', 8);  // up the right branch to its end
        EXPECT_EQ(48, dlg.m_robot.m_x);
        EXPECT_EQ(12, dlg.m_robot.m_y);
        press(VK_UP, 'U', 1);
        EXPECT_EQ(48, dlg.m_robot.m_x);
        EXPECT_EQ(12, dlg.m_robot.m_y);

        screen s = grab(window);
        int cx = 5 + 48, cy = 25 + 12;
        EXPECT_EQ(kDiscGreen, s.at(cx, cy)) << "the disc where the robot is";
        EXPECT_EQ(kRimBlue, s.at(cx - 10, cy));
        // The points sampled from here on lie clear of the disc, whose rim is 10 pixels from (48,
        // 12). The nearest, (36, 16), is 12 columns and 4 rows away, so a green or blue pixel
        // there would be a leftover of an earlier position.
        EXPECT_EQ(kRoadRed, s.at(5 + 12, 25 + 40)) << "the clean course where it started";
        EXPECT_EQ(kWhite, s.at(5 + 12, 25 + 38));
        EXPECT_EQ(kRoadRed, s.at(5 + 40, 25 + 25)) << "and where it passed";
        EXPECT_EQ(kWhite, s.at(5 + 41, 25 + 25));
        EXPECT_EQ(kRoadRed, s.at(5 + 36, 25 + 16)) << "the other branch";

        // A click beside the road: refused, the robot stays.
        orvik_test_click(window, 5 + 12, 25 + 35);
        // The click was five rows above the road. The list holds every box since the start, so
        // this also shows that the drive itself raised none.
        EXPECT_EQ(boxes({{"test_app", "この位置は道路ではありません"}}), orvik_test_message_boxes());
        EXPECT_EQ(48, dlg.m_robot.m_x);

        // The log: its header, two lines per key, the robot's report of the miss.
        std::vector<std::string> lines = m_log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(log_line_is_header(lines[0])) << lines[0];
        std::vector<std::string> messages = m_log.messages();
        // 49 keys were pressed, 18 + 10 + 1 + 10 + 1 + 8 + 1, so 99 messages are expected. The
        // refused click came after the last key and is therefore the last of them.
        ASSERT_EQ(2 * keys.size() + 1, messages.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(" OrvikDlg::OnKeyDown()", messages[2 * i]);
            EXPECT_EQ(std::string(" TryToMove(") + keys[i] + ")", messages[2 * i + 1]);
        }
        // Compared only up to the opening parenthesis, so that what the report says behind it is
        // left open.
        EXPECT_TRUE(
            starts_with(messages.back(), "*assert(get_pixel_color(x,y) == m_road_color)@corvane.cpp("))
            << messages.back();
    });
}

TEST_F(LoadCourse, TakesTheLargestCourseAndFitsTheWindowToIt) {
    // 1024 is the greatest size accepted on either axis; the failure table below tries 1025. The
    // road lies on the last row so that the click can reach the farthest corner, (1023, 1023).
    std::string course = put_course("large.bmp", line_course(1024, 1024, 1023));
    // The key in capitals and without a blank must work just like "map, ".
    m_conf.write("MAP," + course + "\n");
    run([&](OrvikDlg& dlg, HWND window) {
        press_load(window);
        EXPECT_TRUE(orvik_test_message_boxes().empty());
        RECT r = window_rect(window);
        EXPECT_EQ(1074, r.right - r.left);
        EXPECT_EQ(1094, r.bottom - r.top);
        EXPECT_EQ(1024, dlg.m_map_dc.m_width);
        EXPECT_EQ(1024, dlg.m_view_dc.m_height);
        orvik_test_click(window, 5 + 1023, 25 + 1023);
        EXPECT_EQ(1023, dlg.m_robot.m_x);
        EXPECT_EQ(1023, dlg.m_robot.m_y);
        EXPECT_EQ(kDiscGreen, grab(window).at(5 + 1023, 25 + 1023));
    });
}

// ---- Loads that fail change nothing ------------------------------------

struct failure_case {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    // The configuration (null: none); "<path>" stands for the course's path.
    const char* conf;
    // The course file written (null: none).
    std::function<std::string()> course;
    // The message box expected ("" for none), with "<path>" as above.
    const char* message;
    // The start of a log line expected ("" when none is checked).
    const char* report;
};

// Replaces the first placeholder only; a text without one comes back unchanged, so callers need
// not check for it.
std::string substitute(std::string text, const std::string& path) {
    const std::string placeholder = "<path>";
    size_t at = text.find(placeholder);
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), path);
    }
    return text;
}

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.name;
}

class LoadCourseFailure : public LoadCourse, public ::testing::WithParamInterface<failure_case> {};

TEST_P(LoadCourseFailure, ShowsWhyAndChangesNothing) {
    const failure_case& c = GetParam();
    std::string path = m_dir.file("course.bmp");
    // A null in the table makes an empty function, which tests false: the picture is then named
    // but does not exist.
    if (c.course) {
        write_file(path, c.course());
    }
    // Without this write there is no configuration at all, which is a different case from one that
    // lacks the map key.
    if (c.conf) {
        m_conf.write(substitute(c.conf, path));
    }
    run([&](OrvikDlg& dlg, HWND window) {
        RECT before = window_rect(window);
        // Pressing the button gives it the focus, and the mark of the default
        // button with it: that is the press, not the load.
        SetFocus(GetDlgItem(window, IDC_LOAD_COURSE));
        screen shown = grab(window);
        // Messages from opening the window must not count as reports of this load.
        m_log.clear();

        press_load(window);

        boxes expected;
        // The whole list is compared below, so an additional box fails the test as well.
        if (*c.message) {
            expected.push_back({"test_app", substitute(c.message, path)});
        }
        EXPECT_EQ(expected, orvik_test_message_boxes());
        // One matching message is enough; others beside it are allowed.
        if (*c.report) {
            bool reported = false;
            for (const std::string& m : m_log.messages()) {
                reported = reported || starts_with(m, substitute(c.report, path));
            }
            EXPECT_TRUE(reported) << "no report starting " << c.report << " in:\n" << m_log.text();
        }

        RECT after = window_rect(window);
        EXPECT_TRUE(EqualRect(&before, &after));
        // This is the window's first load, so "nothing changed" means that neither picture exists
        // and the robot still has no course.
        EXPECT_EQ(nullptr, dlg.m_map_dc.m_hdc);
        EXPECT_EQ(nullptr, dlg.m_view_dc.m_hdc);
        EXPECT_EQ(0, dlg.m_robot.m_bmp.get_width());
        EXPECT_EQ(shown.pixels, grab(window).pixels);
    });
}

// The first and the fourth case show the same box; only the report checked for the first tells a
// missing file from a missing key. The size cases stand one pixel past the limit on each axis. The
// run-length file claims 16384 x 16384 pixels, 268,435,456 in all, yet is 60 bytes long, so its
// refusal with the claimed size in the text must come from reading the header.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCourseFailure,
    ::testing::Values(
        // Also what starting the program from inside its zip gives: said, not silent.
        failure_case{"NoConfiguration", nullptr, nullptr,
                     "Bitmapファイルを((map が設定されていません))を読めません)",
                     "+qo_config::read_default_config_file() : Does not exist default config file for "},
        failure_case{"MissingPicture", "map,<path>\n", nullptr, "Bitmapファイルを(<path>)を読めません)", ""},
        failure_case{"NotABitmap", "map,<path>\n", [] { return std::string("GIF89a, not a bitmap"); },
                     "Bitmapファイルを(<path>)を読めません)",
                     "*qo_bitmap::read(<path>): Invalid header type"},
        failure_case{"NoMapKey", "inside_size,3\n", [] { return line_course(20, 20, 5); },
                     "Bitmapファイルを((map が設定されていません))を読めません)", ""},
        failure_case{"TooWide", "map,<path>\n", [] { return line_course(1025, 10, 5); },
                     "Bitmapが大きすぎます(1025,10), Max(1024,1024)", ""},
        failure_case{"TooTall", "map,<path>\n", [] { return line_course(10, 1025, 5); },
                     "Bitmapが大きすぎます(10,1025), Max(1024,1024)", ""},
        // Told by the headers alone: neither is decoded.
        failure_case{"RunLengthClaimingAGigabyte", "map,<path>\n",
                     [] { return run_length_claim(16384, 16384); },
                     "Bitmapが大きすぎます(16384,16384), Max(1024,1024)", ""},
        failure_case{"LargerThanAnyPicture", "map,<path>\n", [] { return run_length_claim(20000, 3); },
                     "Bitmapが大きすぎます(20000,3), Max(1024,1024)", ""}),
    [](const ::testing::TestParamInfo<failure_case>& info) { return info.param.name; });

TEST_F(LoadCourse, NoConfigurationReportsTheProgramsOwnPath) {
    run([&](OrvikDlg& dlg, HWND window) {
        // The configuration is deliberately not written here, and the log is emptied so that the
        // one message counted below belongs to the press.
        m_log.clear();
        press_load(window);
        std::vector<std::string> messages = m_log.messages();
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ("+qo_config::read_default_config_file() : Does not exist default config file for " +
                      test_program_path(),
                  messages[0]);
    });
}

// A relative map from the current folder first, as a program started in its
// own folder finds it; else beside the configuration, for one started
// elsewhere (a shortcut with no start folder, a shell in another folder).
TEST_F(LoadCourse, FindsARelativeMapFromTheCurrentFolderThenBesideTheConfiguration) {
    // Keeps the separator, so a name can be appended directly: "/a/b.conf" gives "/a/". With no
    // separator npos + 1 wraps to 0 and the folder is empty.
    std::string conf_folder = m_conf.path().substr(0, m_conf.path().find_last_of("\\/") + 1);
    // Unique beside the test program: the configuration's lock is held.
    const std::string beside_name = "load-course-beside.bmp";
    struct map_case {
        const char* what;
        bool in_current_folder;
        bool beside;
        // The two files differ in width, 200 beside the configuration and 260 in the current
        // folder, so the loaded width tells which one was taken.
        int width;  // 0: not found
    };
    const map_case cases[] = {
        {"beside the configuration only", false, true, 200},
        {"in the current folder first", true, true, 260},
        {"in the current folder only", true, false, 260},
        {"nowhere", false, false, 0},
    };
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    // The current folder belongs to the whole process. An ASSERT placed directly in the loop below
    // would leave the test before the folder is set back, so the checks there are EXPECTs.
    ASSERT_EQ(0, chdir(m_dir.path().c_str()));
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind. The results are ignored, since either file may
        // not exist.
        std::remove((conf_folder + beside_name).c_str());
        std::remove(m_dir.file(beside_name).c_str());
        if (c.beside) {
            write_file(conf_folder + beside_name, line_course(200, 40, 20));
        }
        if (c.in_current_folder) {
            write_file(m_dir.file(beside_name), line_course(260, 40, 20));
        }
        // Ends in "\r\n": the carriage return must not become part of the file name.
        m_conf.write("map, " + beside_name + "\r\n");
        run([&](OrvikDlg& dlg, HWND window) {
            press_load(window);
            boxes shown = orvik_test_message_boxes();
            EXPECT_EQ(c.width, dlg.m_robot.m_bmp.get_width());
            if (c.width == 0) {
                // The box names the map as the configuration spells it, not one of the full paths
                // tried.
                EXPECT_EQ((boxes{{"test_app", "Bitmapファイルを(" + beside_name + ")を読めません)"}}), shown);
            } else {
                EXPECT_TRUE(shown.empty());
                EXPECT_EQ(c.width + 50, window_rect(window).right - window_rect(window).left);
            }
        });
    }
    // This file lies outside the test's temporary folder, so it has to be removed by hand.
    std::remove((conf_folder + beside_name).c_str());
    EXPECT_EQ(0, chdir(previous));
}

TEST_F(LoadCourse, FailedLoadAfterAGoodOneKeepsTheOldCourse) {
    std::string course = put_course("good.bmp", line_course(100, 60, 30));
    m_conf.write("map," + course + "\n");
    run([&](OrvikDlg& dlg, HWND window) {
        press_load(window);
        orvik_test_click(window, 5 + 50, 25 + 30);
        ASSERT_EQ(50, dlg.m_robot.m_x);
        RECT before = window_rect(window);
        screen shown = grab(window);
        // Kept to show below that the failed load left the very same picture in place, not an
        // equal one made anew.
        HDC map = dlg.m_map_dc.m_hdc;

        // This file is never written, so the second press has nothing to read.
        m_conf.write("map," + m_dir.file("gone.bmp") + "\n");
        press_load(window);

        EXPECT_EQ(1u, orvik_test_message_boxes().size());
        RECT after = window_rect(window);
        EXPECT_TRUE(EqualRect(&before, &after));
        EXPECT_EQ(map, dlg.m_map_dc.m_hdc);
        EXPECT_EQ(100, dlg.m_robot.m_bmp.get_width()) << "the robot keeps the old course";
        EXPECT_EQ(50, dlg.m_robot.m_x);

        EXPECT_EQ(shown.pixels, grab(window).pixels) << "the old course and the robot stay on screen";
    });
}

TEST_F(LoadCourse, SmallerSecondCourseKeepsTheRobotsPlace) {
    std::string first = put_course("first.bmp", line_course(120, 80, 40));
    // The second course is wider but only 30 rows high: the robot's column 100 still fits, its row
    // 40 does not.
    std::string second = put_course("second.bmp", line_course(160, 30, 10));
    m_conf.write("map," + first + "\n");
    run([&](OrvikDlg& dlg, HWND window) {
        press_load(window);
        orvik_test_click(window, 5 + 100, 25 + 40);
        ASSERT_EQ(100, dlg.m_robot.m_x);

        m_conf.write("map," + second + "\n");
        press_load(window);

        EXPECT_TRUE(orvik_test_message_boxes().empty());
        RECT r = window_rect(window);
        EXPECT_EQ(210, r.right - r.left);
        EXPECT_EQ(100, r.bottom - r.top);
        EXPECT_EQ(100, dlg.m_robot.m_x) << "outside the new course now";
        EXPECT_EQ(40, dlg.m_robot.m_y);
        EXPECT_EQ(160, dlg.m_robot.m_bmp.get_width());
        screen s = grab(window);
        // The position survives the load, yet the robot is not shown there, because row 40 no
        // longer exists.
        EXPECT_EQ(0, std::count(s.pixels.begin(), s.pixels.end(), kDiscGreen))
            << "not drawn until placed again";
        EXPECT_EQ(kRoadRed, s.at(5 + 20, 25 + 10));

        // Placing the robot on the new road brings the disc back.
        orvik_test_click(window, 5 + 20, 25 + 10);
        EXPECT_EQ(20, dlg.m_robot.m_x);
        EXPECT_EQ(kDiscGreen, grab(window).at(5 + 20, 25 + 10));
    });
}

TEST_F(LoadCourse, NarrowCourseWidensTheWindowJustEnoughToShowBothButtons) {
    run([&](OrvikDlg&, HWND window) {
        RECT start = window_rect(window);
        // The order jumps between wide and narrow, so the window has to shrink and grow again and
        // its new size cannot depend on the one before. 146 to 148 check widths one pixel apart.
        for (int w : {400, 1, 40, 146, 147, 148, 200, 3}) {
            const int h = 20;
            m_conf.write("map," + put_course("narrow" + std::to_string(w) + ".bmp", line_course(w, h, 10)) +
                         "\n");
            press_load(window);
            ASSERT_TRUE(orvik_test_message_boxes().empty());
            RECT r = window_rect(window);
            RECT client;
            GetClientRect(window, &client);
            RECT end = control_rect(window, IDOK);
            RECT load = control_rect(window, IDC_LOAD_COURSE);
            // What the window adds around its client area in width; it turns the button's right
            // edge into the window width that just shows it.
            int frame = (r.right - r.left) - client.right;
            EXPECT_LE(end.right, client.right) << "course width " << w;
            EXPECT_LE(load.right, client.right) << "course width " << w << ": the load button shows whole";
            // The larger of the two wins. For a course 1 pixel wide the usual rule gives 51, too
            // little for the buttons, so the load button's right edge plus the frame decides.
            EXPECT_EQ(std::max(w + 50, static_cast<int>(load.right) + frame), r.right - r.left)
                << "course width " << w
                << ": w + 50 unless the buttons need more, and no more than they need";
            if (w <= 40) {
                EXPECT_GT(r.right - r.left, w + 50)
                    << "course width " << w << " is narrower than the buttons";
            }
            // The buttons affect the width alone: the height stays 20 + 70 = 90 for every course.
            EXPECT_EQ(h + 70, r.bottom - r.top) << "course width " << w;
            EXPECT_EQ(start.left, r.left) << "course width " << w;
            EXPECT_EQ(start.top, r.top) << "course width " << w;
        }
    });
}

TEST_F(LoadCourse, ReadsTheConfigurationAnewOnEveryPress) {
    std::string first = put_course("first.bmp", line_course(120, 80, 40));
    std::string second = put_course("second.bmp", line_course(200, 90, 40));
    run([&](OrvikDlg& dlg, HWND window) {
        // Written while the window is already open, so a configuration read only at the start
        // would miss it.
        m_conf.write("map," + first + "\n");
        press_load(window);
        EXPECT_EQ(120, dlg.m_robot.m_bmp.get_width());
        // Changes the look-ahead along with the map, to show that all entries are read again and
        // not just the path.
        m_conf.write("map," + second + "\ninside_size,4\n");
        press_load(window);
        EXPECT_EQ(200, dlg.m_robot.m_bmp.get_width());
        EXPECT_EQ(4, dlg.m_robot.m_inside_size);
        RECT r = window_rect(window);
        EXPECT_EQ(250, r.right - r.left);
        EXPECT_EQ(160, r.bottom - r.top);
    });
}

// A zero byte in the configuration is passed over, as orvik-run passes it
// over: the entries behind it count, and the file does not end there.
TEST_F(LoadCourse, ZeroBytesInTheConfigurationArePassedOver) {
    std::string course = put_course("course.bmp", line_course(40, 20, 10));
    // The lengths are given because a plain literal would end at its first zero byte: 5 for the
    // zero and "map,", 17 for the rest. "\0003" is a zero byte followed by the digit 3, as an
    // octal escape takes at most three digits.
    m_conf.write(std::string("\0map,", 5) + course + std::string("\n\0inside_size,\0003\n", 17));
    run([&](OrvikDlg& dlg, HWND window) {
        press_load(window);
        EXPECT_TRUE(orvik_test_message_boxes().empty());
        EXPECT_EQ(40, dlg.m_robot.m_bmp.get_width());
        EXPECT_EQ(3, dlg.m_robot.m_inside_size);
    });
}

// ---- The look-ahead distance -------------------------------------------

struct inside_size_case {
    const char* name;
    const char* line;  // null: no "inside_size" line
    int distance;
    // Null demands that the press logs nothing at all, unlike the empty report of failure_case,
    // which leaves the log unchecked.
    const char* report;  // the robot's report, or null
};

void PrintTo(const inside_size_case& c, std::ostream* os) {
    *os << c.name;
}

class LoadCourseInsideSize : public LoadCourse, public ::testing::WithParamInterface<inside_size_case> {};

TEST_P(LoadCourseInsideSize, BecomesTheRobotsLookAhead) {
    const inside_size_case& c = GetParam();
    std::string course = put_course("course.bmp", line_course(40, 20, 10));
    std::string conf = "map," + course + "\n";
    // The value is written just as the table has it, even when it is no number; null leaves the
    // whole line out.
    if (c.line) {
        conf += std::string("inside_size,") + c.line + "\n";
    }
    m_conf.write(conf);
    run([&](OrvikDlg& dlg, HWND window) {
        // Only what the load itself reports may count below.
        m_log.clear();
        press_load(window);
        EXPECT_TRUE(orvik_test_message_boxes().empty());
        EXPECT_EQ(c.distance, dlg.m_robot.m_inside_size);
        std::vector<std::string> messages = m_log.messages();
        if (c.report) {
            ASSERT_EQ(1u, messages.size());
            EXPECT_TRUE(starts_with(messages[0], c.report)) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << m_log.text();
        }
    });
}

// Values below 1, missing or unreadable give 1, and values above 99 give 99. 4294967298 is 2^32 +
// 2, so a reader that wrapped at 32 bits would end up with a plausible 2 instead of 99. The
// twenty-digit values do not fit into 64 bits either, and each must still land on the limit of its
// own sign.
INSTANTIATE_TEST_SUITE_P(
    Values, LoadCourseInsideSize,
    ::testing::Values(inside_size_case{"Zero", "0", 1, nullptr}, inside_size_case{"One", "1", 1, nullptr},
                      inside_size_case{"Negative", "-4", 1, nullptr},
                      inside_size_case{"NotANumber", "abc", 1, nullptr},
                      inside_size_case{"Absent", nullptr, 1, nullptr},
                      inside_size_case{"Two", "2", 2, nullptr},
                      inside_size_case{"Largest", "99", 99, nullptr},
                      // Held at 99 before the robot sees it, for any number of digits.
                      inside_size_case{"TooLarge", "150", 99, nullptr},
                      inside_size_case{"PastThirtyTwoBits", "4294967298", 99, nullptr},
                      inside_size_case{"TwentyDigits", "99999999999999999999", 99, nullptr},
                      inside_size_case{"TwentyDigitsNegative", "-99999999999999999999", 1, nullptr}),
    [](const ::testing::TestParamInfo<inside_size_case>& info) { return info.param.name; });

}  // namespace
