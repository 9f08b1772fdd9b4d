// The program's resources as the resource compiler builds them into an
// executable (this test program carries the same script), read back through
// the system's own calls: strings in UTF-16, the dialog templates and their
// font, the icon at every size and the version block.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_resources.h"

namespace {

// A null name gives the running executable, here the test program itself. The handle is not
// counted and must not be freed.
HINSTANCE module() {
    return GetModuleHandleW(nullptr);
}

// The suite's CP932 literals in UTF-16, whatever the ANSI code page.
std::wstring wide(const char* cp932) {
    // The first call only measures. With -1 as the length the count includes the closing NUL, so
    // even an empty text gives 1, and 0 means failure. MB_ERR_INVALID_CHARS makes bad bytes fail
    // where they would otherwise be replaced.
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932, -1, nullptr, 0);
    EXPECT_GT(n, 0) << cp932;
    if (n <= 0) {
        return L"";
    }
    // The buffer has room for the NUL that the second call writes, and the resize drops it again:
    // two kanji in four bytes give n = 3 and a result of two characters.
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932, -1, &w[0], n);
    w.resize(size_t(n - 1));
    return w;
}

TEST(WindowsResources, StringsInUtf16) {
    for (const expected_string& s : kExpectedStrings) {
        wchar_t buf[256];
        // Returns the length without the NUL, or 0 for an id that is missing. The string is built
        // from that length because buf is not initialised. Texts beyond 255 characters would be
        // cut.
        int n = LoadStringW(module(), s.id, buf, 256);
        EXPECT_EQ(std::wstring(buf, size_t(n > 0 ? n : 0)), wide(s.text)) << "string " << s.id;
    }
}

// Reads a dialog template in its extended form, every read checked against
// the resource's size.
class template_reader {
public:
    template_reader(const BYTE* data, DWORD size) : m_start(data), m_p(data), m_end(data + size) {}
    // Once a read has failed this stays false, and later numbers read as 0, so a caller can read a
    // whole structure and ask once at the end.
    bool ok() const { return m_ok; }
    WORD u16() {
        WORD v = 0;
        take(&v, 2);
        return v;
    }
    DWORD u32() {
        DWORD v = 0;
        take(&v, 4);
        return v;
    }
    // Positions are signed in the template: 0xFFFF is -1 here, not 65535.
    short s16() { return short(u16()); }
    // A text, or "#N" for an ordinal, or "" for none.
    std::wstring text_or_ordinal() {
        // A first word of 0xFFFF announces a number in the next word: FFFF 0080 gives "#128". A
        // first word of 0 is the empty text, and anything else is already the text's first
        // character.
        WORD first = u16();
        if (first == 0xFFFF) {
            return L"#" + std::to_wstring(u16());
        }
        std::wstring s;
        for (WORD c = first; m_ok && c != 0; c = u16()) {
            s += wchar_t(c);
        }
        return s;
    }
    std::wstring text() {
        std::wstring s;
        // Past the end u16 gives 0, so a text without its NUL stops at the end of the resource.
        for (WORD c = u16(); m_ok && c != 0; c = u16()) {
            s += wchar_t(c);
        }
        return s;
    }
    void align4() {
        // Counts from the template's start and not from the address in memory. Each step takes 2
        // bytes, so the position must be even: from offset 10 it moves to 12.
        while (m_ok && (m_p - m_start) % 4 != 0) {
            u16();
        }
    }
    void skip(size_t n) {
        // Compares with the bytes left before moving, so m_p never passes m_end.
        if (size_t(m_end - m_p) < n) {
            m_ok = false;
            return;
        }
        m_p += n;
    }

private:
    // On failure out is left alone, and the callers' initial 0 becomes the result. memcpy is used
    // because a 4-byte value may lie on a 2-byte boundary.
    void take(void* out, size_t n) {
        if (!m_ok || size_t(m_end - m_p) < n) {
            m_ok = false;
            return;
        }
        std::memcpy(out, m_p, n);
        m_p += n;
    }
    const BYTE* m_start;
    const BYTE* m_p;
    const BYTE* m_end;
    bool m_ok = true;
};

