// The 32-bit picture: header states, sizing, copying, drawing, and turning
// packed bitmap data into pixels.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_decode.h"
#include "log_capture.h"
#include "orvik_platform.h"
#include "test_bitmap_bytes.h"

namespace {

// Reaches the conversion steps that the class keeps to itself.
class open_bitmap : public qo_bitmap {
public:
    using qo_bitmap::convert_pixels;
    using qo_bitmap::row_padding;
};

// Copies the picture's words in buffer order, bottom row first, so that tests can compare whole
// pictures. Without a buffer the result is empty. The cast widens the product before the
// multiplication, so a large picture does not overflow int.
std::vector<DWORD> words(const qo_bitmap& bmp) {
    if (bmp.m_buf_bmp == nullptr) {
        return {};
    }
    return std::vector<DWORD>(bmp.m_buf_bmp, bmp.m_buf_bmp + (size_t)bmp.m_width * bmp.m_height);
}

// Report lines without the line numbers of the checks.
std::vector<std::string> reports(const log_capture& log) {
    // Turns an ending such as "@bitmap.cpp(120)" into "@bitmap.cpp", so the expected texts survive
    // edits to the checked source. The pattern is anchored at the end, and messages of another
    // form pass unchanged.
    static const std::regex line_number("@bitmap\\.cpp\\(\\d+\\)$");
    std::vector<std::string> out;
    for (const std::string& m : log.messages()) {
        out.push_back(std::regex_replace(m, line_number, "@bitmap.cpp"));
    }
    return out;
}

// Hands the bytes to set_dib at an odd address in a block of exactly their
// size, as they lie in a file buffer, so that a misaligned load or a read past
// the end is caught by the sanitizers.
int load_dib(qo_bitmap& bmp, const std::string& dib) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[dib.size() + 1]);
    memcpy(block.get() + 1, dib.data(), dib.size());
    // The block is freed on return, so the image must have copied what it needs by then; the tests
    // read the pixels afterwards. For an empty string the pointer stands at the very end of a
    // one-byte block, so the length has to be checked before any header field is read.
    return bmp.set_dib(reinterpret_cast<BITMAPINFOHEADER*>(block.get() + 1), (int)dib.size());
}

// Checks the one state that a new, a cleared and a refused image share. Its biSize is 44, the size
// of a BITMAPINFO with one colour entry, while an image with pixels has 40 there.
void expect_empty(const qo_bitmap& bmp) {
    const BITMAPINFOHEADER& h = bmp.m_bmi.bmiHeader;
    EXPECT_EQ(0, bmp.m_width);
    EXPECT_EQ(0, bmp.m_height);
    EXPECT_EQ(nullptr, bmp.m_buf_bmp);
    EXPECT_EQ(44u, h.biSize);
    EXPECT_EQ(0, h.biWidth);
    EXPECT_EQ(0, h.biHeight);
    EXPECT_EQ(1, h.biPlanes);
    EXPECT_EQ(32, h.biBitCount);
    EXPECT_EQ(0u, h.biCompression);
    EXPECT_EQ(0u, h.biSizeImage);
    EXPECT_EQ(0, h.biXPelsPerMeter);
    EXPECT_EQ(0, h.biYPelsPerMeter);
    EXPECT_EQ(0u, h.biClrUsed);
    EXPECT_EQ(0u, h.biClrImportant);
    const RGBQUAD& c = bmp.m_bmi.bmiColors[0];
    // Joining the four bytes with OR gives 0 only if each of them is 0.
    EXPECT_EQ(0, c.rgbBlue | c.rgbGreen | c.rgbRed | c.rgbReserved);
}

// The header that describes a w x h buffer of 32-bit pixels.
void expect_32bit_header(const qo_bitmap& bmp, int w, int h) {
    // The height is expected positive because the buffer is kept bottom row first, even when the
    // file was top-down. The image size has no padding, as rows of 32-bit pixels always end on a
    // 4-byte boundary: 3 x 2 gives 24.
    const BITMAPINFOHEADER& b = bmp.m_bmi.bmiHeader;
    EXPECT_EQ(40u, b.biSize);
    EXPECT_EQ(w, b.biWidth);
    EXPECT_EQ(h, b.biHeight);
    EXPECT_EQ(32, b.biBitCount);
    EXPECT_EQ((DWORD)BI_RGB, b.biCompression);
    EXPECT_EQ((DWORD)(4 * w * h), b.biSizeImage);
    EXPECT_EQ(0u, b.biClrUsed);
}

TEST(BitmapImage, StartsAndClearsEmpty) {
    qo_bitmap bmp;
    expect_empty(bmp);
    ASSERT_EQ(1, bmp.create(4, 4));
    bmp.clear();
    expect_empty(bmp);
}

TEST(BitmapImage, CreateDescribesItsBuffer) {
    qo_bitmap bmp;
    ASSERT_EQ(1, bmp.create(3, 2));
    EXPECT_EQ(3, bmp.get_width());
    EXPECT_EQ(2, bmp.get_height());
    ASSERT_NE(nullptr, bmp.m_buf_bmp);
    expect_32bit_header(bmp, 3, 2);
    EXPECT_EQ(24u, bmp.m_bmi.bmiHeader.biSizeImage);
    EXPECT_EQ(1, bmp.m_bmi.bmiHeader.biPlanes);
    EXPECT_EQ(0, bmp.m_bmi.bmiHeader.biXPelsPerMeter);
    EXPECT_EQ(0u, bmp.m_bmi.bmiHeader.biClrImportant);
    // Every word of the buffer can be written.
    for (int i = 0; i < 6; i++) {
        // Writes 3 x 2 = 6 words, the full extent of the buffer, so a memory checker would notice
        // an allocation that is too small.
        bmp.m_buf_bmp[i] = (DWORD)i;
    }
}

TEST(BitmapImage, CreateAtTheSameSizeKeepsThePixels) {
    qo_bitmap bmp;
    ASSERT_EQ(1, bmp.create(2, 2));
    for (int i = 0; i < 4; i++) {
        bmp.m_buf_bmp[i] = 0x12345600u + i;
    }
    // The address is kept to prove that a second create at the same size neither reallocates nor
    // wipes the pixels. Callers can therefore call it again without losing the picture.
    DWORD* before = bmp.m_buf_bmp;
    ASSERT_EQ(1, bmp.create(2, 2));
    EXPECT_EQ(before, bmp.m_buf_bmp);
    EXPECT_EQ(std::vector<DWORD>({0x12345600u, 0x12345601u, 0x12345602u, 0x12345603u}), words(bmp));

    ASSERT_EQ(1, bmp.create(1, 3));
    EXPECT_EQ(1, bmp.get_width());
    EXPECT_EQ(3, bmp.get_height());
    expect_32bit_header(bmp, 1, 3);
}

TEST(BitmapImage, CreateRefusesSizesItCannotHold) {
    struct {
        int width, height;
    } cases[] = {{-1, 2}, {2, -1}, {-5, -5}, {70000, 70000}, {0x7FFFFFFF, 2}, {65536, 16384}};
    for (const auto& c : cases) {
        qo_bitmap bmp;
        // Starting from a valid picture shows that a refused size also drops the old one: the
        // image ends empty, not at its former size.
        ASSERT_EQ(1, bmp.create(2, 2));
        EXPECT_EQ(0, bmp.create(c.width, c.height)) << c.width << " x " << c.height;
        expect_empty(bmp);
    }
}

