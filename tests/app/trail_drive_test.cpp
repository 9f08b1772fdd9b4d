// The trail on the view and the drive saved from the window, replayed by
// orvik-run to the same end.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvik_ui_test.h>

#include "OrvikDlg.h"
#include "app_harness.h"
#include "named_folder.h"
#include "temp_dir.h"
#include "window_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace {

// A saved drive's line ends: the platform's own.
#ifdef _WIN32
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif

// Drives the simulator window over a bent road with arrow keys and checks the trail on screen, the
// drive text and the file saved from the system menu, which orvik-run then replays. A script loads
// a course, places the robot and presses keys, in that order, because loading ends the drive and
// placing starts a new one. Pixels are given in course coordinates and shifted by the dialog's
// offsets. The lists of message boxes and save dialogs are emptied by reading them, so a read just
// before a step limits the next one to that step.
const uint32_t kTrailYellow = 0xFFFF00;

// Only L, U and R are matched; D and any other letter give the down key.
UINT vk_of(char letter) {
    switch (letter) {
        case 'L':
            return VK_LEFT;
        case 'U':
            return VK_UP;
        case 'R':
            return VK_RIGHT;
        default:
            return VK_DOWN;
    }
}

// The top byte is masked off, so only red, green and blue decide; each match adds one through the
// bool.
int count_colour(const screen& s, uint32_t colour) {
    int n = 0;
    for (uint32_t p : s.pixels) {
        n += (p & 0xFFFFFF) == colour;
    }
    return n;
}

class TrailAndDrive : public simulator_window_test {
protected:
    // 120 x 80: a road along row 40 up to column 59 that goes on one row up.
    static std::string bent_course() {
        // Pixels (59, 40) and (60, 39) touch only at a corner, so a right key at column 59 has to
        // climb a row as well.
        std::vector<road_pixel> road;
        for (int x = 0; x < 60; ++x) {
            road.push_back({x, 40});
        }
        for (int x = 60; x < 120; ++x) {
            road.push_back({x, 39});
        }
        return course_bmp(120, 80, road);
    }

    // Both files must be on disk before the click, since the button is what makes the window read
    // them. `more` follows the map line and has to end its own lines.
    void load(HWND window, const std::string& more = "") {
        std::string path = m_dir.file("course.bmp");
        write_file(path, bent_course());
        m_conf.write("map," + path + "\n" + more);
        click_control(window, IDC_LOAD_COURSE);
    }
    // Takes course coordinates; the offsets turn them into the client coordinates a click needs.
    void place(OrvikDlg& dlg, HWND window, int x, int y) {
        orvik_test_click(window, dlg.m_offset_x + x, dlg.m_offset_y + y);
    }
    // Sends one key per letter, so a string of 30 R asks for 30 separate moves.
    void press(const std::string& keys) {
        for (char k : keys) {
            orvik_test_key(vk_of(k));
        }
    }
    // Reads the screen at a course pixel, without the top byte, so it compares directly with the
    // plain colour constants.
    uint32_t shown(OrvikDlg& dlg, const screen& s, int x, int y) {
        return s.at(dlg.m_offset_x + x, dlg.m_offset_y + y) & 0xFFFFFF;
    }
};

TEST_F(TrailAndDrive, TheTrailIsOffUntilAskedForThenShowsEveryPixelTheRobotStoodOn) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window);
        place(dlg, window, 10, 40);
        press(std::string(30, 'R'));
        ASSERT_EQ(40, dlg.m_robot.m_x);
        EXPECT_EQ(0, count_colour(grab(window), kTrailYellow)) << "off by default";

        ASSERT_TRUE(orvik_test_system_command(window, IDM_SHOW_TRAIL));
        // The robot is at column 40 and the disc reaches 10 to its left, so column 29 is the last
        // one of the trail in view.
        screen s = grab(window);
        // Columns 10 to 29 lie outside the disc around column 40.
        for (int x = 10; x < 30; ++x) {
            EXPECT_EQ(kTrailYellow, shown(dlg, s, x, 40)) << "column " << x;
        }
        // The trail begins with the start pixel, column 10; the road before it keeps its colour.
        EXPECT_EQ(kRoadRed, shown(dlg, s, 9, 40)) << "behind the start";
        EXPECT_EQ(kWhite, shown(dlg, s, 20, 41));

        // Moves keep it up to date where the disc was.
        press(std::string(25, 'R'));
        // Another 25 moves lead from column 40 to 65, over the bend to row 39. The disc now begins
        // at column 55, which uncovers row 40 up to column 54.
        s = grab(window);
        for (int x = 30; x < 55; ++x) {
            EXPECT_EQ(kTrailYellow, shown(dlg, s, x, 40)) << "column " << x;
        }
        EXPECT_EQ(kDiscGreen, shown(dlg, s, 65, 39)) << "the disc over the trail";

        // The same command switches the trail off; the road colour must come back under it while
        // the disc stays.
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SHOW_TRAIL));
        s = grab(window);
        EXPECT_EQ(0, count_colour(s, kTrailYellow)) << "off again";
        EXPECT_EQ(kRoadRed, shown(dlg, s, 20, 40));
        EXPECT_EQ(kDiscGreen, shown(dlg, s, 65, 39));
    });
}