// Templates store the system's own classes as numbers, 0x80 for buttons and 0x82 for static texts.
// Names written out are put in upper case, since window class names ignore case.
std::wstring class_name(const std::wstring& name) {
    if (name == L"#128") {
        return L"BUTTON";
    }
    if (name == L"#130") {
        return L"STATIC";
    }
    std::wstring upper = name;
    for (wchar_t& c : upper) {
        c = wchar_t(towupper(c));
    }
    return upper;
}

TEST(WindowsResources, DialogTemplatesAsDesigned) {
    for (const expected_dialog& e : kExpectedDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(e.id));
        HRSRC found = FindResourceW(module(), MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(5));  // RT_DIALOG
        ASSERT_NE(found, nullptr);
        HGLOBAL loaded = LoadResource(module(), found);
        ASSERT_NE(loaded, nullptr);
        // The reads from here on follow the template's order. Each one moves the position, so the
        // fields without an expectation must still be read.
        template_reader r(static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module(), found));
        EXPECT_EQ(r.u16(), 1);  // the extended form
        EXPECT_EQ(r.u16(), 0xFFFF);
        r.u32();  // help id
        EXPECT_EQ(r.u32(), e.ex_style);
        DWORD style = r.u32();
        EXPECT_EQ(style, e.style);
        // The count comes before the position and size, and is compared only after the header has
        // been read.
        WORD count = r.u16();
        EXPECT_EQ(r.s16(), e.x);
        EXPECT_EQ(r.s16(), e.y);
        EXPECT_EQ(r.s16(), e.cx);
        EXPECT_EQ(r.s16(), e.cy);
        EXPECT_EQ(r.text_or_ordinal(), L"");  // no menu
        EXPECT_EQ(r.text_or_ordinal(), L"");  // the system's dialog class
        EXPECT_EQ(r.text(), wide(e.caption));
        // The font's fields exist only with this style; without it the reads below would take the
        // first control for a font.
        ASSERT_TRUE(style & DS_SETFONT);
        EXPECT_EQ(r.u16(), e.font_size);
        r.u16();  // weight
        r.u16();  // italic, character set
        EXPECT_EQ(r.text(), wide(e.font_face));
        // Must stop the test on a difference: the loop goes by the expected count and would read
        // past the controls or miss some.
        ASSERT_EQ(count, e.control_count);
        for (int i = 0; i < e.control_count; ++i) {
            SCOPED_TRACE("control " + std::to_string(i + 1));
            const expected_control& c = e.controls[i];
            // Each control starts on a 4-byte boundary counted from the template's start, and the
            // texts before it can end between two.
            r.align4();
            r.u32();  // help id
            // The extended style, which comes before the style in this form.
            EXPECT_EQ(r.u32(), 0u);
            EXPECT_EQ(r.u32(), c.style);
            EXPECT_EQ(r.s16(), c.x);
            EXPECT_EQ(r.s16(), c.y);
            EXPECT_EQ(r.s16(), c.cx);
            EXPECT_EQ(r.s16(), c.cy);
            // The id has 32 bits in the extended form, so 0xFFFFFFFF turns back into -1 for a
            // plain text.
            EXPECT_EQ(int(r.u32()), c.id);
            EXPECT_EQ(class_name(r.text_or_ordinal()), wide(c.class_name));
            // A control with a picture has the resource's number in place of a title, read as
            // "#128" for 128; a null text in the table marks these.
            std::wstring title = r.text_or_ordinal();
            if (c.text != nullptr) {
                EXPECT_EQ(title, wide(c.text));
            } else {
                EXPECT_EQ(title, L"#" + std::to_wstring(c.resource_id));
            }
            // The word gives the length in bytes of the data that follows, usually 0. It has to be
            // passed over for the next control to be found.
            r.skip(r.u16());  // creation data
        }
        // Needed although the values were compared: a read past the end gives 0, which can equal
        // an expected 0.
        EXPECT_TRUE(r.ok()) << "the template is shorter than its contents";
    }
}