TEST(BitmapImage, CopyFromMakesAnEqualPicture) {
    qo_bitmap source;
    ASSERT_EQ(1, source.create(2, 2));
    const DWORD pixels[4] = {0x01020304u, 0xFF0000u, 0x00FF00u, 0x8000FFu};
    memcpy(source.m_buf_bmp, pixels, sizeof pixels);

    qo_bitmap copy;
    // The target starts at another size, so this first copy has to replace its buffer. The second
    // copy below finds equal sizes and must reuse the buffer.
    ASSERT_EQ(1, copy.create(5, 5));
    ASSERT_EQ(1, copy.copy_from(source));
    EXPECT_EQ(2, copy.get_width());
    EXPECT_EQ(2, copy.get_height());
    EXPECT_EQ(words(source), words(copy));
    EXPECT_NE(source.m_buf_bmp, copy.m_buf_bmp);
    expect_32bit_header(copy, 2, 2);

    // Same size: only the words change.
    source.m_buf_bmp[0] = 0xABCDEFu;
    DWORD* before = copy.m_buf_bmp;
    ASSERT_EQ(1, copy.copy_from(source));
    EXPECT_EQ(before, copy.m_buf_bmp);
    EXPECT_EQ(words(source), words(copy));

    // Copying an image onto itself must leave it intact; releasing the target before reading the
    // source would destroy the pixels.
    ASSERT_EQ(1, copy.copy_from(copy));
    EXPECT_EQ(words(source), words(copy));
}

TEST(BitmapImage, CopyFromAnEmptySourceEmptiesTheImage) {
    qo_bitmap empty;
    qo_bitmap copy;
    ASSERT_EQ(1, copy.create(5, 5));
    EXPECT_EQ(1, copy.copy_from(empty));
    expect_empty(copy);
}

TEST(BitmapImage, CopyFromKeepsItsOwnHeader) {
    bmp_bytes file;
    file.width = 1;
    file.height = 1;
    file.pixels = bytes({1, 2, 3, 0});
    qo_bitmap source;
    ASSERT_EQ(1, load_dib(source, file.dib()));
    // The file's resolution reaches the loaded image but not the copy, whose header is built anew
    // for its buffer. Only the size and the pixels travel. The bytes 1, 2, 3 are blue, green and
    // red, hence 0x030201.
    EXPECT_EQ(2835, source.m_bmi.bmiHeader.biXPelsPerMeter);
    qo_bitmap copy;
    ASSERT_EQ(1, copy.copy_from(source));
    EXPECT_EQ(0, copy.m_bmi.bmiHeader.biXPelsPerMeter);
    EXPECT_EQ(std::vector<DWORD>({0x030201u}), words(copy));
}

TEST(BitmapImage, RowPadding) {
    struct {
        int width, bits, padding;
    } cases[] = {
        {10, 1, 2}, {3, 24, 3}, {5, 8, 3},  {4, 8, 0},  {1, 1, 3},  {8, 1, 3},  {33, 1, 3}, {3, 4, 2},
        {1, 4, 3},  {8, 4, 0},  {2, 16, 0}, {3, 16, 2}, {1, 24, 1}, {4, 24, 0}, {7, 32, 0},
    };
    for (const auto& c : cases) {
        // The padding fills a row up to a multiple of 4 bytes after its bits are rounded up to
        // whole bytes. Ten 1-bit pixels take 2 bytes and need 2 more; 33 take 5 and need 3; three
        // 24-bit pixels take 9 and need 3.
        EXPECT_EQ(c.padding, open_bitmap::row_padding(c.width, c.bits))
            << c.width << " at " << c.bits << " bits";
    }
}

// ---- Drawing ----------------------------------------------------------------

class BitmapDraw : public ::testing::Test {
protected:
    // Static, because the handler is a plain function pointer without an object. The counter is
    // therefore shared by the tests of this fixture, and SetUp sets it back to 0.
    static void count_beep(UINT) { s_beeps++; }
    void SetUp() override {
        s_beeps = 0;
        m_old_beep = orvik_set_beep_handler(count_beep);
#ifdef _WIN32
        // A top-down section bitmap, whose pixels the test reads.
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 8;
        // A negative height puts the top row first in memory, so pixel (x, y) lies at y * 8 + x,
        // just as in the surface used on the other platform.
        info.bmiHeader.biHeight = -8;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(nullptr, m_section);
        // The section bitmap owns this memory, so the pointer is valid only until TearDown deletes
        // the bitmap.
        m_pixels = static_cast<uint32_t*>(bits);
        m_dc = CreateCompatibleDC(nullptr);
        m_old_bitmap = SelectObject(m_dc, m_section);
#else
        m_surface.assign(8 * 8, 0);
        m_pixels = m_surface.data();
        m_dc = orvik_create_surface_dc(m_pixels, 8, 8, 8);
#endif
        // Marks the whole surface with a grey that the drawn pictures do not use, so untouched()
        // can count the pixels that no drawing reached.
        std::fill(m_pixels, m_pixels + 8 * 8, 0xCCCCCCu);
        ASSERT_NE(nullptr, m_dc);
    }
    void TearDown() override {
#ifdef _WIN32
        // The old bitmap goes back into the context first, because a bitmap cannot be deleted
        // properly while it is still selected into one.
        SelectObject(m_dc, m_old_bitmap);
        DeleteObject(m_section);
#endif
        DeleteDC(m_dc);
        orvik_set_beep_handler(m_old_beep);
    }
    // Reads a surface pixel as 0xRRGGBB. The top byte is masked off because it carries no colour
    // in a 32-bit surface and drawing may leave anything there.
    DWORD at(int x, int y) const {
        flush();
        return m_pixels[y * 8 + x] & 0xFFFFFF;
    }
    // Counts the pixels that still have the marker colour: 64 means nothing was drawn, and a 2 x 2
    // picture leaves 60. A picture that used 0xCCCCCC itself would spoil the count.
    int untouched() const {
        flush();
        int n = 0;
        for (int i = 0; i < 8 * 8; ++i) {
            n += (m_pixels[i] & 0xFFFFFF) == 0xCCCCCC;
        }
        return n;
    }
    static void flush() {
#ifdef _WIN32
        GdiFlush();  // drawing on a section bitmap may be batched
#endif
    }

    static int s_beeps;
    orvik_beep_handler m_old_beep = nullptr;
    log_capture m_log;
#ifdef _WIN32
    HBITMAP m_section = nullptr;
    HGDIOBJ m_old_bitmap = nullptr;
#else
    std::vector<uint32_t> m_surface;
#endif
    uint32_t* m_pixels = nullptr;
    HDC m_dc = nullptr;
};
int BitmapDraw::s_beeps = 0;