TEST_F(TrailAndDrive, DrivingIsTheSameWithTheTrailOnOrOff) {
    const std::string keys =
        "RRRRRRRRRRUUDDRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRLLLLLLLLLLLLLLLLLLLLRRRR";
    std::vector<std::vector<int>> drives;
    // The first round drives without the trail and the second with it, each in a new window, so
    // drives[0] and drives[1] differ in that setting alone.
    for (bool trail : {false, true}) {
        run([&](OrvikDlg& dlg, HWND window) {
            load(window);
            if (trail) {
                ASSERT_TRUE(orvik_test_system_command(window, IDM_SHOW_TRAIL));
            }
            const qo_bitmap& course = dlg.m_robot.m_bmp;
            // A copy of all 9600 course pixels, while `course` stays a reference to the robot's
            // own bitmap, so the later comparison sees anything drawn into it.
            std::vector<DWORD> before(course.m_buf_bmp, course.m_buf_bmp + 120 * 80);
            place(dlg, window, 20, 40);
            std::vector<int> path;
            // The position is noted after each key, x then y, so two drives that part midway and
            // meet again still compare as different.
            for (char k : keys) {
                press(std::string(1, k));
                path.push_back(dlg.m_robot.m_x);
                path.push_back(dlg.m_robot.m_y);
            }
            drives.push_back(path);
            EXPECT_EQ(before, std::vector<DWORD>(course.m_buf_bmp, course.m_buf_bmp + 120 * 80))
                << "the robot's course never changes";
            if (trail) {
                EXPECT_GT(count_colour(grab(window), kTrailYellow), 40);
            }
        });
    }
    // Both rounds must have stored a path before the indexing below.
    ASSERT_EQ(2u, drives.size());
    EXPECT_EQ(drives[0], drives[1]);
    // The path ends with x, y, so the last column is the element before the last one.
    EXPECT_GT(drives[0][drives[0].size() - 2], 60) << "the drive went over the bend";
    EXPECT_EQ(39, drives[0].back());
}

TEST_F(TrailAndDrive, PlacingTheRobotAgainStartsANewDriveAndClearsTheTrail) {
    run([&](OrvikDlg& dlg, HWND window) {
        load(window, "inside_size, 5\n");
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SHOW_TRAIL));
        place(dlg, window, 10, 40);
        press("RRRRRRRRRRRRRRRRRRRRRRRRR");
        ASSERT_GT(count_colour(grab(window), kTrailYellow), 0);
        place(dlg, window, 90, 39);
        EXPECT_EQ(0, count_colour(grab(window), kTrailYellow)) << "only the new start, under the disc";
        press("LLLLLLLLLLLLLLLLLLLL");
        screen s = grab(window);
        EXPECT_EQ(kTrailYellow, shown(dlg, s, 90, 39));
        EXPECT_EQ(kRoadRed, shown(dlg, s, 20, 40)) << "the first drive's trail is gone";
        std::string text = dlg.DriveText();
        EXPECT_NE(std::string::npos, text.find("inside_size, 5" + eol + "start, 90,39" + eol)) << text;
        EXPECT_NE(std::string::npos, text.find("keys, L20" + eol)) << text;
    });
}

// Runs orvik-run in `dir` and gives its standard output; `args` quotes with '.
std::string orvik_run(const temp_dir& dir, const std::string& args, int& code) {
    std::string out = dir.file("run.out");
#ifdef _WIN32
    // Wine shows the host's root as drive Z:; the command processor quotes with ".
    std::string exe = ORVIK_RUN_EXE;
    // A path that begins with a slash is a host path; \"/a/b\" becomes \"Z:/a/b\".
    if (!exe.empty() && exe[0] == '/') {
        exe = "Z:" + exe;
    }
    std::string quoted = args;
    std::replace(quoted.begin(), quoted.end(), '\'', '"');
    // The command processor strips the outermost pair of quotes from a line like this one, so the
    // whole command gets an extra pair and the inner quotes around each path survive.
    std::string command =
        "\"cd /d \"" + dir.path() + "\" && \"" + exe + "\" " + quoted + " >\"" + out + "\" 2>&1\"";
    code = system(command.c_str());
#else
    // Single quotes keep paths with spaces in one piece. Error output goes to the same file, so a
    // failed run's message appears in the text returned.
    std::string command = "cd '" + dir.path() + "' && '" ORVIK_RUN_EXE "' " + args + " >'" + out + "' 2>&1";
    int status = system(command.c_str());
    // The shell's result is a wait status, not an exit code; a run that did not exit normally is
    // given as -1.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return read_file(out);
}

