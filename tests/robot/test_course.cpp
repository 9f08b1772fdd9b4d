// The course as the load button takes it, shared by the window and orvik-run:
// the look-ahead from its text, and the picture refused from its headers.
#include <gtest/gtest.h>

#include <string>

#include "../lib/test_bitmap_bytes.h"
#include "course.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

TEST(CourseInsideSize, BelowTwoIsOneAndPastNinetyEightIsNinetyNine) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"abc", 1},
        {"0", 1},
        {"1", 1},
        {"-4", 1},
        {"2", 2},
        {" 7", 7},
        {"98", 98},
        {"99", 99},
        {"100", 99},
        {"150", 99},
        {"2147483647", 99},
        {"4294967298", 99},
        {"99999999999999999999", 99},
        {"-99999999999999999999", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CourseInsideSize(c.text), c.value) << (c.text != nullptr ? c.text : "(none)");
    }
}

// A run-length file stating width x height pixels that holds only its end mark.
std::string claiming(int32_t width, int32_t height) {
    bmp_bytes f;
    f.width = width;
    f.height = height;
    f.bits = 8;
    f.compression = 1;  // BI_RLE8
    f.clr_used = 1;
    f.colors = {0xFF0000};
    f.pixels = std::string("\0\1", 2);
    return f.file();
}

TEST(LoadCourse, RefusesAsTheLoadButtonDoes) {
    temp_dir dir;
    const struct {
        const char* name;
        std::string bytes;  // empty: no file
        int result;
        const char* message;  // <path> for the file's path
    } cases[] = {
        {"AtTheLimits", claiming(1024, 1024), COURSE_LOADED, ""},
        {"TooWide", claiming(1025, 10), COURSE_TOO_LARGE, "Bitmapが大きすぎます(1025,10), Max(1024,1024)"},
        {"TooTall", claiming(10, 1025), COURSE_TOO_LARGE, "Bitmapが大きすぎます(10,1025), Max(1024,1024)"},
        {"PastAnyPicture", claiming(20000, 1), COURSE_TOO_LARGE,
         "Bitmapが大きすぎます(20000,1), Max(1024,1024)"},
        {"TallerThanAnyFile", claiming(1, 2000000000), COURSE_TOO_LARGE,
         "Bitmapが大きすぎます(1,2000000000), Max(1024,1024)"},
        {"Missing", "", COURSE_UNREADABLE, "Bitmapファイルを(<path>)を読めません)"},
        {"NotABitmap", "GIF89a", COURSE_UNREADABLE, "Bitmapファイルを(<path>)を読めません)"},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".bmp");
        if (!c.bytes.empty()) {
            write_file(path, c.bytes);
        }
        log_capture log;
        qo_bitmap course;
        qo_string_buffer message(256, 0x100000);
        EXPECT_EQ(c.result, LoadCourse(path.c_str(), course, message)) << c.name;
        std::string expected = c.message;
        size_t at = expected.find("<path>");
        if (at != std::string::npos) {
            expected.replace(at, 6, path);
        }
        EXPECT_EQ(expected, message.c_str()) << c.name;
        if (c.result == COURSE_TOO_LARGE) {
            // Told by the headers: no pixel buffer, and nothing in the log.
            EXPECT_EQ(nullptr, course.m_buf_bmp) << c.name;
            EXPECT_TRUE(log.messages().empty()) << c.name;
        }
    }
}

TEST(LoadCourse, NoPathIsTheMissingMapKey) {
    qo_bitmap course;
    qo_string_buffer message(256, 0x100000);
    EXPECT_EQ(COURSE_UNREADABLE, LoadCourse(nullptr, course, message));
    EXPECT_STREQ("Bitmapファイルを((map が設定されていません))を読めません)", message.c_str());
}

}  // namespace