TEST_F(BitmapDraw, EmptyImageDrawsNothing) {
    qo_bitmap bmp;
    EXPECT_EQ(0, bmp.draw(m_dc, 0, 0, 4, 4));
    EXPECT_EQ(0, bmp.draw(m_dc, 0, 0));
    EXPECT_EQ(64, untouched());
    // An empty image is an ordinary case and stays silent, unlike an image that has a size but no
    // buffer, which the next test expects to be logged.
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(BitmapDraw, MissingBufferIsReported) {
    qo_bitmap bmp;
    // Sets a size by hand without create, which gives a state the class should not reach by
    // itself: dimensions but no pixels. Drawing must report it, beep once and leave the surface
    // alone.
    bmp.m_width = 2;
    bmp.m_height = 2;
    EXPECT_EQ(0, bmp.draw(m_dc, 0, 0));
    EXPECT_EQ(std::vector<std::string>({"*assert(m_buf_bmp!=0)@bitmap.cpp"}), reports(m_log));
    EXPECT_EQ(1, s_beeps);
    EXPECT_EQ(64, untouched());
    // Takes the made-up size away again, so the image is consistent when it is destroyed.
    bmp.m_width = 0;
    bmp.m_height = 0;
}

// A 2 x 2 picture: top row red, green; bottom row blue, white.
void four_colours(qo_bitmap& bmp) {
    // Words are 0xRRGGBB and the bottom row comes first, so words 0 and 1 are blue and white and
    // words 2 and 3 red and green. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(1, bmp.create(2, 2));
    bmp.m_buf_bmp[0] = 0x0000FF;
    bmp.m_buf_bmp[1] = 0xFFFFFF;
    bmp.m_buf_bmp[2] = 0xFF0000;
    bmp.m_buf_bmp[3] = 0x00FF00;
}

TEST_F(BitmapDraw, ZeroSizesMeanTheImagesOwnSize) {
    qo_bitmap bmp;
    four_colours(bmp);
    EXPECT_EQ(2, bmp.draw(m_dc, 3, 1, 0, 0));
    // The buffer's second row lands at the upper surface row, y = 1, and its first row below it at
    // y = 2. An unflipped drawing would swap the two pairs.
    EXPECT_EQ(0xFF0000u, at(3, 1));
    EXPECT_EQ(0x00FF00u, at(4, 1));
    EXPECT_EQ(0x0000FFu, at(3, 2));
    EXPECT_EQ(0xFFFFFFu, at(4, 2));
    EXPECT_EQ(60, untouched());
}

TEST_F(BitmapDraw, StretchesToTheGivenSize) {
    qo_bitmap bmp;
    four_colours(bmp);
    EXPECT_NE(0, bmp.draw(m_dc, 0, 0, 4, 4));
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            // At twice the size each source pixel covers a 2 x 2 block with no blending: (3, 0) is
            // green and (0, 3) is blue. The 16 pixels covered leave 64 - 16 = 48 untouched.
            DWORD expected = y < 2 ? (x < 2 ? 0xFF0000u : 0x00FF00u) : (x < 2 ? 0x0000FFu : 0xFFFFFFu);
            EXPECT_EQ(expected, at(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(48, untouched());
    EXPECT_EQ(0, s_beeps);
}

// Through a memory context and back with GetPixel, which speaks 0x00BBGGRR.
TEST_F(BitmapDraw, IntoAMemoryContext) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // Made from the screen's context, because a fresh memory context holds a monochrome bitmap and
    // a surface compatible with that would lose the colours.
    HBITMAP surface = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(nullptr, dc);
    ASSERT_NE(nullptr, surface);
    HGDIOBJ old = SelectObject(dc, surface);
    qo_bitmap bmp;
    four_colours(bmp);
    EXPECT_EQ(2, bmp.draw(dc, 1, 2));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, 2));
    EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 2, 2));
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 1, 3));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 2, 3));
    // The context's own bitmap is selected back before the surface is deleted, and the context
    // goes last.
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
}

// ---- Packed data to pixels ---------------------------------------------------

// One decoding case: the bytes after the file header and the buffer they give,
// bottom row first.
struct decode_case {
    const char* name;
    std::string dib;
    int width, height;
    std::vector<DWORD> pixels;
};

// Lets the test framework print a case by its name instead of dumping the bytes of the structure.
std::ostream& operator<<(std::ostream& os, const decode_case& c) {
    return os << c.name;
}

// Builds a colour table whose entries all differ and whose top byte is often not 0. Entry 18
// (0x12) is 0x02121212. A decoder that drops or clears an entry's fourth byte fails against it.
std::vector<uint32_t> ramp(int n) {
    std::vector<uint32_t> c;
    for (int i = 0; i < n; i++) {
        c.push_back((uint32_t)i * 0x010101u + ((uint32_t)(i & 0x0F) << 24));
    }
    return c;
}

