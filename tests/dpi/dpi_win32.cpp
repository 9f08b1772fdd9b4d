// The real Orvik.exe at the system's DPI settings (Wine's LogPixels, set in
// the prefix's registry for each run): at 96 DPI the course at 5,25 and the
// window the course's width + 50 by its height + 70; at every setting the
// course whole and at its own size below the buttons, and a click placing
// the robot on the course pixel under the pointer. What the screen showed is
// kept as a PNG picture beside the suite and the checks read it back.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "bmp_file.h"
#include "program_driver.h"
#include "temp_dir.h"

namespace {

const int kLoadButton = 1001;

const uint32_t kRoadRed = 0xFF0000;
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kDiscGreen = 0x00FF00;
const uint32_t kRimBlue = 0x0000FF;
// The course's corners, in colours found nowhere else on the window.
const uint32_t kTopLeft = 0xFF00FF;
const uint32_t kBottomRight = 0x00FFFF;

// 200 x 120: a road along row 60 from column 10 to 189.
const int kWidth = 200, kHeight = 120, kRoadRow = 60;

// The two places Wine keeps the setting: the user's and the hardware
// profile's.
struct dpi_key {
    HKEY root;
    const wchar_t* path;
};
const dpi_key kDpiKeys[] = {
    {HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
    {HKEY_CURRENT_CONFIG, L"Software\\Fonts"},
};

struct saved_value {
    bool present = false;
    DWORD value = 0;
};

saved_value read_dpi(const dpi_key& k) {
    saved_value v;
    DWORD size = sizeof v.value;
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(k.root, k.path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        v.present = RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&v.value),
                                     &size) == ERROR_SUCCESS &&
                    type == REG_DWORD;
        RegCloseKey(key);
    }
    return v;
}

bool write_dpi(const dpi_key& k, const saved_value& v) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(k.root, k.path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG r = v.present ? RegSetValueExW(key, L"LogPixels", 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&v.value), sizeof v.value)
                       : RegDeleteValueW(key, L"LogPixels");
    RegCloseKey(key);
    return r == ERROR_SUCCESS || (!v.present && r == ERROR_FILE_NOT_FOUND);
}

struct found_pixel {
    int count = 0;
    int x = -1, y = -1;
};

found_pixel find(const picture& p, uint32_t colour) {
    found_pixel f;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) == colour) {
                if (f.count++ == 0) {
                    f.x = x;
                    f.y = y;
                }
            }
        }
    }
    return f;
}

// What the screen shows, kept as a file and read back from it.
picture shot(HWND window, const std::string& name) {
    std::string path = windows_path(ORVIK_SCREENS) + "\\" + name;
    CreateDirectoryA(windows_path(ORVIK_SCREENS).c_str(), nullptr);
    EXPECT_TRUE(write_png(capture_client(window), path)) << path;
    picture p = read_png(path);
    EXPECT_GT(p.width, 0) << "cannot read back " << path;
    return p;
}

class OrvikAtDpi : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // This process reads the other's windows in the screen's own pixels.
        SetProcessDPIAware();
        for (int i = 0; i < 2; ++i) {
            m_saved[i] = read_dpi(kDpiKeys[i]);
            saved_value v;
            v.present = true;
            v.value = DWORD(GetParam());
            ASSERT_TRUE(write_dpi(kDpiKeys[i], v)) << "cannot set LogPixels";
        }
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(write_dpi(kDpiKeys[i], m_saved[i])) << "cannot put LogPixels back";
        }
    }

    saved_value m_saved[2];
    temp_dir m_dir;
};