TEST_F(TrailAndDrive, ASavedDriveIsRepeatedByOrvikRunToTheSameEnd) {
    std::string saved = m_dir.file("my drive.txt");
    int end_x = -1;
    int end_y = -1;
    run([&](OrvikDlg& dlg, HWND window) {
        load(window);
        place(dlg, window, 5, 40);
        press("UUD" + std::string(60, 'R') + std::string(10, 'L') + std::string(26, 'R'));
        end_x = dlg.m_robot.m_x;
        end_y = dlg.m_robot.m_y;
        orvik_test_save_dialogs();
        orvik_test_on_next_save_dialog(
            [&](const std::string&, const std::string& initial, std::string& path) {
                EXPECT_EQ("drive.txt", initial);
                path = saved;
                return true;
            });
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        EXPECT_EQ(std::vector<std::string>{"走行を保存"}, orvik_test_save_dialogs());
    });
    EXPECT_TRUE(orvik_test_message_boxes().empty());
    ASSERT_GT(end_x, 60) << "the drive went round the bend";
    std::string text = read_file(saved);
    EXPECT_EQ("# Orvik drive: orvik-run --replay FILE repeats it" + eol + "map, " + m_dir.file("course.bmp") +
                  eol + "inside_size, 1" + eol + "start, 5,40" + eol + "keys, U2 D R60 L10 R26" + eol,
              text);

    int code = -1;
    std::string json = orvik_run(m_dir, "--replay 'my drive.txt'", code);
    ASSERT_EQ(0, code) << json;
    std::string end = "\"end\": {\"x\": " + std::to_string(end_x) + ", \"y\": " + std::to_string(end_y) + "}";
    EXPECT_NE(std::string::npos, json.find(end)) << end << "\n" << json;
    EXPECT_NE(std::string::npos, json.find("\"keys\": 99,")) << json;
}

// The folder as the program holds it: on Windows the dialog gives names in
// the system's own form.
std::string as_held(std::string folder) {
#ifdef _WIN32
    std::replace(folder.begin(), folder.end(), '/', '\\');
#endif
    return folder;
}

TEST_F(TrailAndDrive, TheSaveDialogOpensWhereTheLastDriveWentElseInTheCoursesFolder) {
    std::string other = m_dir.file("other");
    ASSERT_TRUE(std::filesystem::create_directory(other));
    ASSERT_TRUE(std::filesystem::create_directory(m_dir.file("blocked.txt.part")));
    run([&](OrvikDlg& dlg, HWND window) {
        load(window);
        place(dlg, window, 5, 40);
        press("RR");
        EXPECT_EQ(as_held(m_dir.path() + "/"), as_held(dlg.SaveFolder())) << "the course's folder";
        orvik_test_on_next_save_dialog([&](const std::string&, const std::string&, std::string& path) {
            path = other + "/first.txt";
            return true;
        });
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        EXPECT_EQ(as_held(other + "/"), as_held(dlg.SaveFolder())) << "where the drive went";
        // Another course, and a drive on it: the folder of the last save still.
        load(window);
        place(dlg, window, 5, 40);
        EXPECT_EQ(as_held(other + "/"), as_held(dlg.SaveFolder()));
        // A save that fails (its temporary file cannot be made) leaves it where it was.
        orvik_test_on_next_save_dialog([&](const std::string&, const std::string&, std::string& path) {
            path = m_dir.file("blocked.txt");
            return true;
        });
        orvik_test_system_command(window, IDM_SAVE_DRIVE);
        EXPECT_EQ(as_held(other + "/"), as_held(dlg.SaveFolder()));
    });
    EXPECT_TRUE(std::filesystem::exists(other + "/first.txt"));
    EXPECT_EQ(1u, orvik_test_message_boxes().size()) << "the failed save said so";
}

TEST_F(TrailAndDrive, NothingIsSavedWhenTheDialogIsCancelledOrThereIsNoDrive) {
    run([&](OrvikDlg& dlg, HWND window) {
        // No course is loaded yet, so this gives the first of the two message boxes counted at the
        // end.
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        load(window);
        place(dlg, window, 10, 40);
        press("RRR");
        orvik_test_save_dialogs();
        // No answer queued: the dialog is cancelled.
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        // One dialog was shown. Reading the list also empties it, so the check after the reload
        // sees only what the last command opened.
        EXPECT_EQ(1u, orvik_test_save_dialogs().size());
        // A new course ends the drive.
        load(window);
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        EXPECT_TRUE(orvik_test_save_dialogs().empty());
    });
    std::vector<std::pair<std::string, std::string>> boxes = orvik_test_message_boxes();
    // Two boxes for three commands: the cancelled dialog adds none.
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("保存する走行がありません", boxes[0].second);
    EXPECT_EQ("保存する走行がありません", boxes[1].second);
}