std::vector<decode_case> decode_cases() {
    std::vector<decode_case> cases;
    const std::vector<uint32_t> c = ramp(256);
    bmp_bytes f;

    // Bottom row blue, green; top row red, white; 6 bytes and 2 of padding each.
    f = bmp_bytes();
    f.width = 2;
    f.height = 2;
    // The 0xEE bytes are padding. They are not 0, so a decoder that took them for pixels, or began
    // the next row too early, would show it.
    f.pixels = bytes({255, 0, 0, 0, 255, 0, 0xEE, 0xEE, 0, 0, 255, 255, 255, 255, 0xEE, 0xEE});
    cases.push_back({"Rgb24TwoByTwo", f.dib(), 2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}});

    // The same picture stored top row first. The expected buffer does not change, because the
    // decoder turns top-down rows over into its bottom-first order.
    f.height = -2;
    f.pixels = bytes({0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    cases.push_back({"Rgb24TopDown", f.dib(), 2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}});

    f = bmp_bytes();
    // The pixels start after the header's stated length. A decoder that assumed 40 bytes would
    // read the rest of the header as colours.
    f.bi_size = 124;
    f.pixels = bytes({0x10, 0x20, 0x30, 0});
    cases.push_back({"Rgb24With124ByteHeader", f.dib(), 1, 1, {0x302010}});

    // Ten pixels: 2 bytes and 2 of padding; bit 7 is the leftmost pixel, the
    // bits after the tenth belong to no pixel.
    f = bmp_bytes();
    f.width = 10;
    f.height = 2;
    f.bits = 1;
    f.colors = {0x11223344u, 0xABCDEFu};
    // 0xB0 is 1011 0000, which gives b a b b a a a a, and the top two bits of 0x7F add a b. Its
    // other six bits are ones that must not spill into the next row.
    f.pixels = bytes({0xB0, 0x7F, 0xEE, 0xEE, 0xFF, 0xC0, 0, 0});
    {
        const DWORD a = 0x11223344u, b = 0xABCDEFu;
        cases.push_back(
            {"Pal1TenWide", f.dib(), 10, 2, {b, a, b, b, a, a, a, a, a, b, b, b, b, b, b, b, b, b, b, b}});
    }

    // Three pixels: 2 bytes (the low half of the second belongs to none) and 2 of padding.
    f = bmp_bytes();
    f.width = 3;
    f.height = 2;
    f.bits = 4;
    f.colors = ramp(16);
    // Each byte holds two pixels, the high half first: 0x12 and 0x3F give entries 1, 2 and 3, and
    // the F is left over. The second row gives 10, 11 and 12 in the same way.
    f.pixels = bytes({0x12, 0x3F, 0xEE, 0xEE, 0xAB, 0xCD, 0, 0});
    cases.push_back({"Pal4ThreeWide", f.dib(), 3, 2, {c[1], c[2], c[3], c[10], c[11], c[12]}});

    // biClrUsed 0: a full table of 256, rows 1024 bytes after the header.
    f = bmp_bytes();
    f.width = 5;
    f.bits = 8;
    f.colors = c;
    f.pixels = bytes({0, 1, 254, 255, 7, 0xEE, 0xEE, 0xEE});
    cases.push_back({"Pal8FullTable", f.dib(), 5, 1, {c[0], c[1], c[254], c[255], c[7]}});

    // biClrUsed 2: rows 8 bytes after the header.
    f = bmp_bytes();
    f.width = 4;
    f.bits = 8;
    f.clr_used = 2;
    f.colors = {0xFF0000, 0x00FF00};
    f.pixels = bytes({1, 0, 1, 1});
    cases.push_back({"Pal8TwoColours", f.dib(), 4, 1, {0x00FF00, 0xFF0000, 0x00FF00, 0x00FF00}});

    // More entries than the bit count can name: the rows still follow all of them.
    f.width = 1;
    f.bits = 1;
    f.clr_used = 3;
    f.colors = {0x111111, 0x222222, 0x333333};
    // Bit 7 of 0x80 selects entry 1. If only two entries were skipped, the third entry's 0x33
    // would be read as the row; its top bit is 0, and the pixel would come out as 0x111111.
    f.pixels = bytes({0x80, 0, 0, 0});
    cases.push_back({"Pal1WithThreeEntries", f.dib(), 1, 1, {0x222222}});

    // The last row may come without its padding.
    f = bmp_bytes();
    f.width = 1;
    f.height = 2;
    f.bits = 8;
    f.clr_used = 2;
    f.colors = {0x111111, 0x222222};
    // Row 0 takes its full 4 bytes and the last row just 1, so 5 bytes are enough. The length
    // check has to count the last row without its padding.
    f.pixels = bytes({1, 0xEE, 0xEE, 0xEE, 0});
    cases.push_back({"LastRowUnpadded", f.dib(), 1, 2, {0x222222, 0x111111}});

    f = bmp_bytes();
    f.width = 2;
    f.height = -2;
    f.bits = 8;
    f.clr_used = 2;
    f.colors = {0x111111, 0x222222};
    f.pixels = bytes({1, 0, 0, 0, 0, 1, 0, 0});
    cases.push_back({"Pal8TopDown", f.dib(), 2, 2, {0x111111, 0x222222, 0x222222, 0x111111}});

    // 16 bits without masks: 5-5-5, each channel scaled to 8 bits.
    f = bmp_bytes();
    f.width = 3;
    f.bits = 16;
    // The words are 0x7FFF, 0x7C00 and 0x0421. In the last one each channel is 1 of 31, and 255 /
    // 31 is about 8.2, so it becomes 8 and the pixel 0x080808.
    f.pixels = bytes({0xFF, 0x7F, 0x00, 0x7C, 0x21, 0x04, 0xEE, 0xEE});
    cases.push_back({"Rgb16Plain555", f.dib(), 3, 1, {0xFFFFFF, 0xFF0000, 0x080808}});

    // A colour table in a 16-bit file is skipped, never looked up.
    f.clr_used = 2;
    f.colors = {0x123456, 0x654321};
    cases.push_back({"Rgb16WithTable", f.dib(), 3, 1, {0xFFFFFF, 0xFF0000, 0x080808}});

    // 5-6-5 masks after a 40-byte header.
    f = bmp_bytes();
    f.width = 4;
    f.bits = 16;
    f.compression = BI_BITFIELDS;
    f.masks = {0xF800, 0x07E0, 0x001F};
    // The last word is 0x0841: red 1 of 31, green 2 of 63, blue 1 of 31. Each rounds to 8,
    // although green has six bits, so each channel must be scaled by its own maximum.
    f.pixels = bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x41, 0x08});
    cases.push_back({"Rgb16Masks565", f.dib(), 4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x080808}});

    // The same masks inside a 108-byte header.
    f.bi_size = 108;
    cases.push_back({"Rgb16MasksInHeader", f.dib(), 4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x080808}});

    // 32 bits: the four bytes as stored; biSizeImage 0 still means the whole picture.
    f = bmp_bytes();
    f.width = 2;
    f.height = 2;
    f.bits = 32;
    f.pixels = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    cases.push_back({"Rgb32Copied", f.dib(), 2, 2, {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D}});
    // biSizeImage has no say in how much is decoded. At 4 it is below the 16 bytes of pixels, and
    // at 1000 it is beyond them, yet both give the same picture as 0.
    f.size_image = 4;
    cases.push_back({"Rgb32ShortSizeImage", f.dib(), 2, 2, {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D}});
    f.size_image = 1000;
    cases.push_back({"Rgb32LongSizeImage", f.dib(), 2, 2, {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D}});
    f.size_image = 0;
    f.height = -2;
    cases.push_back({"Rgb32TopDown", f.dib(), 2, 2, {0x0C0B0A09, 0x100F0E0D, 0x04030201, 0x08070605}});

    // 32-bit masks: red in the low byte here; no alpha mask leaves the top byte 0.
    f = bmp_bytes();
    f.bits = 32;
    f.compression = BI_BITFIELDS;
    f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    // The stored word is 0x44332211. With red in the low byte it becomes 0x112233, and the 0x44 is
    // dropped until the next case adds an alpha mask that keeps it on top.
    f.pixels = bytes({0x11, 0x22, 0x33, 0x44});
    cases.push_back({"Rgb32Masks", f.dib(), 1, 1, {0x112233}});
    f.bi_size = 124;
    f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    cases.push_back({"Rgb32MasksWithAlpha", f.dib(), 1, 1, {0x44112233}});
    // Ten-bit channels keep their top eight bits.
    f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    // The word is 0xC00003FF. Blue 0x3FF shifts down to 0xFF, and the two alpha bits are 3 of 3,
    // which scales up to 0xFF; red and green are 0.
    f.pixels = bytes({0xFF, 0x03, 0x00, 0xC0});  // blue all ones, alpha all ones
    cases.push_back({"Rgb32TenBitMasks", f.dib(), 1, 1, {0xFF0000FF}});

    // RLE8: a run, an end of line, an absolute run with its pad byte, a delta
    // and a run, then the end mark. Pixels the stream never writes are entry 0.
    f = bmp_bytes();
    f.width = 4;
    f.height = 3;
    f.bits = 8;
    f.compression = BI_RLE8;
    f.clr_used = 4;
    f.colors = {0x000000, 0x111111, 0x222222, 0x333333};
    // The first row is three pixels of entry 1. The absolute run 2, 3, 1 needs a pad byte to reach
    // an even length. The delta then moves two columns right in the top row, so the last pixel
    // lands in column 2.
    f.pixels = bytes({3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1});
    cases.push_back({"Rle8",
                     f.dib(),
                     4,
                     3,
                     {0x111111, 0x111111, 0x111111, 0, 0x222222, 0x333333, 0x111111, 0, 0, 0, 0x333333, 0}});

    // Runs and deltas that leave the picture are clipped to it.
    f.width = 2;
    f.height = 2;
    // The run of 255 keeps two pixels and the absolute run of five keeps its first two; neither
    // wraps into the next row. The final delta leaves the picture at the top, and the stream may
    // then end without an end mark.
    f.pixels = bytes({255, 1, 0, 0, 0, 5, 1, 2, 3, 1, 2, 0, 0, 2, 5, 9});
    cases.push_back({"Rle8Clipped", f.dib(), 2, 2, {0x111111, 0x111111, 0x111111, 0x222222}});

    // RLE4: a run alternates its two halves; an absolute run of three takes two bytes.
    f = bmp_bytes();
    f.width = 8;
    f.height = 1;
    f.bits = 4;
    f.compression = BI_RLE4;
    f.colors = ramp(16);
    // 0x45 repeated three times gives 4, 5, 4. The absolute run reads 6, 7, 8 from two bytes,
    // already an even length, so no pad follows. Then comes one 9, and the eighth pixel is never
    // written and stays entry 0.
    f.pixels = bytes({3, 0x45, 0, 3, 0x67, 0x80, 1, 0x9A, 0, 1});
    cases.push_back({"Rle4", f.dib(), 8, 1, {c[4], c[5], c[4], c[6], c[7], c[8], c[9], c[0]}});
    return cases;
}

