// Reading bitmap files: the reports of each failure, and the public sample
// suite (good, questionable and bad files).
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "bitmap.h"
#include "linux_only.h"
#include "log.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "test_bitmap_bytes.h"
#include "unprivileged.h"

namespace {

// The largest block asked for in the forms a picture buffer may be allocated in.
std::atomic<size_t> g_largest_block{0};

// Raises the recorded maximum to `size` if it is larger. A failed exchange reloads `seen`, so the
// loop ends either when this thread stores its size or when another thread has stored one at least
// as large.
void note_block(size_t size) {
    size_t seen = g_largest_block.load();
    while (size > seen && !g_largest_block.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

// Replaces the non-throwing array `new` for the whole test program, so blocks the reader asks for
// this way are measured too. The size is noted before the attempt, so a request that fails still
// counts. The memory comes from the throwing form, and its exception becomes the null that callers
// of this form expect.
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    note_block(size);
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The same for types that need more than the default alignment. Each form is replaced on its own,
// so both have to call note_block for either kind of allocation to be seen.
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    note_block(size);
    try {
        return ::operator new[](size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Returns the captured messages with the line number of bitmap.cpp cut off:
// "*assert(0)@bitmap.cpp(123)" becomes "*assert(0)@bitmap.cpp". Expected texts then survive edits
// that move lines in bitmap.cpp. Messages without that ending pass through unchanged.
std::vector<std::string> reports(const log_capture& log) {
    static const std::regex line_number("@bitmap\\.cpp\\(\\d+\\)$");
    std::vector<std::string> out;
    for (const std::string& m : log.messages()) {
        out.push_back(std::regex_replace(m, line_number, "@bitmap.cpp"));
    }
    return out;
}

// `name` carries its folder inside the suite, such as "g/", "q/" or "b/".
std::string sample(const std::string& name) {
    return std::string(ORVIK_TEST_DATA) + "/bmp/" + name;
}

// Fixture for tests that read a file and compare the log. One `m_bmp` serves all reads of a test,
// so a later read also has to replace or drop what an earlier one left. `m_path` holds the name
// last read, because report() builds the expected text from it.
class BitmapRead : public ::testing::Test {
protected:
    // Writes `bytes` as a file of the test's folder and reads it.
    int read_bytes(const std::string& bytes) {
        m_path = m_dir.file("course.bmp");
        write_file(m_path, bytes);
        return m_bmp.read(m_path.c_str());
    }
    // Builds the line the log should hold for `format`, which must have exactly one %s, filled
    // from `m_path`. Call it after `m_path` is set. The captured messages start with '*' and have
    // no line end, so the star is added and one trailing newline is removed.
    std::string report(const char* format) const {
        char line[1024];
        snprintf(line, sizeof line, format, m_path.c_str());
        std::string s = std::string("*") + line;
        if (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        return s;
    }

    temp_dir m_dir;
    log_capture m_log;
    std::string m_path;
    qo_bitmap m_bmp;
};

// Bottom row blue, green; top row red, white.
bmp_bytes two_by_two() {
    bmp_bytes f;
    f.width = 2;
    f.height = 2;
    // Each row is two pixels of three bytes, blue first, and two zero bytes that pad 6 up to a
    // multiple of 4. The rows therefore take 16 bytes, and the first triple 255, 0, 0 is blue,
    // 0x0000FF once decoded.
    f.pixels = bytes({255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0});
    return f;
}

TEST_F(BitmapRead, ReadsAWholeFile) {
    ASSERT_EQ(1, read_bytes(two_by_two().file()));
    ASSERT_EQ(2, m_bmp.get_width());
    ASSERT_EQ(2, m_bmp.get_height());
    // The buffer has one 32-bit word per pixel and starts with the bottom row, so the top row
    // begins at index 2, one width further on.
    EXPECT_EQ(0x0000FFu, m_bmp.m_buf_bmp[0]);
    EXPECT_EQ(0x00FF00u, m_bmp.m_buf_bmp[1]);
    EXPECT_EQ(0xFF0000u, m_bmp.m_buf_bmp[2]);  // the top-left pixel
    EXPECT_EQ(0xFFFFFFu, m_bmp.m_buf_bmp[3]);
    // The header describes the decoded buffer and not the file: 32 bits where the file has 24, and
    // an image size of 2 * 2 * 4 = 16 bytes.
    const BITMAPINFOHEADER& h = m_bmp.m_bmi.bmiHeader;
    EXPECT_EQ(40u, h.biSize);
    EXPECT_EQ(2, h.biWidth);
    EXPECT_EQ(2, h.biHeight);
    EXPECT_EQ(1, h.biPlanes);
    EXPECT_EQ(32, h.biBitCount);
    EXPECT_EQ((DWORD)BI_RGB, h.biCompression);
    EXPECT_EQ(16u, h.biSizeImage);
    EXPECT_EQ(2835, h.biXPelsPerMeter);
    EXPECT_EQ(0u, h.biClrUsed);
    EXPECT_TRUE(m_log.messages().empty());
}

// The second picture differs in width, height and bit depth, so a size or a buffer kept from the
// first one would show.
TEST_F(BitmapRead, ReadingAgainReplacesThePicture) {
    ASSERT_EQ(1, read_bytes(two_by_two().file()));
    bmp_bytes f;
    f.width = 3;
    f.height = 1;
    f.bits = 8;
    f.clr_used = 1;
    f.colors = {0x123456};
    // Three 8-bit pixels and one padding byte. Every index is 0, so the last pixel at [2] must be
    // the only table entry, 0x123456.
    f.pixels = bytes({0, 0, 0, 0});
    ASSERT_EQ(1, read_bytes(f.file()));
    EXPECT_EQ(3, m_bmp.get_width());
    EXPECT_EQ(1, m_bmp.get_height());
    EXPECT_EQ(0x123456u, m_bmp.m_buf_bmp[2]);
    // A failed read leaves nothing behind.
    EXPECT_EQ(0, read_bytes("BM"));
    // The reset state has width 0, no buffer and a biSize of 44, which differs from the 40 that a
    // successful read leaves.
    EXPECT_EQ(0, m_bmp.get_width());
    EXPECT_EQ(nullptr, m_bmp.m_buf_bmp);
    EXPECT_EQ(44u, m_bmp.m_bmi.bmiHeader.biSize);
}

// A missing file, an empty name and a null name all return 0 and leave the log empty. The picture
// created first shows that such a read still drops the old contents.
TEST_F(BitmapRead, FilesThatCannotBeExaminedAreNotReported) {
    qo_bitmap bmp;
    ASSERT_EQ(1, bmp.create(2, 2));
    EXPECT_EQ(0, bmp.read(m_dir.file("missing.bmp").c_str()));
    EXPECT_EQ(0, bmp.get_width());
    EXPECT_EQ(0, bmp.read(""));
    EXPECT_EQ(0, bmp.read(nullptr));
    EXPECT_TRUE(m_log.messages().empty());
}

// The first two bytes decide which report appears: without "BM" it is the header type, and after
// "BM" every later shortage is "Not Windows DIB". RowsCut keeps 60 bytes, which is both headers
// (14 + 40) and 6 of the 16 bytes of rows.
TEST_F(BitmapRead, EachFailureHasItsReport) {
    struct {
        const char* name;
        std::string bytes;
        std::vector<const char*> reports;
    } cases[] = {
        {"EmptyFile", "", {"qo_bitmap::read(%s): Invalid header type\n"}},
        {"OneByte", "B", {"qo_bitmap::read(%s): Invalid header type\n"}},
        {"StartsWithBA",
         "BA" + two_by_two().file().substr(2),
         {"qo_bitmap::read(%s): Invalid header type\n"}},
        {"OnlyTheSignature", "BM", {"qo_bitmap::read(%s): Not Windows DIB\n"}},
        {"ShorterThanTheFileHeader",
         two_by_two().file().substr(0, 13),
         {"qo_bitmap::read(%s): Not Windows DIB\n"}},
        {"OnlyTheFileHeader", two_by_two().file().substr(0, 14), {"qo_bitmap::read(%s): Not Windows DIB\n"}},
        {"RowsCut", two_by_two().file().substr(0, 60), {"qo_bitmap::read(%s): Not Windows DIB\n"}},
    };
    for (const auto& c : cases) {
        // The log gathers messages across reads, so it is emptied for each case to compare only
        // that case's own reports.
        m_log.clear();
        EXPECT_EQ(0, read_bytes(c.bytes)) << c.name;
        std::vector<std::string> expected;
        for (const char* r : c.reports) {
            // Formatted after the read, since read_bytes sets the path that the report names.
            expected.push_back(report(r));
        }
        EXPECT_EQ(expected, reports(m_log)) << c.name;
    }
}

// Two layers report here, set_dib first and read after it. The comparison is of whole lists, so
// order and number of messages both matter.
TEST_F(BitmapRead, CoreHeaderGivesBothReports) {
    m_path = sample("g/pal8os2.bmp");
    EXPECT_EQ(0, m_bmp.read(m_path.c_str()));
    EXPECT_EQ(std::vector<std::string>({"*qo_bitmap::set_dib(): Not Windows DIB",
                                        report("qo_bitmap::read(%s): Not Windows DIB\n")}),
              reports(m_log));
}

// The assertion only writes to the log and the read carries on to its normal refusal, so both
// lines are expected. The line number of the assertion is removed by reports().
TEST_F(BitmapRead, BitCountZeroIsAssertedThenRefused) {
    bmp_bytes f = two_by_two();
    f.bits = 0;
    EXPECT_EQ(0, read_bytes(f.file()));
    EXPECT_EQ(
        std::vector<std::string>({"*assert(0)@bitmap.cpp", report("qo_bitmap::read(%s): Not Windows DIB\n")}),
        reports(m_log));
}

// A privileged user can open a file whatever its mode, so the read runs through run_unprivileged.
// The folder and the log file are prepared beforehand with modes that let that user enter the one
// and write the other.
TEST_F(BitmapRead, UnreadableFileFailsToOpen) {
    ORVIK_LINUX_ONLY("a file its owner cannot read needs modes");
    const std::string folder = m_dir.file("shared");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
    const std::string path = folder + "/locked.bmp";
    const std::string log_path = folder + "/child.log";
    write_file(path, two_by_two().file());
    write_file(log_path, "");
    make_world_accessible(path);
    // Set again with chmod because the mode given to mkdir is reduced by the process's umask.
    ASSERT_EQ(0, chmod(folder.c_str(), 0777));
    ASSERT_EQ(0, chmod(log_path.c_str(), 0666));
    // This has to come after make_world_accessible, so that the mode the file ends up with is 0.
    ASSERT_EQ(0, chmod(path.c_str(), 0));
    // The check reports into a log it may write; its result is 0 when the read failed.
    int status = run_unprivileged([&]() {
        // The log is pointed at the child's file only around the read, then put back to the path
        // of the capture.
        qo_log_set_path(log_path.c_str());
        qo_bitmap bmp;
        int result = bmp.read(path.c_str());
        qo_log_set_path(m_log.path().c_str());
        return result == 0 ? 0 : 1;
    });
    // 0 means that read returned 0 as it should. The reason for the refusal is checked separately
    // below, from the text of the log.
    EXPECT_EQ(0, status);
    std::string text = read_file(log_path);
    EXPECT_NE(std::string::npos, text.find("*qo_bitmap::read(" + path + "): Fail to open\n")) << text;
}

// ---- The sample suite --------------------------------------------------------

// Pixel (x, y), y counted from the top, masked to 24 bits.
DWORD pixel(const qo_bitmap& bmp, int x, int y) {
    // In a 2 x 2 picture, pixel (0, 0) is at (2 - 1 - 0) * 2 + 0 = 2, because row 0 of the buffer
    // is the bottom one. `x` and `y` are not checked and must lie inside the picture.
    return bmp.m_buf_bmp[(size_t)(bmp.m_height - 1 - y) * bmp.m_width + x] & 0xFFFFFF;
}

// Reads four bytes, lowest first, whatever the byte order of the machine. The casts to unsigned
// char keep bytes from 0x80 up from being sign-extended over the others. The caller must make sure
// that `at` + 3 is inside the string.
uint32_t u32(const std::string& d, size_t at) {
    return (uint32_t)(unsigned char)d[at] | (uint32_t)(unsigned char)d[at + 1] << 8 |
           (uint32_t)(unsigned char)d[at + 2] << 16 | (uint32_t)(unsigned char)d[at + 3] << 24;
}

// The colour of pixel (x, y) of an uncompressed file as the format states it,
// taking the rows from bfOffBits (which the reader never uses), so that the
// two ways of finding them check each other.
DWORD pixel_from_file(const std::string& d, int x, int y) {
    // Offsets count from the start of the file, where the file header takes 14 bytes: bfOffBits is
    // at 10, the info header begins at 14 with its own size, then come width at 18, height at 22
    // and bit count at 28.
    const uint32_t off_bits = u32(d, 10);
    const uint32_t bi_size = u32(d, 14);
    const int32_t width = (int32_t)u32(d, 18);
    const int32_t height = (int32_t)u32(d, 22);
    const int bits = (unsigned char)d[28] | (unsigned char)d[29] << 8;
    // Rows are padded to whole 32-bit units. For 127 pixels of 24 bits that is (3048 + 31) / 32 =
    // 96 units, or 384 bytes for 381 bytes of colour.
    const size_t stride = ((size_t)width * bits + 31) / 32 * 4;
    // A negative height means that the top row is stored first; otherwise the bottom row is, and y
    // has to be turned round.
    const int row = height < 0 ? y : height - 1 - y;
    const size_t at = off_bits + stride * row;
    if (bits == 24 || bits == 32) {
        const size_t p = at + (size_t)x * (bits / 8);
        // The bytes are stored blue, green, red, and the result is 0xRRGGBB. The fourth byte of a
        // 32-bit pixel is left out.
        return (unsigned char)d[p] | (unsigned char)d[p + 1] << 8 | (unsigned char)d[p + 2] << 16;
    }
    const int bit = x * bits;
    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 gives bit 8, so
    // byte 1 is shifted right by 8 - 4 - 0 = 4; x = 3 gives bit 12, the same byte with a shift of
    // 0. The mask then drops the neighbours to the left.
    const unsigned index = ((unsigned char)d[at + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    // The colour table follows the info header directly, whatever size that header has, with four
    // bytes per entry. The mask removes the fourth, which is not part of the colour.
    return u32(d, 14 + bi_size + 4 * index) & 0xFFFFFF;
}

// Largest difference of one channel between two pictures of the same size.
int largest_difference(const qo_bitmap& a, const qo_bitmap& b) {
    // `b` is indexed with the size of `a`, so callers must check first that both pictures have
    // buffers of equal size. The shifts 0, 8 and 16 cover the three colour channels and leave out
    // the top byte.
    int largest = 0;
    for (size_t i = 0; i < (size_t)a.m_width * a.m_height; i++) {
        for (int shift = 0; shift < 24; shift += 8) {
            int d = (int)((a.m_buf_bmp[i] >> shift) & 0xFF) - (int)((b.m_buf_bmp[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(d));
        }
    }
    return largest;
}

// Both names are relative to the "g/" folder; a file from another folder is reached with "../".
// `tolerance` is the largest difference allowed in a channel, where 0 asks for identical colours.
struct same_picture {
    const char* file;
    const char* reference;
    int tolerance;  // per channel
    const char* why;
};

// Lets GoogleTest print the file name for a parameter instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const same_picture& c) {
    return os << c.file;
}

// Turns a file name into a test name, in which GoogleTest accepts only letters, digits and
// underscores. "../q/pal8offs.bmp" becomes "q_pal8offs". The leading "../" has to go first,
// because copying stops at the first dot and would otherwise give an empty name. Names must also
// stay unique within one instantiation.
std::string row_name(const char* file) {
    std::string s;
    if (strncmp(file, "../", 3) == 0) {
        file += 3;
    }
    for (const char* p = file; *p && *p != '.'; p++) {
        s += isalnum((unsigned char)*p) ? *p : '_';
    }
    return s;
}

// Compares two files decoded by the same reader. The references themselves (rgb24, pal8, pal4 and
// pal1) are checked against their own bytes in BitmapSuiteDirect.
class BitmapSuiteGood : public ::testing::TestWithParam<same_picture> {};

TEST_P(BitmapSuiteGood, ShowsTheSamePictureAsItsReference) {
    const same_picture& c = GetParam();
    log_capture log;
    qo_bitmap bmp;
    qo_bitmap ref;
    // These four checks end the test on failure, because largest_difference needs two buffers of
    // the same size.
    ASSERT_EQ(1, bmp.read(sample(std::string("g/") + c.file).c_str())) << c.file << " was refused";
    ASSERT_EQ(1, ref.read(sample(std::string("g/") + c.reference).c_str())) << c.reference << " was refused";
    ASSERT_EQ(ref.get_width(), bmp.get_width()) << c.file;
    ASSERT_EQ(ref.get_height(), bmp.get_height()) << c.file;
    EXPECT_LE(largest_difference(bmp, ref), c.tolerance)
        << c.file << " differs from " << c.reference << " (" << c.why << ")";
    EXPECT_EQ(32, bmp.m_bmi.bmiHeader.biBitCount) << c.file;
    // The buffer is always described as bottom-up, so the height is positive even for
    // pal8topdown.bmp, whose file states a negative one.
    EXPECT_GT(bmp.m_bmi.bmiHeader.biHeight, 0) << c.file;
    EXPECT_TRUE(log.messages().empty()) << c.file;
}

// Five bits give steps of 255 / 31, about 8.2, so a channel rounded to the nearest step is off by
// at most 4. Rows with tolerance 0 lose nothing in their encoding and must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Samples, BitmapSuiteGood,
    ::testing::Values(
        same_picture{"rgb24pal.bmp", "rgb24.bmp", 0, "24 bits after an unused colour table"},
        same_picture{"rgb32.bmp", "rgb24.bmp", 0, "32 bits"},
        same_picture{"rgb32bf.bmp", "rgb24.bmp", 0, "32 bits with masks after the header"},
        same_picture{"rgb32bfdef.bmp", "rgb24.bmp", 0, "32 bits with the default masks"},
        // Five bits per channel: within half a step of the 8-bit picture.
        same_picture{"rgb16.bmp", "rgb24.bmp", 4, "16 bits, 5-5-5"},
        same_picture{"rgb16bfdef.bmp", "rgb24.bmp", 4, "16 bits, 5-5-5 masks"},
        same_picture{"rgb16-565.bmp", "rgb24.bmp", 4, "16 bits, 5-6-5 masks"},
        same_picture{"rgb16-565pal.bmp", "rgb24.bmp", 4, "16 bits, 5-6-5 masks and a colour table"},
        same_picture{"pal8-0.bmp", "pal8.bmp", 0, "8 bits, biClrUsed 0"},
        same_picture{"../q/pal8offs.bmp", "pal8.bmp", 0, "rows placed by bfOffBits after a gap"},
        same_picture{"pal8rle.bmp", "pal8.bmp", 0, "RLE8"},
        same_picture{"pal8topdown.bmp", "pal8.bmp", 0, "8 bits, top-down"},
        same_picture{"pal8v4.bmp", "pal8.bmp", 0, "8 bits, 108-byte header"},
        same_picture{"pal8v5.bmp", "pal8.bmp", 0, "8 bits, 124-byte header"},
        same_picture{"pal4rle.bmp", "pal4.bmp", 0, "RLE4"},
        same_picture{"pal1wb.bmp", "pal1.bmp", 0, "1 bit, colour table in the other order"}),
    [](const ::testing::TestParamInfo<same_picture>& info) { return row_name(info.param.file); });

// Every uncompressed paletted or 24/32-bit good file, pixel for pixel against
// the format read directly from the file's bytes.
class BitmapSuiteDirect : public ::testing::TestWithParam<const char*> {};

TEST_P(BitmapSuiteDirect, MatchesTheBytesOfTheFile) {
    const std::string path = sample(std::string("g/") + GetParam());
    const std::string d = read_file(path);
    qo_bitmap bmp;
    ASSERT_EQ(1, bmp.read(path.c_str())) << GetParam() << " was refused";
    // Width and height are compared before the pixels, with the sign of a top-down height removed,
    // so the loops below stay within what the file describes.
    ASSERT_EQ((int32_t)u32(d, 18), bmp.get_width());
    ASSERT_EQ(std::abs((int32_t)u32(d, 22)), bmp.get_height());
    int wrong = 0;
    for (int y = 0; y < bmp.get_height(); y++) {
        for (int x = 0; x < bmp.get_width(); x++) {
            // `wrong` grows only when the colours differ, since && stops before it otherwise.
            // Every mismatch is counted, but only the first five are printed.
            if (pixel(bmp, x, y) != pixel_from_file(d, x, y) && wrong++ < 5) {
                ADD_FAILURE() << GetParam() << " pixel (" << x << "," << y << ") is " << std::hex
                              << pixel(bmp, x, y) << ", the file says " << pixel_from_file(d, x, y);
            }
        }
    }
    EXPECT_EQ(0, wrong) << GetParam();
}

// Only files that pixel_from_file can follow belong here: it knows neither run-length data nor
// channel masks, and it would take a 16-bit pixel for a table index.
INSTANTIATE_TEST_SUITE_P(Samples, BitmapSuiteDirect,
                         ::testing::Values("pal1.bmp", "pal1bg.bmp", "pal1wb.bmp", "pal4.bmp", "pal4gs.bmp",
                                           "pal8.bmp", "pal8-0.bmp", "pal8gs.bmp", "pal8nonsquare.bmp",
                                           "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp", "pal8w124.bmp",
                                           "pal8w125.bmp", "pal8w126.bmp", "rgb24.bmp", "rgb24pal.bmp",
                                           "rgb32.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return row_name(info.param);
                         });

// Fixed values that depend on neither the reader nor pixel_from_file. Points far apart on both
// axes expose a mirrored or upside-down picture, and the run-length and top-down files must give
// the same colour at the same place as pal8.bmp.
TEST(BitmapSuiteValues, PixelsReadOffTheFilesByHand) {
    struct {
        const char* file;
        int x, y;
        DWORD color;
    } cases[] = {
        {"rgb24.bmp", 0, 0, 0xFF0000},         {"rgb24.bmp", 126, 0, 0x9F9FBD},
        {"rgb24.bmp", 0, 63, 0x000000},        {"rgb24.bmp", 126, 63, 0x60607E},
        {"rgb24.bmp", 63, 32, 0xFFFFFF},       {"pal8.bmp", 0, 0, 0xFF0000},
        {"pal8.bmp", 126, 0, 0x99AACC},        {"pal8.bmp", 126, 63, 0x665566},
        {"pal8.bmp", 10, 50, 0x335566},        {"pal8rle.bmp", 126, 0, 0x99AACC},
        {"pal8topdown.bmp", 10, 50, 0x335566},
    };
    for (const auto& c : cases) {
        qo_bitmap bmp;
        ASSERT_EQ(1, bmp.read(sample(std::string("g/") + c.file).c_str())) << c.file;
        EXPECT_EQ(c.color, pixel(bmp, c.x, c.y)) << c.file << " (" << c.x << "," << c.y << ")";
    }
}

// Files a reader may take or leave, and files that are broken: each one is
// either decoded into a consistent picture or refused, and nothing is read or
// written outside a buffer (the sanitizer builds check that part).
struct suite_file {
    // `file` includes its folder, and `decoded` is the value read must return: 1 for a picture, 0
    // for a refusal.
    const char* file;
    int decoded;
    const char* why;
};

std::ostream& operator<<(std::ostream& os, const suite_file& c) {
    return os << c.file;
}

class BitmapSuiteOdd : public ::testing::TestWithParam<suite_file> {};

// Checks the outcome and its consistency, not the colours. A decoded file must have a positive
// size, a header that agrees with it and an empty log; a refused one must leave no buffer and at
// least one report.
TEST_P(BitmapSuiteOdd, IsDecodedOrRefusedAsChosen) {
    const suite_file& c = GetParam();
    log_capture log;
    qo_bitmap bmp;
    const std::string path = sample(c.file);
    const int result = bmp.read(path.c_str());
    EXPECT_EQ(c.decoded, result) << c.file << (c.decoded ? " was refused" : " was decoded") << ": " << c.why;
    if (result) {
        EXPECT_GT(bmp.get_width(), 0) << c.file;
        EXPECT_GT(bmp.get_height(), 0) << c.file;
        EXPECT_EQ((DWORD)(4 * bmp.get_width() * bmp.get_height()), bmp.m_bmi.bmiHeader.biSizeImage) << c.file;
        EXPECT_EQ(bmp.get_height(), bmp.m_bmi.bmiHeader.biHeight) << c.file;
        EXPECT_TRUE(log.messages().empty()) << c.file;
    } else {
        EXPECT_EQ(nullptr, bmp.m_buf_bmp) << c.file;
        const std::vector<std::string> lines = log.messages();
        // Ends the test when the list is empty, because back() below needs an element.
        ASSERT_FALSE(lines.empty()) << c.file << " was refused without a report";
        // Only the last line is compared, since an inner step may have reported its own reason
        // first, as happens with a core header.
        EXPECT_EQ("*qo_bitmap::read(" + path + "): Not Windows DIB", lines.back()) << c.file;
    }
}

// The test name skips the two characters of "q/", so every entry must begin with a one-letter
// folder and a slash.
INSTANTIATE_TEST_SUITE_P(
    Questionable, BitmapSuiteOdd,
    ::testing::Values(suite_file{"q/pal1huffmsb.bmp", 0, "Huffman compression"},
                      suite_file{"q/pal1p1.bmp", 1, "1 bit with a one-entry table"},
                      suite_file{"q/pal2.bmp", 0, "2 bits per pixel"},
                      suite_file{"q/pal2color.bmp", 0, "2 bits per pixel"},
                      suite_file{"q/pal4rlecut.bmp", 1, "RLE4 that stops early: the rest is entry 0"},
                      suite_file{"q/pal4rletrns.bmp", 1, "RLE4 with skipped pixels: entry 0"},
                      suite_file{"q/pal8offs.bmp", 1, "rows placed by bfOffBits"},
                      suite_file{"q/pal8os2-hs.bmp", 0, "core header"},
                      suite_file{"q/pal8os2-sz.bmp", 0, "core header"},
                      suite_file{"q/pal8os2sp.bmp", 0, "core header"},
                      suite_file{"q/pal8os2v2-16.bmp", 0, "16-byte header"},
                      suite_file{"q/pal8os2v2-40sz.bmp", 1, "40-byte header"},
                      suite_file{"q/pal8os2v2-sz.bmp", 1, "64-byte header, uncompressed"},
                      suite_file{"q/pal8os2v2.bmp", 1, "64-byte header, uncompressed"},
                      suite_file{"q/pal8oversizepal.bmp", 1, "more colour entries than 8 bits name"},
                      suite_file{"q/pal8rlecut.bmp", 1, "RLE8 that stops early: the rest is entry 0"},
                      suite_file{"q/pal8rletrns.bmp", 1, "RLE8 with skipped pixels: entry 0"},
                      suite_file{"q/rgb16-231.bmp", 1, "16 bits, 2-3-1 masks"},
                      suite_file{"q/rgb16-3103.bmp", 1, "16 bits, 3-10-3 masks"},
                      suite_file{"q/rgb16faketrns.bmp", 1, "16 bits, unused top bit set"},
                      suite_file{"q/rgb24jpeg.bmp", 0, "JPEG compression"},
                      suite_file{"q/rgb24largepal.bmp", 1, "24 bits after a large unused table"},
                      suite_file{"q/rgb24lprof.bmp", 1, "24 bits with a linked profile"},
                      suite_file{"q/rgb24png.bmp", 0, "PNG compression"},

                      suite_file{"q/rgb24rle24.bmp", 0, "24-bit run-length compression"},
                      suite_file{"q/rgb32-111110.bmp", 1, "32 bits, 11-11-10 masks"},
                      suite_file{"q/rgb32-7187.bmp", 1, "32 bits, 7-18-7 masks"},
                      suite_file{"q/rgb32-xbgr.bmp", 1, "32 bits, masks in another order"},
                      suite_file{"q/rgb32fakealpha.bmp", 1, "32 bits, top byte set"},
                      suite_file{"q/rgb32h52.bmp", 1, "52-byte header holding the masks"},
                      suite_file{"q/rgba16-1924.bmp", 1, "16 bits with alpha mask"},
                      suite_file{"q/rgba16-4444.bmp", 1, "16 bits with alpha mask"},
                      suite_file{"q/rgba16-5551.bmp", 1, "16 bits with alpha mask"},
                      suite_file{"q/rgba32-1.bmp", 1, "32 bits with alpha"},
                      suite_file{"q/rgba32-1010102.bmp", 1, "10-10-10-2"},
                      suite_file{"q/rgba32-2.bmp", 1, "32 bits with alpha"},
                      suite_file{"q/rgba32-61754.bmp", 1, "6-17-5-4 masks"},
                      suite_file{"q/rgba32-81284.bmp", 1, "8-12-8-4 masks"},
                      suite_file{"q/rgba32abf.bmp", 0, "alpha bit-field compression"},
                      suite_file{"q/rgba32h56.bmp", 1, "56-byte header holding the masks"},
                      suite_file{"q/rgba64.bmp", 0, "64 bits per pixel"}),
    [](const ::testing::TestParamInfo<suite_file>& info) { return row_name(info.param.file + 2); });

// Runs the same test on the broken files. A 1 here means that the damaged field is not used or
// that the damage can be contained, as the text of each row says.
INSTANTIATE_TEST_SUITE_P(
    Bad, BitmapSuiteOdd,
    ::testing::Values(suite_file{"b/badbitcount.bmp", 0, "bit count not in the format"},
                      suite_file{"b/badbitssize.bmp", 1, "wrong biSizeImage, which 1 bit does not use"},
                      suite_file{"b/baddens1.bmp", 1, "odd density, only kept"},
                      suite_file{"b/baddens2.bmp", 1, "odd density, only kept"},
                      suite_file{"b/badfilesize.bmp", 1, "wrong bfSize, which is not used"},
                      suite_file{"b/badheadersize.bmp", 1, "header size past 40 that the data holds"},
                      suite_file{"b/badpalettesize.bmp", 0, "colour table runs past the end"},
                      suite_file{"b/badplanes.bmp", 1, "planes of the file not kept"},
                      suite_file{"b/badrle.bmp", 1, "broken RLE8 stream: clipped to the picture"},
                      suite_file{"b/badrle4.bmp", 1, "broken RLE4 stream: clipped to the picture"},
                      suite_file{"b/badrle4bis.bmp", 1, "broken RLE4 stream: clipped to the picture"},
                      suite_file{"b/badrle4ter.bmp", 1, "broken RLE4 stream: clipped to the picture"},
                      suite_file{"b/badrlebis.bmp", 1, "broken RLE8 stream: clipped to the picture"},
                      suite_file{"b/badrleter.bmp", 1, "broken RLE8 stream: clipped to the picture"},
                      suite_file{"b/badwidth.bmp", 0, "negative width"},
                      suite_file{"b/pal8badindex.bmp", 0, "pixel values past the colour table"},
                      suite_file{"b/reallybig.bmp", 0, "larger than 16384 pixels"},
                      suite_file{"b/rgb16-880.bmp", 1, "16 bits, 8-8-0 masks"},
                      suite_file{"b/rletopdown.bmp", 0, "top-down RLE"},
                      suite_file{"b/shortfile.bmp", 0, "rows cut short"}),
    [](const ::testing::TestParamInfo<suite_file>& info) { return row_name(info.param.file + 2); });

// ---- Where the rows are -------------------------------------------------------

// A 2 x 2 8-bit picture, rows 4 bytes each: bottom 1, 0; top 0, 1.
bmp_bytes two_colours() {
    bmp_bytes f;
    f.width = 2;
    f.height = 2;
    f.bits = 8;
    f.clr_used = 2;
    f.colors = {0x111111, 0x222222};
    // Each row is two indices and two padding bytes. The whole file is 14 + 40 + 8 + 8 = 70 bytes,
    // with the rows starting at 62.
    f.pixels = bytes({1, 0, 0, 0, 0, 1, 0, 0});
    return f;
}

// Copies the words in buffer order, bottom row first, so expected lists have to start with the
// bottom row as well.
std::vector<DWORD> buffer_words(const qo_bitmap& bmp) {
    return std::vector<DWORD>(bmp.m_buf_bmp, bmp.m_buf_bmp + (size_t)bmp.m_width * bmp.m_height);
}

TEST_F(BitmapRead, RowsStartWhereTheFileHeaderSaysWhenTheyFitThere) {
    // Indices 1, 0 of the bottom row come first, then 0, 1 of the top row. All the cases below
    // show this same picture, wherever their offset points.
    const std::vector<DWORD> expected = {0x222222, 0x111111, 0x111111, 0x222222};
    // Gap bytes are valid indices, so rows taken from the gap would still decode.
    const std::string gap = bytes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // File header, info header and two table entries: 62. The 8 bytes of rows end the file at 70
    // when there is no gap.
    const size_t rows_after_table = 14 + 40 + 8;
    struct {
        const char* name;
        std::string gap;
        int64_t off_bits;  // -1: where the rows are
    } cases[] = {
        {"GapBeforeTheRows", gap, -1},
        {"RowsRightAfterTheTable", "", -1},
        // Otherwise the rows follow the table.
        {"OffsetInsideTheTable", "", (int64_t)rows_after_table - 4},
        {"OffsetInsideTheHeader", "", 20},
        {"OffsetZero", "", 0},
        {"OffsetAtTheEnd", "", (int64_t)(rows_after_table + 8)},
        {"RowsWouldRunPastTheEnd", "", (int64_t)rows_after_table + 3},
        {"OffsetOfFourGigabytes", "", 0xFFFFFFFF},
    };
    // An offset is followed only if it lies past the table and the rows fit behind it. With 65,
    // the rows would end at 65 + 8 = 73, past the 70 bytes of the file, so they are taken from 62
    // instead. Rows wrongly read from the gap would all be 0x222222.
    for (const auto& c : cases) {
        bmp_bytes f = two_colours();
        f.gap = c.gap;
        f.off_bits = c.off_bits;
        ASSERT_EQ(1, read_bytes(f.file())) << c.name;
        EXPECT_EQ(expected, buffer_words(m_bmp)) << c.name;
    }

    bmp_bytes rgb;
    rgb.width = 1;
    rgb.pixels = bytes({0x10, 0x20, 0x30, 0});
    // Taken from the gap, the pixel would be 0x7F7F7F. The right bytes 0x10, 0x20, 0x30 are blue,
    // green and red, hence 0x302010.
    rgb.gap = std::string(100, '\x7F');
    ASSERT_EQ(1, read_bytes(rgb.file()));
    EXPECT_EQ(std::vector<DWORD>({0x302010}), buffer_words(m_bmp)) << "24 bits after profile data";

    bmp_bytes rle = two_colours();
    rle.compression = BI_RLE8;
    rle.gap = bytes({0, 1, 0, 1});  // two end marks
    // Two pixels of entry 1, end of line, two pixels of entry 0, end of picture. Decoding from the
    // gap would stop at once on its end mark and leave entry 0 everywhere, so the bottom row shows
    // which data was used.
    rle.pixels = bytes({2, 1, 0, 0, 2, 0, 0, 1});
    ASSERT_EQ(1, read_bytes(rle.file()));
    EXPECT_EQ(std::vector<DWORD>({0x222222, 0x222222, 0x111111, 0x111111}), buffer_words(m_bmp)) << "RLE8";
    EXPECT_TRUE(m_log.messages().empty());
}

// ---- Limits the caller sets --------------------------------------------------

// A run-length file that claims side x side pixels and holds only its end mark.
std::string claims_a_lot(int32_t width, int32_t height) {
    // The file is 14 + 40 + 4 + 2 = 60 bytes whatever size it claims. Run-length data may stop
    // early, so the length of the file cannot disprove the claim, and only a limit on the size
    // keeps a large buffer from being allocated.
    bmp_bytes f;
    f.width = width;
    f.height = height;
    f.bits = 8;
    f.compression = BI_RLE8;
    f.clr_used = 1;
    f.colors = {0xFFFFFF};
    f.pixels = bytes({0, 1});
    return f.file();
}

// A limit is the largest size still accepted, on each side separately. Limits given by the caller
// replace the default ones, so 20000 x 2 is read when the caller allows it.
TEST_F(BitmapRead, PicturesPastTheCallersLimitsAreRefused) {
    bmp_bytes wide;
    wide.width = 1025;
    wide.height = 1;
    // One row of 1025 * 3 = 3075 bytes, padded with one byte to 3076.
    wide.pixels = std::string(3 * 1025 + 1, '\0');
    bmp_bytes tall = wide;
    tall.width = 1;
    tall.height = 1025;
    // Here each row is one pixel of three bytes padded to 4, and there are 1025 of them.
    tall.pixels = std::string(4 * 1025, '\0');
    bmp_bytes tall_top_down = tall;
    // The height is told back without its sign, so the caller sees 1025 for this file too.
    tall_top_down.height = -1025;
    struct {
        const char* name;
        std::string file;
        int width, height;  // the limits
        int result;
        int stated_width, stated_height;  // told back when refused
    } cases[] = {
        {"WidthAtTheLimit", wide.file(), 1025, 1024, 1, 0, 0},
        {"WidthPastIt", wide.file(), 1024, 1024, 0, 1025, 1},
        {"HeightAtTheLimit", tall.file(), 1024, 1025, 1, 0, 0},
        {"HeightPastIt", tall.file(), 1024, 1024, 0, 1, 1025},
        {"TopDownPastIt", tall_top_down.file(), 1024, 1024, 0, 1, 1025},
        {"RunLengthClaimingAGigabyte", claims_a_lot(16384, 16384), 1024, 1024, 0, 16384, 16384},
        {"RunLengthWithinTheLimit", claims_a_lot(1024, 1024), 1024, 1024, 1, 0, 0},
        {"PastTheDefaultLimits", claims_a_lot(20000, 2), 20000, 2, 1, 0, 0},
        {"PastAnyPicture", claims_a_lot(1, 2000000000), 1024, 1024, 0, 1, 2000000000},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_path = m_dir.file("course.bmp");
        write_file(m_path, c.file);
        // Starting from -1 shows that read writes both values in every case: 0 after success, the
        // stated size after a refusal for the limits.
        int w = -1;
        int h = -1;
        EXPECT_EQ(c.result, m_bmp.read(m_path.c_str(), c.width, c.height, &w, &h)) << c.name;
        // The caller that asks for the size tells a picture past its limits:
        // the reader reports nothing.
        EXPECT_TRUE(m_log.messages().empty()) << c.name;
        if (!c.result) {
            // Without the two size pointers the same refusal is reported as usual, because the
            // caller has no other way to learn of it.
            qo_bitmap quiet;
            EXPECT_EQ(0, quiet.read(m_path.c_str(), c.width, c.height)) << c.name;
            EXPECT_EQ(std::vector<std::string>({report("qo_bitmap::read(%s): Not Windows DIB\n")}),
                      reports(m_log))
                << c.name;
            m_log.clear();
        }
        EXPECT_EQ(c.stated_width, w) << c.name;
        EXPECT_EQ(c.stated_height, h) << c.name;
        if (!c.result) {
            EXPECT_EQ(nullptr, m_bmp.m_buf_bmp) << c.name;
        }
        // The same from the bytes in memory.
        w = -1;
        // Set back to -1 so that values left by the file read cannot pass for those of
        // read_memory.
        h = -1;
        qo_bitmap memory;
        EXPECT_EQ(c.result, memory.read_memory(c.file.data(), c.file.size(), c.width, c.height, &w, &h))
            << c.name;
        EXPECT_EQ(c.stated_width, w) << c.name;
        EXPECT_EQ(c.stated_height, h) << c.name;
    }
    // The default limits are 16384 on each side.
    EXPECT_EQ(0, read_bytes(claims_a_lot(16385, 1)));
    EXPECT_EQ(1, read_bytes(claims_a_lot(16384, 1)));
}

// A pipe states no size: the picture is read until the data ends, and one
// past the limits is still told from its headers.
TEST_F(BitmapRead, PipeIsReadToItsEnd) {
    ORVIK_LINUX_ONLY("a pipe named through /dev/fd");
#ifndef _WIN32
    struct {
        const char* name;
        std::string file;
        int result;
        int stated_width;
    } cases[] = {
        {"TwoByTwo", two_by_two().file(), 1, 0},
        {"PastTheLimits", claims_a_lot(2000, 3), 0, 2000},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        // The whole file is written before anything reads it. That works because these files are
        // tiny and fit in the pipe's buffer; a larger one would block here for good.
        ASSERT_EQ((ssize_t)c.file.size(), write(fds[1], c.file.data(), c.file.size())) << c.name;
        // The writing end must be closed before the read, or the reader would wait for more data
        // and never reach the end.
        close(fds[1]);
        int w = -1;
        int h = -1;
        std::string name = "/dev/fd/" + std::to_string(fds[0]);
        EXPECT_EQ(c.result, m_bmp.read(name.c_str(), 1024, 1024, &w, &h)) << c.name;
        close(fds[0]);
        EXPECT_EQ(c.stated_width, w) << c.name;
        if (c.result) {
            EXPECT_EQ(2, m_bmp.get_width());
            // Index 2 is the top-left pixel, red, which comes from the last row in the file and so
            // shows that the data was read through.
            EXPECT_EQ(0x00FF0000u, m_bmp.m_buf_bmp[2] & 0xFFFFFF);
        }
    }
#endif
}

// The first case proves that the replaced operators see the picture buffer at all. Without it, the
// small numbers of the refused cases would prove nothing.
TEST_F(BitmapRead, AllocatesNoMoreThanTheLimitsAllow) {
    struct {
        const char* name;
        int width, height;
        int result;
    } cases[] = {
        // Seen at all: the buffer of a picture at the limits.
        {"AtTheLimits", 1024, 1024, 1},
        {"GigabyteClaimed", 16384, 16384, 0},
        {"Wide", 16384, 2, 0},
    };
    for (const auto& c : cases) {
        m_path = m_dir.file("course.bmp");
        write_file(m_path, claims_a_lot(c.width, c.height));
        // Reset just before the read, so that blocks from earlier cases or from preparing the file
        // do not count.
        g_largest_block = 0;
        EXPECT_EQ(c.result, m_bmp.read(m_path.c_str(), 1024, 1024)) << c.name;
        const size_t buffer = (size_t)c.width * c.height * 4;
        if (c.result) {
            // Exactly 1024 * 1024 * 4 = 4194304 bytes: no other block asked for in these forms may
            // be larger.
            EXPECT_EQ(buffer, g_largest_block.load()) << c.name;
        } else {
            // A refusal has to come before the buffer is asked for. The largest block must stay
            // below 1 GiB for the first refused case, and below 16384 * 2 * 4 = 131072 bytes for
            // the second.
            EXPECT_GT(buffer, g_largest_block.load()) << c.name;
        }
    }
}

// Bytes this process has read through the system so far; -1 where the
// system does not say.
long long bytes_read_so_far() {
#ifdef _WIN32
    IO_COUNTERS io;
    return GetProcessIoCounters(GetCurrentProcess(), &io) ? (long long)io.ReadTransferCount : -1;
#else
    // The "rchar" line counts the bytes returned by read calls, including those served from the
    // cache, so a file just written is counted too. Reading this file adds a little to the count
    // itself.
    FILE* f = fopen("/proc/self/io", "r");
    if (f == nullptr) {
        return -1;
    }
    char line[128];
    // Stays -1 if no line matches, which the caller takes as "not known".
    long long n = -1;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (sscanf(line, "rchar: %lld", &n) == 1) {
            break;
        }
    }
    fclose(f);
    return n;
#endif
}

TEST_F(BitmapRead, APicturePastTheLimitsCostsOnlyItsHeaders) {
    bmp_bytes f;
    f.width = 2048;
    f.height = 512;
    // Rows of 2048 * 3 = 6144 bytes need no padding, so the pixels take 6144 * 512 = 3145728
    // bytes, 3 MiB.
    f.pixels.assign((size_t)2048 * 3 * 512, '\x7F');
    m_path = m_dir.file("course.bmp");
    write_file(m_path, f.file());
    // Wine has the call but counts nothing: reading the file whole must show.
    const long long probe = bytes_read_so_far();
    read_file(m_path);
    const long long before = bytes_read_so_far();
    // The counter is trusted only if reading the file whole moved it by at least the size of the
    // file. Otherwise the upper bound below would hold for the wrong reason, and the test is
    // skipped.
    if (probe < 0 || before - probe < (long long)f.file().size()) {
        GTEST_SKIP() << "the system does not count the bytes read";
    }
    EXPECT_EQ(0, m_bmp.read(m_path.c_str(), 1024, 1024));
    // The bound of 1 MiB is far above what the headers and the reading of the counter need, yet
    // well below the 3 MiB of the file.
    EXPECT_GT(1 << 20, bytes_read_so_far() - before) << "the 3 MiB file was read";
    EXPECT_EQ(std::vector<std::string>({report("qo_bitmap::read(%s): Not Windows DIB\n")}), reports(m_log));
    // Within the limits the same file is read whole.
    const long long whole = bytes_read_so_far();
    EXPECT_EQ(1, m_bmp.read(m_path.c_str(), 2048, 1024));
    // Shows that the counter also follows the reader's own way of reading, so the low figure above
    // was a real saving.
    EXPECT_LE((long long)f.file().size(), bytes_read_so_far() - whole);
}

// read_size applies no limits on the size and needs no rows: 54 bytes, the two headers, are
// enough, and 53 are not. It still refuses headers of a kind the reader does not take, and it
// reports nothing, even on failure.
TEST_F(BitmapRead, SizeComesFromTheHeadersAlone) {
    bmp_bytes top_down = two_by_two();
    top_down.height = -2;
    bmp_bytes core = two_by_two();
    core.bi_size = 12;
    // The smallest 32-bit height appears among the cases because its sign cannot be removed within
    // 32 bits, so it is refused instead of being told as a size.
    bmp_bytes two_bits = two_by_two();
    two_bits.bits = 2;
    struct {
        const char* name;
        std::string file;
        int result, width, height;
    } cases[] = {
        {"WholeFile", two_by_two().file(), 1, 2, 2},
        {"TopDown", top_down.file(), 1, 2, 2},
        {"RunLengthClaimingAGigabyte", claims_a_lot(16384, 16384), 1, 16384, 16384},
        {"PastWhatTheReaderTakes", claims_a_lot(70000, 1 << 30), 1, 70000, 1 << 30},
        {"OnlyTheHeaders", two_by_two().file().substr(0, 54), 1, 2, 2},
        {"HeadersCut", two_by_two().file().substr(0, 53), 0, 0, 0},
        {"NotABitmap", "BA" + two_by_two().file().substr(2), 0, 0, 0},
        {"CoreHeader", core.file(), 0, 0, 0},
        {"TwoBitsPerPixel", two_bits.file(), 0, 0, 0},
        {"HeightMinimum", claims_a_lot(1, INT32_MIN), 0, 0, 0},
    };
    for (const auto& c : cases) {
        m_path = m_dir.file("course.bmp");
        write_file(m_path, c.file);
        int width = 0;
        int height = 0;
        EXPECT_EQ(c.result, qo_bitmap::read_size(m_path.c_str(), &width, &height)) << c.name;
        EXPECT_EQ(c.width, width) << c.name;
        EXPECT_EQ(c.height, height) << c.name;
    }
    int width = 0;
    int height = 0;
    EXPECT_EQ(0, qo_bitmap::read_size(m_dir.file("missing.bmp").c_str(), &width, &height));
    EXPECT_EQ(0, qo_bitmap::read_size(nullptr, &width, &height));
    EXPECT_TRUE(m_log.messages().empty());
}

// ---- What read accepts, draw shows -------------------------------------------

class BitmapReadAndDraw : public ::testing::TestWithParam<const char*> {};

TEST_P(BitmapReadAndDraw, EveryPixelReachesTheCanvas) {
    std::string path;
    temp_dir dir;
    // "planes3" is not a sample but a file made here, whose header states three planes. It must
    // draw like any other, because the plane count of the file is not carried into the picture.
    if (strcmp(GetParam(), "planes3") == 0) {
        bmp_bytes f = two_by_two();
        f.planes = 3;
        path = dir.file("planes3.bmp");
        write_file(path, f.file());
    } else {
        path = sample(GetParam());
    }
    qo_bitmap bmp;
    ASSERT_EQ(1, bmp.read(path.c_str())) << GetParam();
    qo_memory_dc canvas;
    ASSERT_NE(nullptr, canvas.create(bmp.get_width(), bmp.get_height()));
    // draw is expected to return the height of the picture, so any other value counts as not
    // drawn.
    EXPECT_EQ(bmp.get_height(), bmp.draw(canvas.m_hdc, 0, 0)) << GetParam() << " was not drawn";
    int wrong = 0;
    for (int y = 0; y < bmp.get_height(); y++) {
        for (int x = 0; x < bmp.get_width(); x++) {
            const DWORD p = pixel(bmp, x, y);
            // COLORREF keeps red in the lowest byte while the buffer keeps it in bits 16 to 23. A
            // red pixel 0xFF0000 is therefore expected as 0x0000FF, which is also the order of the
            // numbers in the failure text.
            const COLORREF expected = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            // GetPixel counts y from the top, as pixel() does, so the same coordinates name the
            // same point. All mismatches are counted and the first three are printed.
            if (GetPixel(canvas.m_hdc, x, y) != expected && wrong++ < 3) {
                ADD_FAILURE() << GetParam() << " pixel (" << x << "," << y << ") shows " << std::hex
                              << GetPixel(canvas.m_hdc, x, y) << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(0, wrong) << GetParam();
}

// Covers top-down, run-length, masked and offset rows along with the plain formats. The folder
// stays in the test name, so "g/pal8.bmp" becomes "g_pal8".
INSTANTIATE_TEST_SUITE_P(Samples, BitmapReadAndDraw,
                         ::testing::Values("planes3", "b/badplanes.bmp", "g/pal1.bmp", "g/pal4rle.bmp",
                                           "g/pal8.bmp", "g/pal8topdown.bmp", "g/rgb16-565.bmp",
                                           "g/rgb24.bmp", "g/rgb32bf.bmp", "q/pal8offs.bmp",
                                           "q/rgba32-1.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return row_name(info.param);
                         });

}  // namespace