TEST_P(OrvikAtDpi, ShowsTheCourseWholeBelowTheButtonsAndPlacesWhereClicked) {
    const int dpi = GetParam();
    const std::string tag = "orvik-" + std::to_string(dpi) + "dpi";
    std::string program = m_dir.file("Orvik.exe");
    ASSERT_TRUE(CopyFileA(windows_path(ORVIK_EXE).c_str(), program.c_str(), FALSE))
        << "cannot copy " << ORVIK_EXE << ": error " << GetLastError();
    std::string course = m_dir.file("course.bmp");
    write_file(course, bmp24(kWidth, kHeight, [](int x, int y) {
                   if (x == 0 && y == 0) {
                       return kTopLeft;
                   }
                   if (x == kWidth - 1 && y == kHeight - 1) {
                       return kBottomRight;
                   }
                   return y == kRoadRow && x >= 10 && x < 190 ? kRoadRed : kWhite;
               }));
    write_file(m_dir.file("Orvik.conf"), "map," + course + "\r\ninside_size,1\r\n");

    program_run run;
    std::string why;
    ASSERT_TRUE(run.start(program, m_dir.path(), L"Orvik", why)) << why;
    HWND window = run.window();
    click_control(window, kLoadButton);
    if (!eventually([&] { return find(capture_client(window), kTopLeft).count == 1; })) {
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        bool there = IsWindow(window) != FALSE;
        FAIL() << "no course on screen; the window " << (there ? "is there" : "is gone")
               << ", its client area " << client.right << " x " << client.bottom
               << "; the program's exit code " << (there ? 0 : run.wait_for_exit()) << "; log:\n"
               << read_file(m_dir.file("Orvik.log"));
    }

    picture loaded = shot(window, tag + "-loaded.png");
    found_pixel origin = find(loaded, kTopLeft);
    ASSERT_EQ(origin.count, 1);
    // At its own size, whole, inside the client area.
    ASSERT_LE(origin.x + kWidth, loaded.width) << "the course's right edge is cut off";
    ASSERT_LE(origin.y + kHeight, loaded.height) << "the course's bottom is cut off";
    EXPECT_EQ(loaded.at(origin.x + kWidth - 1, origin.y + kHeight - 1), kBottomRight);
    EXPECT_EQ(loaded.at(origin.x + 100, origin.y + kRoadRow), kRoadRed);
    EXPECT_EQ(loaded.at(origin.x + 100, origin.y + kRoadRow + 1), kWhite);
    // Below both buttons.
    for (int id : {IDOK, kLoadButton}) {
        RECT button = control_rect(window, id);
        EXPECT_GE(origin.y, button.bottom) << "button " << id << " covers the course";
    }
    RECT outer;
    GetWindowRect(window, &outer);
    RECT button = control_rect(window, IDOK);
    std::printf("%d DPI: course at %d,%d; window %ld x %ld; buttons %ld pixels high\n", dpi, origin.x,
                origin.y, outer.right - outer.left, outer.bottom - outer.top, button.bottom - button.top);
    if (dpi == 96) {
        EXPECT_EQ(origin.x, 5);
        EXPECT_EQ(origin.y, 25);
        EXPECT_EQ(outer.right - outer.left, kWidth + 50);
        EXPECT_EQ(outer.bottom - outer.top, kHeight + 70);
    }

    // A click on a road pixel places the robot on that pixel.
    const int x = 30;
    click_client(window, origin.x + x, origin.y + kRoadRow);
    ASSERT_TRUE(eventually([&] {
        return screen_pixel(window, origin.x + x, origin.y + kRoadRow) == kDiscGreen;
    })) << "no disc where the road was clicked";
    picture placed = shot(window, tag + "-placed.png");
    EXPECT_EQ(placed.at(origin.x + x, origin.y + kRoadRow), kDiscGreen);
    EXPECT_EQ(placed.at(origin.x + x - 10, origin.y + kRoadRow), kRimBlue)
        << "the disc's rim, 10 to the left";
    EXPECT_EQ(placed.at(origin.x + x + 9, origin.y + kRoadRow), kRimBlue) << "the disc's rim, 9 to the right";
    EXPECT_EQ(placed.at(origin.x + x - 11, origin.y + kRoadRow), kRoadRed) << "the road left of the disc";

    // Closed as the close box closes it (ending it by its button is the
    // end-to-end check's).
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.wait_for_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(LogPixels, OrvikAtDpi, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param);
                         });

}  // namespace