class BitmapDecode : public ::testing::TestWithParam<decode_case> {};

TEST_P(BitmapDecode, GivesTheExpectedPixels) {
    const decode_case& c = GetParam();
    log_capture log;
    qo_bitmap bmp;
    ASSERT_EQ(1, load_dib(bmp, c.dib)) << c.name << " was refused";
    ASSERT_EQ(c.width, bmp.get_width());
    ASSERT_EQ(c.height, bmp.get_height());
    // Compares whole words, so the top byte counts as well as the colour.
    EXPECT_EQ(c.pixels, words(bmp));
    expect_32bit_header(bmp, c.width, c.height);
    EXPECT_TRUE(log.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Packed, BitmapDecode, ::testing::ValuesIn(decode_cases()),
                         [](const ::testing::TestParamInfo<decode_case>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the list and made of letters and digits only.
                             return std::string(info.param.name);
                         });

// The stored header describes the 32-bit buffer, whatever the file said of
// its planes: the platform draws nothing for a header with planes other than 1.
TEST(BitmapDecodeHeader, KeepsTheFilesOtherFields) {
    bmp_bytes f;
    f.bi_size = 124;
    f.width = 1;
    f.height = -1;
    f.planes = 3;
    f.bits = 8;
    f.clr_used = 1;
    f.colors = {0x123456};
    f.pixels = bytes({0, 0, 0, 0});
    qo_bitmap bmp;
    ASSERT_EQ(1, load_dib(bmp, f.dib()));
    const BITMAPINFOHEADER& h = bmp.m_bmi.bmiHeader;
    // The file's height of -1, header length of 124 and colour count of 1 must not be kept, since
    // the buffer is bottom-up, 32-bit and has no table. The resolution is the part that passes
    // through.
    expect_32bit_header(bmp, 1, 1);
    EXPECT_EQ(1, h.biPlanes);
    EXPECT_EQ(2835, h.biXPelsPerMeter);
    EXPECT_EQ(2835, h.biYPelsPerMeter);
}

// ---- Every layout against the format, pixel for pixel ------------------------

// The format's own reading of pixel (x, r) of data row r: the slow, plain way.
struct plain_reader {
    int bits;
    std::vector<uint32_t> colors;
    uint32_t masks[4];

    // Takes one channel out of a pixel and brings it to 8 bits. Up to eight bits are scaled by the
    // channel's maximum and rounded, so 1 of 31 gives 8. Wider channels keep their top eight bits,
    // so ten-bit 0x3FF gives 0xFF. A zero mask returns early; without that the search for its
    // lowest bit would never end.
    static uint32_t channel(uint32_t v, uint32_t mask) {
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            shift++;
        }
        const uint32_t max = mask >> shift;
        const uint32_t value = (v & mask) >> shift;
        int width = 0;
        // The limit of 32 is tested first because shifting a 32-bit value by 32 is undefined,
        // which a full-width mask would otherwise reach.
        while (width < 32 && (max >> width) != 0) {
            width++;
        }
        return width > 8 ? (value >> (width - 8)) & 0xFF : (uint32_t)((value * 255.0) / max + 0.5);
    }

    uint32_t at(const std::string& rows, size_t stride, int x, int r) const {
        const unsigned char* row = reinterpret_cast<const unsigned char*>(rows.data()) + stride * r;
        if (bits <= 8) {
            const int bit = x * bits;
            // The leftmost pixel uses the highest bits of a byte. With 4 bits and x = 1, bit is 4
            // and the shift is 8 - 4 - 4 = 0, which selects the low half.
            return colors[(row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)];
        }
        if (bits == 24) {
            return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
        }
        uint32_t v = 0;
        // Puts the little-endian pixel together from its last byte down to its first, so no
        // aligned load is needed.
        for (int b = bits / 8 - 1; b >= 0; b--) {
            v = v << 8 | row[(size_t)x * (bits / 8) + b];
        }
        if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
            return v;  // 32 bits as stored
        }
        return channel(v, masks[2]) | channel(v, masks[1]) << 8 | channel(v, masks[0]) << 16 |
               channel(v, masks[3]) << 24;
    }
};

struct layout_case {
    const char* name;
    int bits;
    uint32_t compression;
    uint32_t bi_size;
    int colors;  // table entries, 0 for none
    uint32_t masks[4];
};