// A folder that is not there, and a file name whose temporary file cannot
// be made (a folder holds its name).
TEST_F(TrailAndDrive, AFailedSaveSaysSoAndLeavesNoFile) {
    struct failure_case {
        const char* what;
        std::string target;
        bool through_system_dialog;  // the system's own dialog refuses a missing folder itself
    };
    const failure_case cases[] = {
        {"missing folder", m_dir.file("missing/drive.txt"), false},
        {"blocked temporary file", m_dir.file("blocked.txt"), true},
    };
    ASSERT_EQ(0, mkdir(m_dir.file("blocked.txt.part").c_str(), 0700));
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (!c.through_system_dialog) {
            continue;
        }
#endif
        run([&](OrvikDlg& dlg, HWND window) {
            load(window);
            place(dlg, window, 10, 40);
            orvik_test_on_next_save_dialog([&](const std::string&, const std::string&, std::string& path) {
                path = c.target;
                return true;
            });
            ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        });
        // Reading empties the list, so the second case again counts exactly one box.
        std::vector<std::pair<std::string, std::string>> boxes = orvik_test_message_boxes();
        ASSERT_EQ(1u, boxes.size());
        std::string chosen = c.target;
#ifdef _WIN32
        // The system's dialog gives the name in the system's own form.
        std::replace(chosen.begin(), chosen.end(), '/', '\\');
#endif
        EXPECT_EQ("走行を保存できません(" + chosen + ")", boxes[0].second);
        // This value means that no file or folder of that name exists.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(c.target.c_str())) << "no file left";
    }
}

// Where the system's ANSI code page has no form for some character of the
// chosen name (a run of the suite on Windows under another locale), the file
// calls cannot name it: the save says so and writes nothing, rather than
// writing to a name with stand-ins.
TEST_F(TrailAndDrive, ANameTheCodePageCannotHoldIsNotSavedUnderAnother) {
    // Code page 932 can hold the name, so there is nothing to check. The environment variable
    // turns that skip into a failure, so a run meant for another code page cannot pass unnoticed.
    if (GetACP() == 932) {
        ASSERT_EQ(nullptr, getenv("ORVIK_EXPECT_ACP_NOT")) << "this run was to be under another code page";
        GTEST_SKIP() << "the ANSI code page holds every character of the name";
    }
    std::string target = m_dir.file("走行.txt");
    run([&](OrvikDlg& dlg, HWND window) {
        load(window);
        place(dlg, window, 10, 40);
        orvik_test_save_dialogs();
        orvik_test_on_next_save_dialog([&](const std::string&, const std::string&, std::string& path) {
            path = target;
            return true;
        });
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
        EXPECT_EQ(std::vector<std::string>{"走行を保存"}, orvik_test_save_dialogs());
    });
    std::vector<std::pair<std::string, std::string>> boxes = orvik_test_message_boxes();
    ASSERT_EQ(1u, boxes.size());
    std::replace(target.begin(), target.end(), '/', '\\');
    EXPECT_EQ("走行を保存できません(" + target + ")", boxes[0].second);
    // A substituted name could be anything, so the folder is searched by extension; the course
    // bitmap is let through.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        std::string extension = entry.path().extension().string();
        EXPECT_TRUE(extension != ".txt" && extension != ".part") << "written: " << entry.path().string();
    }
}

// Into a folder whose name the ANSI code page cannot spell (kana, in the run
// of the suite on Windows under another locale), the drive is saved through
// the folder's short name, and only the file chosen is written.
TEST_F(TrailAndDrive, ADriveIsSavedIntoAFolderTheCodePageCannotSpell) {
    named_folder folder(m_dir.path(), u8"ユーザー テスト");
    // The dialog's answer is CP932, which spells the folder on every system.
    std::string target = m_dir.file("ユーザー テスト/drive.txt");
    run([&](OrvikDlg& dlg, HWND window) {
        load(window);
        place(dlg, window, 10, 40);
        press("RR");
        orvik_test_on_next_save_dialog([&](const std::string&, const std::string&, std::string& path) {
            path = target;
            return true;
        });
        ASSERT_TRUE(orvik_test_system_command(window, IDM_SAVE_DRIVE));
    });
    EXPECT_TRUE(orvik_test_message_boxes().empty());
    ASSERT_TRUE(folder.has("drive.txt"));
    EXPECT_NE(std::string::npos, folder.read("drive.txt").find("keys, R2")) << folder.read("drive.txt");
    EXPECT_FALSE(folder.has("drive.txt.part"));
}

}  // namespace
