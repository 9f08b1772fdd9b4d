// The real Orvik.exe, started as a user starts it: a copy in a folder of its
// own with an Orvik.conf naming a course beside it; the load button, a click
// on the road and arrow keys given as input from the system (SendInput); what
// the screen then shows; the end button ends the program.
//
// The program runs in a process of its own, so every wait here polls what
// can be seen from outside (the window, its size, the screen's pixels) until
// it holds, for a bounded time, and then says what it waited for.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_file.h"
#include "named_folder.h"
#include "program_driver.h"
#include "temp_dir.h"

namespace {

const int kLoadButton = 1001;
const DWORD kPatienceMs = 20000;

const uint32_t kRoadRed = 0xFF0000;
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kDiscGreen = 0x00FF00;
const uint32_t kRimBlue = 0x0000FF;

// 200 x 120: a road along row 60 from column 10 to 189.
const int kWidth = 200, kHeight = 120, kRoadRow = 60;

class OrvikExe : public ::testing::Test {
protected:
    void TearDown() override { m_run.stop(); }

    temp_dir m_dir;
    program_run m_run;
};

TEST_F(OrvikExe, LoadsACoursePlacesTheRobotDrivesItAndEnds) {
    std::string program = m_dir.file("Orvik.exe");
    ASSERT_TRUE(CopyFileA(windows_path(ORVIK_EXE).c_str(), program.c_str(), FALSE))
        << "cannot copy " << ORVIK_EXE << ": error " << GetLastError();
    std::string course = m_dir.file("course.bmp");
    write_file(course, bmp24(kWidth, kHeight, [](int x, int y) {
                   return y == kRoadRow && x >= 10 && x < 190 ? kRoadRed : kWhite;
               }));
    write_file(m_dir.file("Orvik.conf"), "map," + course + "\r\ninside_size,1\r\n");

    // Its window's thread takes messages: the program runs its window's loop.
    std::string why;
    ASSERT_TRUE(m_run.start(program, m_dir.path(), L"Orvik", why)) << why;
    HWND window = m_run.window();

    RECT before;
    GetWindowRect(window, &before);
    click_control(window, kLoadButton);
    POINT cursor;
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    char under_class[64] = {0};
    GetClassNameA(under, under_class, sizeof under_class);
    DWORD under_process = 0;
    GetWindowThreadProcessId(under, &under_process);
    RECT r = {0, 0, 0, 0};
    EXPECT_TRUE(eventually([&] {
        GetWindowRect(window, &r);
        return r.right - r.left == kWidth + 50 && r.bottom - r.top == kHeight + 70;
    })) << "outer size "
        << r.right - r.left << " x " << r.bottom - r.top << ", expected " << kWidth + 50 << " x "
        << kHeight + 70 << "; the click at " << cursor.x << "," << cursor.y << " was over "
        << (under == GetDlgItem(window, kLoadButton) ? "the load button" : "another window") << "; log:\n"
        << read_file(m_dir.file("Orvik.log"));
    EXPECT_EQ(before.left, r.left) << "the window keeps its place";
    EXPECT_EQ(before.top, r.top);
    // The course on screen, 5 right and 25 down in the client area.
    ASSERT_TRUE(eventually([&] { return screen_pixel(window, 5 + 100, 25 + kRoadRow) == kRoadRed; }))
        << "no course on screen";
    EXPECT_EQ(kWhite, screen_pixel(window, 5 + 100, 25 + kRoadRow + 1));

    int x = 30;
    click_client(window, 5 + x, 25 + kRoadRow);
    EXPECT_TRUE(eventually([&] { return screen_pixel(window, 5 + x, 25 + kRoadRow) == kDiscGreen; }))
        << "no disc where the road was clicked";
    EXPECT_EQ(kRimBlue, screen_pixel(window, 5 + x - 10, 25 + kRoadRow)) << "the disc's rim";

    // The load button still has the focus: the keys drive the robot all the same.
    const int presses = 40;
    for (int i = 0; i < presses; ++i) {
        press_key(VK_RIGHT);
    }
    x += presses;
    EXPECT_TRUE(eventually([&] { return screen_pixel(window, 5 + x, 25 + kRoadRow) == kDiscGreen; }))
        << "the disc is not " << presses << " pixels on";
    EXPECT_EQ(kRimBlue, screen_pixel(window, 5 + x - 10, 25 + kRoadRow));
    EXPECT_EQ(kRoadRed, screen_pixel(window, 5 + x - 11, 25 + kRoadRow)) << "the course behind the disc";
    EXPECT_EQ(kRoadRed, screen_pixel(window, 5 + 30, 25 + kRoadRow)) << "where it started";
    EXPECT_EQ(kWhite, screen_pixel(window, 5 + 30, 25 + kRoadRow - 5));

    click_control(window, IDOK);
    long code = m_run.wait_for_exit();
    ASSERT_NE(-1, code) << "still running";
    EXPECT_EQ(0, code);
}

// Unpacked into a folder whatever its name: one the ANSI code page spells as
// it stands, and one it cannot (é and ü on a Japanese Windows, kana on an
// English one; the suite runs these under both), the program finds the
// configuration beside it, loads the course it names and writes its log
// there.
class OrvikExeInFolder : public OrvikExe, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        // The program goes before its folder.
        OrvikExe::TearDown();
        m_folder.reset();
    }

    std::unique_ptr<named_folder> m_folder;
};