TEST(BitmapDecodeLayouts, EveryLayoutMatchesThePlainReading) {
    // A layout without BI_BITFIELDS writes no masks into the file. The 5-5-5 masks of Rgb16Plain
    // serve only the plain reader, while the decoder has to assume them by itself.
    const layout_case layouts[] = {
        {"Pal1", 1, BI_RGB, 40, 2, {}},
        {"Pal1OneEntry", 1, BI_RGB, 40, 1, {}},
        {"Pal4", 4, BI_RGB, 40, 16, {}},
        {"Pal4ShortTable", 4, BI_RGB, 40, 5, {}},
        {"Pal8", 8, BI_RGB, 40, 256, {}},
        {"Pal8ShortTable", 8, BI_RGB, 40, 3, {}},
        {"Rgb24", 24, BI_RGB, 40, 0, {}},
        {"Rgb16Plain", 16, BI_RGB, 40, 0, {0x7C00, 0x03E0, 0x001F, 0}},
        {"Rgb16Masks555", 16, BI_BITFIELDS, 40, 0, {0x7C00, 0x03E0, 0x001F, 0}},
        {"Rgb16Masks1555", 16, BI_BITFIELDS, 56, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {"Rgb16Masks565", 16, BI_BITFIELDS, 40, 0, {0xF800, 0x07E0, 0x001F, 0}},
        {"Rgb16Masks4444", 16, BI_BITFIELDS, 56, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"Rgb16Masks880", 16, BI_BITFIELDS, 40, 0, {0xFF00, 0x00FF, 0, 0}},
        {"Rgb32", 32, BI_RGB, 40, 0, {}},
        {"Rgb32Xrgb", 32, BI_BITFIELDS, 40, 0, {0xFF0000, 0xFF00, 0xFF, 0}},
        {"Rgb32Argb", 32, BI_BITFIELDS, 124, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"Rgb32Abgr", 32, BI_BITFIELDS, 124, 0, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"Rgb32Rgba", 32, BI_BITFIELDS, 124, 0, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
        {"Rgb32Bgrx", 32, BI_BITFIELDS, 56, 0, {0xFF00, 0xFF0000, 0xFF000000, 0}},
        {"Rgb32OffByteMasks", 32, BI_BITFIELDS, 56, 0, {0x7F8000, 0x7F80, 0x7F, 0}},
        {"Rgb32Masks1010102", 32, BI_BITFIELDS, 56, 0, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
    };
    // A fixed start value makes the random files the same in each run, so a failure can be
    // repeated. The generator drops its low 8 bits because they repeat after short periods.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Each width of vectors the processor has, down to the build's own.
    for (int widest : {2, 1, 0}) {
        qo_dib::use_vectors(widest);
        for (const layout_case& l : layouts) {
            // The widths fall just below, on and above 8, 16 and 32, so a loop that handles
            // several pixels at once also has to deal with leftovers, or with rows too short to
            // fill a single step.
            for (int width : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 33, 256}) {
                for (int height : {3, -3, 256}) {
                    if (height == 256 && width != 256) {
                        continue;
                    }
                    bmp_bytes f;
                    f.bi_size = l.bi_size;
                    f.width = width;
                    f.height = height;
                    f.bits = (uint16_t)l.bits;
                    f.compression = l.compression;
                    if (l.compression == BI_BITFIELDS) {
                        // A 56-byte header has room for the alpha mask, while a 40-byte header is
                        // followed by just red, green and blue.
                        f.masks.assign(l.masks, l.masks + (l.bi_size >= 56 ? 4 : 3));
                    }
                    plain_reader plain{l.bits, {}, {l.masks[0], l.masks[1], l.masks[2], l.masks[3]}};
                    if (l.colors > 0) {
                        // A full table is announced as 0, the format's way to say "all entries":
                        // 16 colours at 4 bits give 0. The short table of 5 is stated as 5.
                        f.clr_used = l.colors == (1 << l.bits) ? 0 : (uint32_t)l.colors;
                        for (int i = 0; i < l.colors; i++) {
                            f.colors.push_back(next());
                        }
                        plain.colors = f.colors;
                    }
                    const int rows = height < 0 ? -height : height;
                    // Rounds a row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72
                    // + 31) / 32 is 3, and 3 units make 12 bytes.
                    const size_t stride = ((size_t)width * l.bits + 31) / 32 * 4;
                    f.pixels.assign(stride * rows, '\0');
                    // 256 x 256 at 16 bits holds every pixel value once.
                    const bool every_value = l.bits == 16 && width == 256;
                    for (int r = 0; r < rows; r++) {
                        for (size_t b = 0; b < stride; b++) {
                            // Random bytes go into the padding too, so reading padding as pixels
                            // shows up as a wrong colour.
                            f.pixels[stride * r + b] = (char)next();
                        }
                        for (int x = 0; x < width && l.bits <= 8; x++) {
                            // Paletted pixels name entries of the table.
                            const int bit = x * l.bits;
                            unsigned char& byte =
                                reinterpret_cast<unsigned char&>(f.pixels[stride * r + bit / 8]);
                            const int shift = 8 - l.bits - bit % 8;
                            // Replaces one pixel's bits with an index below the table's size and
                            // leaves the other bits of the byte alone. Without this, random
                            // indices would run past the short tables and the file would be
                            // refused.
                            byte = (unsigned char)((byte & ~(((1u << l.bits) - 1) << shift)) |
                                                   ((next() % l.colors) << shift));
                        }
                        for (int x = 0; x < width && every_value; x++) {
                            // The low byte is the column and the high byte the row, so the pixel
                            // value is r * 256 + x and runs through 0 to 65535.
                            f.pixels[stride * r + 2 * x] = (char)x;
                            f.pixels[stride * r + 2 * x + 1] = (char)r;
                        }
                    }
                    qo_bitmap bmp;
                    ASSERT_EQ(1, load_dib(bmp, f.dib()))
                        << l.name << " " << width << " x " << height << " vectors " << widest;
                    int wrong = 0;
                    for (int r = 0; r < rows; r++) {
                        // Data row r of a top-down file belongs at the other end of the
                        // bottom-first buffer: of 3 rows, row 0 goes to buffer row 2.
                        const int buffer_row = height < 0 ? rows - 1 - r : r;
                        for (int x = 0; x < width; x++) {
                            const uint32_t expected = plain.at(f.pixels, stride, x, r);
                            const uint32_t got = bmp.m_buf_bmp[(size_t)buffer_row * width + x];
                            // The counter rises only on a mismatch, and just the first three in a
                            // picture are reported, so one broken layout does not flood the
                            // output.
                            if (got != expected && wrong++ < 3) {
                                ADD_FAILURE()
                                    << l.name << " " << width << " x " << height << " pixel (" << x
                                    << ", row " << r << ") is " << std::hex << got << ", the format says "
                                    << expected << " (vectors " << widest << ")";
                            }
                        }
                    }
                }
            }
        }
    }
    // The setting outlives this test, so it is put back to the widest choice for the tests that
    // follow.
    qo_dib::use_vectors(2);
}

// Run-length streams of random runs, line ends, jumps and literal stretches,
// some running past the row or the picture, against the stream read pixel by
// pixel: the decoder's wide stores run past each run and must never show.
TEST(BitmapDecodeLayouts, RunLengthStreamsMatchThePlainReading) {
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int widest : {2, 1, 0}) {
        qo_dib::use_vectors(widest);
        for (int bits : {8, 4}) {
            for (int width : {1, 3, 8, 15, 16, 17, 33, 256}) {
                for (int height : {1, 3, 20}) {
                    bmp_bytes f;
                    f.width = width;
                    f.height = height;
                    f.bits = (uint16_t)bits;
                    f.compression = bits == 8 ? BI_RLE8 : BI_RLE4;
                    for (int i = 0; i < (1 << bits); i++) {
                        f.colors.push_back(next() & 0xFFFFFF);
                    }
                    const size_t total = (size_t)width * height;
                    // Starts with entry 0 everywhere, because that is the colour of pixels the
                    // stream jumps over or never reaches.
                    std::vector<uint32_t> expected(total, f.colors[0]);
                    std::string& s = f.pixels;
                    long long x = 0;
                    long long y = 0;
                    // Drops pixels beyond the row or the picture while x and y keep counting. A
                    // run past the right edge is therefore cut off and does not wrap. Neither
                    // position can become negative, so the upper limits are enough.
                    auto put = [&](long long at, unsigned index) {
                        if (at < width && y < height) {
                            expected[(size_t)(y * width + at)] = f.colors[index];
                        }
                    };
                    while (y < height) {
                        // Of twenty values, 14 give a run, 3 a line end, 1 a jump and 2 a literal
                        // stretch. Line ends keep coming up, so the loop does reach the last row.
                        const unsigned kind = next() % 20;
                        if (kind < 14) {
                            // Mostly runs that fit the row, some short, some to its end or past it.
                            const unsigned n = kind < 4    ? 1 + next() % 4
                                               : kind < 12 ? 1 + next() % (unsigned)std::min(255, width)
                                                           : 1 + next() % 255;
                            const unsigned v = next() & 0xFF;
                            s += (char)n;
                            s += (char)v;
                            for (unsigned k = 0; k < n; k++) {
                                // At 4 bits the value holds two entries used in turn, the high
                                // half for even steps: 0x45 gives 4, 5, 4, 5.
                                put(x + k, bits == 8 ? v : (k & 1) ? v & 0x0F : v >> 4);
                            }
                            x += n;
                        } else if (kind < 17) {
                            s += '\0';
                            s += '\0';
                            x = 0;
                            y++;
                        } else if (kind < 18) {
                            const unsigned dx = next() % 20;
                            const unsigned dy = next() % 2;
                            s += '\0';
                            s += '\2';
                            s += (char)dx;
                            s += (char)dy;
                            // A jump moves from the current column and does not go back to the
                            // row's start, unlike a line end, which sets x to 0.
                            x += dx;
                            y += dy;
                        } else {
                            // A literal stretch must have at least 3 pixels, because after a zero
                            // byte the values 0, 1 and 2 mean line end, end of picture and jump.
                            const unsigned n = 3 + next() % 40;
                            std::string lit((bits == 8 ? n : (n + 1) / 2), '\0');
                            for (unsigned k = 0; k < n; k++) {
                                const unsigned index = next() % (1u << bits);
                                if (bits == 8) {
                                    lit[k] = (char)index;
                                } else {
                                    lit[k / 2] = (char)(lit[k / 2] | (index << ((k & 1) ? 0 : 4)));
                                }
                                put(x + k, index);
                            }
                            // Literal data is padded to an even number of bytes. Five 4-bit pixels
                            // take (5 + 1) / 2 = 3 bytes and get one more.
                            if (lit.size() % 2) {
                                lit += '\0';
                            }
                            s += '\0';
                            s += (char)n;
                            s += lit;
                            x += n;
                        }
                    }
                    s += '\0';
                    s += '\1';
                    qo_bitmap bmp;
                    ASSERT_EQ(1, load_dib(bmp, f.dib())) << bits << " bits " << width << " x " << height;
                    int wrong = 0;
                    for (size_t i = 0; i < total; i++) {
                        if (bmp.m_buf_bmp[i] != expected[i] && wrong++ < 3) {
                            ADD_FAILURE() << bits << " bits " << width << " x " << height << " word " << i
                                          << " is " << std::hex << bmp.m_buf_bmp[i] << ", the stream says "
                                          << expected[i] << " (vectors " << widest << ")";
                        }
                    }
                }
            }
        }
    }
    // Puts the shared vector setting back, as the layout test does.
    qo_dib::use_vectors(2);
}

// One refused input and why it must be refused.
struct refuse_case {
    const char* name;
    std::string dib;
};

std::ostream& operator<<(std::ostream& os, const refuse_case& c) {
    return os << c.name;
}

std::vector<refuse_case> refuse_cases() {
    std::vector<refuse_case> cases;
    // The base that most refusals vary by one property: 40 bytes of header, 8 of table and 8 of
    // rows, 56 in all. BitmapRefuseBase checks that it decodes, so a refusal comes from the change
    // and not from the base.
    bmp_bytes ok;
    ok.width = 2;
    ok.height = 2;
    ok.bits = 8;
    ok.clr_used = 2;
    ok.colors = {0x111111, 0x222222};
    ok.pixels = bytes({0, 1, 0, 0, 1, 0, 0, 0});
    bmp_bytes f;

    cases.push_back({"NothingAtAll", ""});
    cases.push_back({"ShorterThanTheHeader", ok.dib().substr(0, 39)});
    f = ok;
    f.bi_size = 12;
    cases.push_back({"CoreHeader", f.dib()});
    f.bi_size = 16;
    cases.push_back({"HeaderOf16Bytes", f.dib()});
    std::string d = ok.dib();
    d.replace(0, 4, bytes({0, 0, 0, 0}));
    cases.push_back({"HeaderOf0Bytes", d});
    // This length is 0xFFFFFFF0, which is -16 when read as signed. A signed comparison would take
    // it for shorter than the data.
    d.replace(0, 4, bytes({0xF0, 0xFF, 0xFF, 0xFF}));
    cases.push_back({"HeaderLongerThanTheData", d});
    // Gives 57 against the 56 bytes present, the smallest length that runs past the end.
    d.replace(0, 4, bytes({41 + 8 + 8, 0, 0, 0}));
    cases.push_back({"HeaderOneByteTooLong", d});

    struct {
        const char* name;
        int32_t width, height;
    } sizes[] = {
        {"WidthZero", 0, 2},
        {"WidthNegative", -2, 2},
        {"HeightZero", 2, 0},
        {"WidthPastLimit", 16385, 1},
        {"HeightPastLimit", 1, 16385},
        {"TopDownPastLimit", 1, -16385},
        {"HeightMinimum", 1, INT32_MIN},
        {"WidthMinimum", INT32_MIN, 1},
    };
    for (const auto& s : sizes) {
        f = ok;
        f.width = s.width;
        f.height = s.height;
        cases.push_back({s.name, f.dib()});
    }

    // A compression with masks and alpha that the desktop platform does not define.
    const uint32_t kMasksWithAlpha = 6;
    struct {
        const char* name;
        uint16_t bits;
        uint32_t compression;
    } formats[] = {
        {"BitCount0", 0, BI_RGB},
        {"BitCount2", 2, BI_RGB},
        {"BitCount7", 7, BI_RGB},
        {"BitCount48", 48, BI_RGB},
        {"Jpeg", 8, BI_JPEG},
        {"Png", 8, BI_PNG},
        {"Rle8On4Bits", 4, BI_RLE8},
        {"Rle4On8Bits", 8, BI_RLE4},
        {"Rle24", 24, 4},
        {"MasksOn8Bits", 8, BI_BITFIELDS},
        {"AlphaMasks", 32, kMasksWithAlpha},
        {"UnknownCompression", 8, 99},
    };
    for (const auto& s : formats) {
        f = ok;
        f.bits = s.bits;
        f.compression = s.compression;
        // Enough zero bytes for the rows of any bit count listed here, so the data being too short
        // cannot be what gets these files refused.
        f.pixels = std::string(64, '\0');
        cases.push_back({s.name, f.dib()});
    }

    f = ok;
    // 0x40000000 entries of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits and would make the
    // table look as if it fitted. The next count, 0xFFFFFFFF, wraps in the same way.
    f.clr_used = 0x40000000u;
    cases.push_back({"TablePastTheEnd", f.dib()});
    f.clr_used = 0xFFFFFFFFu;
    cases.push_back({"TableOfFourGigaEntries", f.dib()});
    f = ok;
    // Removes the whole second row. Losing only its padding would be accepted, as the
    // LastRowUnpadded case shows.
    f.pixels.resize(f.pixels.size() - 4);
    cases.push_back({"RowsPastTheEnd", f.dib()});
    f = ok;
    f.height = 1000;
    cases.push_back({"MoreRowsThanData", f.dib()});
    f = ok;
    // Byte 5 is the second pixel of the second row. Index 2 is the first one past a table of two.
    f.pixels[5] = 2;
    cases.push_back({"IndexPastTheTable", f.dib()});
    f = ok;
    f.bits = 1;
    f.clr_used = 1;
    f.colors = {0x111111};
    // 0x40 is 01 in its top two bits, so the second pixel asks for entry 1 of a table that holds
    // only entry 0.
    f.pixels = bytes({0x40, 0, 0, 0, 0, 0, 0, 0});
    cases.push_back({"OneBitIndexPastTheTable", f.dib()});
    f = ok;
    f.bits = 4;
    f.pixels = bytes({0x01, 0, 0, 0, 0x30, 0, 0, 0});
    cases.push_back({"FourBitIndexPastTheTable", f.dib()});
    // Rows long enough for the widest loops, the stray index anywhere in one.
    static const struct {
        const char* name;
        uint16_t bits;
        int at;
    } strays[] = {
        {"LongRow8BitStrayFirst", 8, 0},   {"LongRow8BitStrayInside", 8, 63},
        {"LongRow8BitStrayLater", 8, 130}, {"LongRow8BitStrayLast", 8, 199},
        {"LongRow4BitStrayFirst", 4, 0},   {"LongRow4BitStrayLast", 4, 199},
        {"LongRow1BitStrayFirst", 1, 0},   {"LongRow1BitStrayLast", 1, 199},
    };
    for (const auto& s : strays) {
        f = bmp_bytes();
        f.width = 200;
        f.height = 2;
        f.bits = s.bits;
        f.clr_used = s.bits == 1 ? 1 : 2;
        f.colors.assign(f.clr_used, 0x111111);
        const size_t stride = ((size_t)200 * s.bits + 31) / 32 * 4;
        f.pixels.assign(2 * stride, '\0');
        const int bit = s.at * s.bits;
        const unsigned stray = s.bits == 1 ? 1 : 2;
        // Puts one bad index into the second data row and leaves the rest 0. For pixel 199 at 4
        // bits, bit is 796, so the byte is 99 and the shift 0, the low half of the row's last
        // byte.
        f.pixels[stride + bit / 8] = (char)(stray << (8 - s.bits - bit % 8));
        cases.push_back({s.name, f.dib()});
    }

    f = bmp_bytes();
    f.width = 64;
    f.height = 64;
    f.bits = 24;
    // Rows of 64 x 3 = 192 bytes need no padding, so the missing byte belongs to the last pixel
    // and the file cannot pass as merely unpadded.
    f.pixels = std::string(64 * 64 * 3 - 1, '\0');
    cases.push_back({"Rgb24OneByteShort", f.dib()});
    f.bits = 32;
    f.pixels = std::string(64 * 64 * 4 - 1, '\0');
    cases.push_back({"Rgb32OneByteShort", f.dib()});
    f.bits = 16;
    f.compression = BI_BITFIELDS;
    f.masks = {0xF800, 0x07E0, 0x001F};
    // Cuts after 40 bytes of header and two masks of 4 bytes, so the third mask is missing.
    cases.push_back({"MasksCut", f.dib().substr(0, 48)});

    bmp_bytes rle = ok;
    rle.compression = BI_RLE8;
    rle.pixels = bytes({2, 1, 0, 0, 2, 0, 0, 1});
    f = rle;
    // Run-length data exists only bottom-up in this format, so a negative height makes the file
    // invalid whatever the stream holds.
    f.height = -2;
    cases.push_back({"RleTopDown", f.dib()});
    f = rle;
    // The stream stops inside the last row without an end mark. This differs from Rle8Clipped,
    // where the position had already left the picture when the data ended.
    f.pixels = bytes({2, 1, 0, 0, 2, 0});
    cases.push_back({"RleWithoutEndMark", f.dib()});
    f.pixels = bytes({2, 1, 0, 0, 2});
    cases.push_back({"RleCutInARun", f.dib()});
    f.pixels = bytes({0, 2, 1});
    cases.push_back({"RleCutInADelta", f.dib()});
    f.pixels = bytes({0, 5, 1, 1});
    cases.push_back({"RleCutInAnAbsoluteRun", f.dib()});
    f.pixels = bytes({2, 2, 0, 1});
    cases.push_back({"RleRunIndexPastTheTable", f.dib()});
    // The bad index 2 is the third pixel of a picture two wide, so it would be clipped anyway. It
    // still makes the file invalid: indices are checked whether or not their pixel is shown.
    f.pixels = bytes({0, 3, 0, 1, 2, 0, 0, 1});
    cases.push_back({"RleAbsoluteIndexPastTheTable", f.dib()});
    f = rle;
    f.bits = 4;
    f.compression = BI_RLE4;
    // Entry 1 in the high half exists and entry 2 in the low half does not, so both halves of a
    // run's value need checking.
    f.pixels = bytes({2, 0x12, 0, 1});
    cases.push_back({"Rle4SecondHalfPastTheTable", f.dib()});
    return cases;
}

// The inputs the refusals are made from are themselves sound.
TEST(BitmapRefuseBase, IsDecoded) {
    bmp_bytes ok;
    ok.width = 2;
    ok.height = 2;
    ok.bits = 8;
    ok.clr_used = 2;
    ok.colors = {0x111111, 0x222222};
    ok.pixels = bytes({0, 1, 0, 0, 1, 0, 0, 0});
    qo_bitmap bmp;
    EXPECT_EQ(1, load_dib(bmp, ok.dib()));
    EXPECT_EQ(std::vector<DWORD>({0x111111, 0x222222, 0x222222, 0x111111}), words(bmp));
    ok.compression = BI_RLE8;
    // The stream the RLE refusals start from: two pixels of entry 1, a line end, two pixels of
    // entry 0 and the end mark.
    ok.pixels = bytes({2, 1, 0, 0, 2, 0, 0, 1});
    EXPECT_EQ(1, load_dib(bmp, ok.dib()));
    EXPECT_EQ(std::vector<DWORD>({0x222222, 0x222222, 0x111111, 0x111111}), words(bmp));
}

class BitmapRefuse : public ::testing::TestWithParam<refuse_case> {};

TEST_P(BitmapRefuse, IsRefusedAndLeavesTheImageEmpty) {
    const refuse_case& c = GetParam();
    log_capture log;
    qo_bitmap bmp;
    // The image holds a picture beforehand, so the check below also proves that a failed load
    // discards it.
    ASSERT_EQ(1, bmp.create(3, 3));
    EXPECT_EQ(0, load_dib(bmp, c.dib)) << c.name << " was decoded";
    expect_empty(bmp);
}

INSTANTIATE_TEST_SUITE_P(Packed, BitmapRefuse, ::testing::ValuesIn(refuse_cases()),
                         [](const ::testing::TestParamInfo<refuse_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(BitmapRefuseReports, CoreHeaderAndBitCountZeroAreReported) {
    log_capture log;
    qo_bitmap bmp;
    bmp_bytes f;
    f.bi_size = 12;
    EXPECT_EQ(0, load_dib(bmp, f.dib()));
    f.bi_size = 40;
    f.bits = 0;
    EXPECT_EQ(0, load_dib(bmp, f.dib()));
    // Other refusals are left to the caller to report.
    f.bits = 2;
    EXPECT_EQ(0, load_dib(bmp, f.dib()));
    // Three loads fail but two messages are expected: one for the 12-byte header and one for a bit
    // count of 0. The bit count of 2 must add none.
    EXPECT_EQ(std::vector<std::string>({"*qo_bitmap::set_dib(): Not Windows DIB", "*assert(0)@bitmap.cpp"}),
              reports(log));
}

TEST(BitmapConvert, OtherBitCountsWriteNothing) {
    log_capture log;
    open_bitmap bmp;
    ASSERT_EQ(1, bmp.create(2, 1));
    // Marker words that must still be there after both calls, since a bit count without a
    // conversion may not touch the buffer.
    bmp.m_buf_bmp[0] = 0xDEADBEEFu;
    bmp.m_buf_bmp[1] = 0xDEADBEEFu;
    const unsigned char rows[8] = {0};
    const RGBQUAD colors[2] = {};
    bmp.convert_pixels(2, rows, colors);
    bmp.convert_pixels(0, rows, colors);
    EXPECT_EQ(std::vector<DWORD>({0xDEADBEEFu, 0xDEADBEEFu}), words(bmp));
    EXPECT_EQ(std::vector<std::string>({"*assert(0)@bitmap.cpp"}), reports(log));
}

TEST(BitmapConvert, ReadsOnlyTheRowsItNeeds) {
    // Three 24-bit pixels and their padding, twice: exactly 24 bytes.
    open_bitmap bmp;
    ASSERT_EQ(1, bmp.create(3, 2));
    // A block of exactly the size needed, 3 x 3 + 3 = 12 bytes for each of two rows, so a read
    // past the last row leaves the allocation.
    std::unique_ptr<unsigned char[]> rows(new unsigned char[24]);
    for (int i = 0; i < 24; i++) {
        rows[i] = (unsigned char)i;
    }
    bmp.convert_pixels(24, rows.get(), nullptr);
    // Each byte holds its own position, so the words show where they were read. The second row
    // starts at 0x0C, after the three padding bytes 9 to 11.
    EXPECT_EQ(std::vector<DWORD>({0x020100, 0x050403, 0x080706, 0x0E0D0C, 0x11100F, 0x141312}), words(bmp));
}

}  // namespace