// 32-bit top-down pixels of a bitmap, 0x00RRGGBB (the alpha as the system
// keeps it).
std::vector<uint32_t> pixels_of(HBITMAP bitmap, int size) {
    std::vector<uint32_t> pixels(size_t(size) * size);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height asks for rows from the top down, so pixel (x, y) lies at y * size + x.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    // Also converts the 1-bit mask, whose set bits come out as white, 0xFFFFFF. The bitmap must
    // not be selected into a device context during this call.
    int rows = GetDIBits(dc, bitmap, 0, UINT(size), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(rows, size);
    return pixels;
}

TEST(WindowsResources, IconAtEverySize) {
    // LoadIconW returns a shared icon, which must not be destroyed, unlike the ones from
    // LoadImageW below.
    HICON icon = LoadIconW(module(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);
    HRSRC group =
        FindResourceW(module(), MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    // The reader made for dialogs serves here too, as the group is also a row of little-endian
    // words.
    template_reader r(static_cast<const BYTE*>(LockResource(LoadResource(module(), group))),
                      SizeofResource(module(), group));
    r.u16();
    EXPECT_EQ(r.u16(), 1);  // icons, not cursors
    WORD count = r.u16();
    ASSERT_EQ(count, sizeof kExpectedIconSizes / sizeof kExpectedIconSizes[0]);
    for (int expected : kExpectedIconSizes) {
        // One word holds both bytes, the width in the low one: 48 x 48 reads as 0x3030, and 256 x
        // 256 as 0.
        WORD size = r.u16();  // width, height (bytes; 0 for 256)
        EXPECT_EQ(size & 0xFF, expected & 0xFF);
        EXPECT_EQ(size >> 8, expected & 0xFF);
        // The other 12 of the entry's 14 bytes, which brings the reader to the next entry.
        r.skip(12);  // colours, planes, bits, bytes, id
    }
    EXPECT_TRUE(r.ok());
    for (int size : kExpectedIconSizes) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        // When a size is missing LoadImageW stretches another image, so the group's entries above,
        // not the bitmap's size below, show that each size is really there. Without LR_SHARED the
        // icon belongs to this test.
        HICON image = static_cast<HICON>(
            LoadImageW(module(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
        ASSERT_NE(image, nullptr);
        ICONINFO info = {};
        // Creates copies of both bitmaps, which the caller has to delete.
        ASSERT_TRUE(GetIconInfo(image, &info));
        BITMAP bm = {};
        // The colour bitmap is null for a black and white icon, whose mask holds both parts.
        ASSERT_NE(info.hbmColor, nullptr);
        GetObjectW(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, size);
        EXPECT_EQ(bm.bmHeight, size);
        std::vector<uint32_t> colour = pixels_of(info.hbmColor, size);
        std::vector<uint32_t> mask = pixels_of(info.hbmMask, size);
        for (const expected_pixel& p : kExpectedIconPixels) {
            // The table mixes samples for all sizes, and only those for the image in hand apply.
            if (p.size != size) {
                continue;
            }
            size_t at = size_t(p.y) * size + p.x;
            // A fully transparent pixel is white in the mask and its colour is not compared. Any
            // other alpha, even a partial one, must be black in the mask and have the right
            // colour.
            bool clear = (p.argb >> 24) == 0;
            EXPECT_EQ(mask[at] & 0xFFFFFF, clear ? 0xFFFFFFu : 0u) << "mask at " << p.x << "," << p.y;
            if (!clear) {
                EXPECT_EQ(colour[at] & 0xFFFFFF, p.argb & 0xFFFFFF) << "colour at " << p.x << "," << p.y;
            }
        }
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(image);
    }
}

// The dialogs' font as the system gives it: under its own name, with the
// glyphs of the dialogs' texts, and proportional, as the layout in dialog
// units expects (a monospaced stand-in would widen every text).
TEST(WindowsResources, DialogFontWithItsGlyphs) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const expected_dialog& e : kExpectedDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(e.id));
        std::wstring face = wide(e.font_face);
        HFONT font =
            CreateFontW(-MulDiv(e.font_size, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        wchar_t chosen[LF_FACESIZE] = {};
        // CreateFontW succeeds even when the face is not installed, and the system quietly picks
        // another; only the selected font's name shows it.
        GetTextFaceW(dc, LF_FACESIZE, chosen);
        EXPECT_EQ(std::wstring(chosen), face);
        std::wstring texts = wide(e.caption);
        for (int i = 0; i < e.control_count; ++i) {
            if (e.controls[i].text != nullptr) {
                texts += wide(e.controls[i].text);
            }
        }
        std::vector<WORD> glyphs(texts.size());
        // The flag marks each character the font lacks with 0xFFFF; otherwise the font's default
        // glyph would be returned and nothing would be noticed.
        EXPECT_EQ(GetGlyphIndicesW(dc, texts.c_str(), int(texts.size()), glyphs.data(),
                                   GGI_MARK_NONEXISTING_GLYPHS),
                  DWORD(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << unsigned(texts[i]);
        }
        TEXTMETRICW metrics = {};
        ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
        EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH)
            << "monospaced (the bit means variable pitch)";
        // A second look at the pitch, through real widths and not the font's own flag: in a
        // monospaced font i and W are equally wide.
        INT narrow = 0, wide_letter = 0;
        GetCharWidth32W(dc, L'i', L'i', &narrow);
        GetCharWidth32W(dc, L'W', L'W', &wide_letter);
        EXPECT_LT(narrow, wide_letter);
        // The font has to be out of the device context before it is deleted.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
}

// The glyphs the system draws the frame's buttons with (close, minimise).
TEST(WindowsResources, FrameButtonsFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // Marlett is a symbol font, so SYMBOL_CHARSET is asked for; with another character set the
    // system may choose a text font in its place.
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Marlett");
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    // The name is the proof here, since a missing font would be replaced without an error.
    EXPECT_EQ(std::wstring(chosen), L"Marlett");
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// Looks only in the table for language 0411 and code page 04b0, and gives "(none)" for a string
// that is missing or empty. VersionBlock checks that the block's Translation names the same pair.
std::wstring version_text(const std::vector<BYTE>& block, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr || length == 0) {
        return L"(none)";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(WindowsResources, VersionBlock) {
    wchar_t path[MAX_PATH];
    // The block is read from this test program's own file, into which the script was built.
    // OriginalFilename is therefore still Orvik.exe, whatever the test is called.
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(ORVIK_VERSION, "%d.%d", &major, &minor), 2);
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(major) << 16 | DWORD(minor));
    // The low half holds the third and fourth parts of the version, which must be 0, as
    // ORVIK_VERSION is read for two numbers only.
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD(major) << 16 | DWORD(minor));
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are a single pair of language and code page, so a second translation fails here.
    ASSERT_EQ(length, 4u);
    const WORD* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0411);  // Japanese
    // 1200 is 0x04B0, the second half of the table's name in version_text.
    EXPECT_EQ(translation[1], 1200);    // UTF-16

    std::wstring version = wide(ORVIK_VERSION);
    EXPECT_EQ(version_text(block, L"ProductVersion"), version);
    EXPECT_EQ(version_text(block, L"FileVersion"), version);
    EXPECT_EQ(version_text(block, L"ProductName"), L"Orvik");
    EXPECT_EQ(version_text(block, L"OriginalFilename"), L"Orvik.exe");
    // Only its presence is checked, so the description can be reworded without touching this test.
    EXPECT_NE(version_text(block, L"FileDescription"), L"(none)");
}

}  // namespace