TEST_P(OrvikExeInFolder, FindsItsConfigurationAndWritesItsLogThere) {
    if (const char* not_acp = getenv("ORVIK_EXPECT_ACP_NOT")) {
        ASSERT_NE(UINT(atoi(not_acp)), GetACP()) << "this run was to be under another code page";
    }
    m_folder.reset(new named_folder(m_dir.path(), GetParam()));
    const named_folder& folder = *m_folder;
    const std::string built = windows_path(ORVIK_EXE);
    std::wstring exe(built.begin(), built.end());  // a path of the build, ASCII
    std::wstring program = folder.file("Orvik.exe");
    ASSERT_TRUE(CopyFileW(exe.c_str(), program.c_str(), FALSE)) << "error " << GetLastError();
    folder.write("course.bmp", bmp24(kWidth, kHeight, [](int x, int y) {
                     return y == kRoadRow && x >= 10 && x < 190 ? kRoadRed : kWhite;
                 }));
    folder.write("Orvik.conf", "map, course.bmp\r\ninside_size, 1\r\n");

    // Started in its own folder, as Explorer starts it.
    std::string why;
    ASSERT_TRUE(m_run.start(program, folder.wide(), L"Orvik", why)) << why;
    HWND window = m_run.window();
    // A message box has the same title; its text is in control 0xFFFF.
    wchar_t said[512] = {0};
    GetDlgItemTextW(window, 0xFFFF, said, 512);
    char utf8[1536] = {0};
    WideCharToMultiByte(CP_UTF8, 0, said, -1, utf8, sizeof utf8, nullptr, nullptr);
    ASSERT_NE(nullptr, GetDlgItem(window, kLoadButton)) << "a message box instead: " << utf8;
    // The folder is what is checked here, not the input (the test above
    // checks that): the button's command and a key as messages to the window.
    HWND load = GetDlgItem(window, kLoadButton);
    ASSERT_TRUE(PostMessageW(window, WM_COMMAND, MAKEWPARAM(kLoadButton, BN_CLICKED), LPARAM(load)));
    RECT r = {0, 0, 0, 0};
    EXPECT_TRUE(eventually([&] {
        GetWindowRect(window, &r);
        return r.right - r.left == kWidth + 50 && r.bottom - r.top == kHeight + 70;
    })) << "the course was not loaded: outer size "
        << r.right - r.left << " x " << r.bottom - r.top;
    // A key with the robot not yet placed is only reported, in the log (sent
    // to the window itself: the dialog's loop would take a posted arrow).
    DWORD_PTR answer = 0;
    ASSERT_NE(0, SendMessageTimeoutW(window, WM_KEYDOWN, VK_RIGHT, 1, SMTO_NORMAL, kPatienceMs, &answer));
    ASSERT_TRUE(
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window, IDOK))));
    ASSERT_NE(-1, m_run.wait_for_exit()) << "still running";
    EXPECT_TRUE(folder.has("Orvik.log")) << "no log beside the program";
    std::string log = folder.has("Orvik.log") ? folder.read("Orvik.log") : std::string();
    EXPECT_EQ(std::string::npos, log.find("Does not exist default config file")) << log;
}

INSTANTIATE_TEST_SUITE_P(Folders, OrvikExeInFolder, ::testing::Values(u8"ユーザー テスト", u8"Café Müller"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("Kana") : std::string("Accents");
                         });

}  // namespace
