// The resource-script reader: what a statement means (the defaults and NOT of
// styles, names from headers, texts in CP932, icons), and a script outside
// the subset stopped with its line.
#include "rc_script.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "temp_dir.h"

namespace {

// A header of ours, with the constants a script names; a nested include and
// the guards real headers have.
const char kStyles[] =
    "#ifndef STYLES_H\n"
    "#define STYLES_H\n"
    "#include \"more.h\"\n"
    "#include <stddef.h>\n"
    "#define WS_POPUP 0x80000000L\n"
    "#define WS_CHILD 0x40000000L\n"
    "#define WS_VISIBLE 0x10000000L\n"
    "#define WS_CAPTION 0x00C00000L /* border | dialog frame */\n"
    "#define WS_SYSMENU 0x00080000L\n"
    "#define WS_GROUP 0x00020000L\n"
    "#define WS_TABSTOP 0x00010000L\n"
    "#define DS_SETFONT 0x40L\n"
    "#define BS_PUSHBUTTON 0x0L\n"
    "#define BS_DEFPUSHBUTTON 0x1L\n"
    "#define SS_LEFT 0x0L\n"
    "#define SS_ICON 0x3L\n"
    "#define MAKE(a) (a)\n"
    "int f(void); // \"#define\" in a comment\n"
    "#endif\n";
// Reached only through the include inside styles.h, so IDOK and WS_EX_APPWINDOW show that nested
// headers are read. CAST is a definition that is no plain number: it may stand in a header, and is
// refused only when a script uses it.
const char kMore[] =
    "#define WS_EX_APPWINDOW 0x00040000L\n"
    "#define IDOK 1\n"
    "#define CAST ((unsigned)1)\n";

// A folder holding one script and the two headers. dir must stay declared before script, because
// members are initialised in that order and script's path comes from dir.
struct script_files {
    temp_dir dir;
    std::string script;

    explicit script_files(const std::string& text) : script(dir.file("test.rc")) {
        write_file(dir.file("styles.h"), kStyles);
        write_file(dir.file("more.h"), kMore);
        write_file(script, text);
    }
    // The list of header folders holds only this one. No stddef.h is written there though styles.h
    // includes it, and the scripts that include styles.h are still expected to be read.
    bool read(rc_script& s, std::string& error) const {
        return read_rc_script(script, {dir.path()}, s, error);
    }
};

const char kHead[] = "#pragma code_page(65001)\n#include <styles.h>\n";

TEST(RcScript, DialogStylesAsTheResourceCompilerMakesThem) {
    // Each control shows one rule: a default style, a default taken away by NOT, a sum in brackets
    // as a coordinate, a number in place of the text, and a trailing extended style after the
    // style.
    script_files f(std::string(kHead) +
                   "#define IDC_GO 1001\n"
                   "7 DIALOGEX 1, 2, 300, 200, 0\n"
                   "STYLE WS_POPUP | WS_SYSMENU\n"
                   "EXSTYLE WS_EX_APPWINDOW\n"
                   "CAPTION \"Go\"\n"
                   "FONT 9, \"Face\", 400, 0, 0x80\n"
                   "{\n"
                   "  DEFPUSHBUTTON \"A\", IDOK, 0, 0, 50, 14\n"
                   "  PUSHBUTTON \"B\", IDC_GO, 59, 0, 50, 14, NOT WS_TABSTOP\n"
                   "  LTEXT \"C\", -1, 40, (5 + 5), 119, 8\n"
                   "  CONTROL 128, (-1), \"Static\", SS_ICON | NOT WS_VISIBLE, 11, 17, 20, 20\n"
                   "  PUSHBUTTON \"D\", 2, 1, 1, 1, 1, WS_GROUP | NOT WS_TABSTOP, 0\n"
                   "}\n");
    rc_script s;
    std::string error;
    ASSERT_TRUE(f.read(s, error)) << error;
    ASSERT_EQ(s.dialogs.size(), 1u);
    const rc_dialog& d = s.dialogs[0];
    EXPECT_EQ(d.id, 7u);
    // A caption brings WS_CAPTION, a font DS_SETFONT.
    EXPECT_EQ(d.style, 0x80000000u | 0x00080000u | 0x00C00000u | 0x40u);
    EXPECT_EQ(d.ex_style, 0x00040000u);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 2);
    EXPECT_EQ(d.cx, 300);
    EXPECT_EQ(d.cy, 200);
    EXPECT_EQ(d.caption, "Go");
    EXPECT_EQ(d.font_size, 9);
    EXPECT_EQ(d.font_face, "Face");
    // Must stop the test if it fails, because the loop below indexes want, which has five rows, by
    // the controls read.
    ASSERT_EQ(d.controls.size(), 5u);
    // The first style is WS_CHILD 0x40000000, WS_VISIBLE 0x10000000, WS_TABSTOP 0x00010000 and
    // BS_DEFPUSHBUTTON 1 together. The last button starts from 0x50010000, gains WS_GROUP
    // 0x00020000 and loses the tab stop: 0x50020000.
    struct {
        const char* class_name;
        int id;
        uint32_t style;
        int y;
    } want[] = {
        {"BUTTON", 1, 0x50010001u, 0},     // child, visible, tab stop, default button
        {"BUTTON", 1001, 0x50000000u, 0},  // NOT takes the default tab stop away
        {"STATIC", -1, 0x50020000u, 10},   // a text starts a group
        {"STATIC", -1, 0x40000003u, 17},   // CONTROL: child and visible unless taken away
        {"BUTTON", 2, 0x50020000u, 1},
    };
    for (size_t i = 0; i < d.controls.size(); ++i) {
        EXPECT_EQ(d.controls[i].class_name, want[i].class_name) << i;
        EXPECT_EQ(d.controls[i].id, want[i].id) << i;
        EXPECT_EQ(d.controls[i].style, want[i].style) << i;
        EXPECT_EQ(d.controls[i].y, want[i].y) << i;
    }
    // CONTROL was given 128 and not a quoted text, so the number goes to resource_id and no text
    // is set.
    EXPECT_FALSE(d.controls[3].has_text);
    EXPECT_EQ(d.controls[3].resource_id, 128u);
    EXPECT_EQ(d.controls[3].cx, 20);
    EXPECT_TRUE(d.controls[0].has_text);
    EXPECT_EQ(d.controls[0].text, "A");
}

TEST(RcScript, TextsBecomeCp932) {
    // The script is UTF-8. Its second string also has a comma after the id, which the first does
    // without, and holds a doubled quote for one quote, an escaped backslash and a tab.
    script_files f(std::string(kHead) +
                   u8"STRINGTABLE\nBEGIN\n  1 \"表示\"\n  2, \"say \"\"ﾊﾞｰ\"\" \\\\ \\t\"\nEND\n");
    rc_script s;
    std::string error;
    ASSERT_TRUE(f.read(s, error)) << error;
    ASSERT_EQ(s.strings.size(), 2u);
    EXPECT_EQ(s.strings[0].id, 1u);
    EXPECT_EQ(s.strings[0].text, "表示");  // the suite's literals are CP932
    // Spelled in bytes, so this holds whatever character set the compiler uses for literals. The
    // second byte, 5C, is also the code of a backslash: escapes have to be resolved before the
    // text is turned into CP932, or this character would be torn apart.
    EXPECT_EQ(s.strings[0].text, "\x95\x5C\x8E\xA6");
    EXPECT_EQ(s.strings[1].text, "say \"ﾊﾞｰ\" \\ \t");
}

// An icon file of 32-bit images, each n x n, pixel (x, y) = argb(n, x, y).
uint32_t argb(int n, int x, int y) {
    // The size in the red byte tells the images of one file apart, and x and y tell the pixels
    // apart, as long as all are below 256: argb(3, 1, 2) is 0xFF030102.
    return 0xFF000000u | uint32_t(n) << 16 | uint32_t(x) << 8 | uint32_t(y);
}

// Low byte first, as icon files store numbers. The value must fit in 16 bits.
void put16(std::string& b, unsigned v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
// 0x12345678 is written as 78 56 34 12.
void put32(std::string& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds the images first, because the directory in front of them needs their lengths and offsets.
// The argument bits changes only the depth stated in the headers; the pixels are written with 32
// bits regardless.
std::string icon_file(const std::vector<int>& sizes, int bits = 32) {
    std::string file;
    put16(file, 0);
    put16(file, 1);
    put16(file, unsigned(sizes.size()));
    std::vector<std::string> images;
    for (int n : sizes) {
        std::string image;
        // The header's own size, the width, and twice the height: the stated height covers the
        // colour rows and the mask rows that follow them.
        for (uint32_t v : {40u, uint32_t(n), uint32_t(2 * n)}) {
            put32(image, v);
        }
        put16(image, 1);
        put16(image, unsigned(bits));
        // Six zero fields complete the 40 bytes; the first is the compression, where 0 means
        // uncompressed.
        for (int i = 0; i < 6; ++i) {
            put32(image, 0);
        }
        // Rows are stored from the bottom up, so a reader that does not turn them over fails the
        // comparison by y.
        for (int y = n - 1; y >= 0; --y) {
            for (int x = 0; x < n; ++x) {
                put32(image, argb(n, x, y));
            }
        }
        // The mask has one bit for each pixel, in rows padded to 4 bytes: 12 bytes for n = 3, and
        // 4 * n for any n up to 32. Zero bits leave the pixels opaque.
        image.append(size_t((n + 31) / 32 * 4 * n), '\0');
        images.push_back(image);
    }
    // The images follow a 6-byte header and 16 bytes for each entry. For sizes 3 and 2 the first
    // starts at 38, takes 40 + 36 + 12 = 88 bytes, and the second starts at 126.
    uint32_t offset = uint32_t(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Width and height, one byte each.
        file += char(sizes[i]);
        file += char(sizes[i]);
        file += '\0';
        file += '\0';
        put16(file, 1);
        put16(file, unsigned(bits));
        put32(file, uint32_t(images[i].size()));
        put32(file, offset);
        offset += uint32_t(images[i].size());
    }
    for (const std::string& image : images) {
        file += image;
    }
    return file;
}

// The writer's callback: context is the string given along with it. The bytes are copied because
// the writer frees its buffer after the call.
void append_to_string(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// An icon file of one PNG picture of `n` x `n` pixels, pixel (x, y) =
// argb(n, x, y) but for alpha x * 16; its directory says `listed` pixels.
std::string png_icon_file(int listed, int n) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            uint32_t v = argb(n, x, y);
            // The PNG writer wants the bytes in the order red, green, blue, alpha, so the alpha at
            // the top of argb is left out here and pushed last.
            for (int shift : {16, 8, 0}) {
                rgba.push_back((unsigned char)(v >> shift));
            }
            // Alpha grows by 16 with each column, so n must stay at 16 or below: column 16 would
            // wrap round to 0.
            rgba.push_back((unsigned char)(x * 16));
        }
    }
    std::string png;
    EXPECT_TRUE(stbi_write_png_to_func(append_to_string, &png, n, n, 4, rgba.data(), n * 4));
    std::string file;
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    // The directory takes listed and the picture n, so that a test can make the two disagree.
    file += char(listed);
    file += char(listed);
    file += std::string(2, '\0');
    put16(file, 1);
    put16(file, 32);
    put32(file, uint32_t(png.size()));
    // One header and one directory entry come before the picture, which therefore starts at byte
    // 22.
    put32(file, 6 + 16);
    return file + png;
}

TEST(RcScript, IconImagesTopDownInFileOrder) {
    // The path is relative and the folder is made beside the script, so the icon has to be looked
    // up from the script's own place.
    script_files f(std::string(kHead) + "128 ICON \"pictures/i.ico\"\n");
    std::string folder = f.dir.file("pictures");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    write_file(folder + "/i.ico", icon_file({3, 2}));
    rc_script s;
    std::string error;
    ASSERT_TRUE(f.read(s, error)) << error;
    ASSERT_EQ(s.icons.size(), 1u);
    ASSERT_EQ(s.icons[0].images.size(), 2u);
    for (const rc_icon_image& image : s.icons[0].images) {
        // Checked before the loops, which index pixels by width and height.
        ASSERT_EQ(image.pixels.size(), size_t(image.width * image.height));
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // Passing the image's own width as n also fails pixels that were taken from the
                // other image.
                EXPECT_EQ(image.pixels[y * image.width + x], argb(image.width, x, y)) << x << "," << y;
            }
        }
    }
    // The file lists 3 before 2, so this order shows that the images were not sorted by size.
    EXPECT_EQ(s.icons[0].images[0].width, 3);
    EXPECT_EQ(s.icons[0].images[1].width, 2);
}

// The large sizes come as PNG pictures: read as the other images are.
TEST(RcScript, IconPngPictureDecoded) {
    script_files f(std::string(kHead) + "128 ICON \"i.ico\"\n");
    write_file(f.dir.file("i.ico"), png_icon_file(5, 5));
    rc_script s;
    std::string error;
    ASSERT_TRUE(f.read(s, error)) << error;
    ASSERT_EQ(s.icons.size(), 1u);
    ASSERT_EQ(s.icons[0].images.size(), 1u);
    const rc_icon_image& image = s.icons[0].images[0];
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Pixel (2, 1) must be 0x20050201: alpha 32 and the colour unchanged. Colours
            // multiplied by the alpha would fail, and so would column 0 if its transparent pixels
            // lost their colour.
            EXPECT_EQ(image.pixels[size_t(y) * 5 + x], (argb(5, x, y) & 0xFFFFFFu) | uint32_t(x * 16) << 24)
                << x << "," << y;
        }
    }
}

// line counts from 1 over the whole script, the two lines of kHead included. says is a part of the
// message and not all of it.
struct bad_script {
    const char* name;
    std::string text;
    int line;
    const char* says;
};

std::string head_and(const std::string& rest) {
    return std::string(kHead) + rest;
}

const char kDialogHead[] = "1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP\nFONT 9, \"F\"\nBEGIN\n";

const bad_script kBadScripts[] = {
    {"NoCodePage", "STRINGTABLE BEGIN 1 \"a\" END\n", 1, "code_page(65001)"},
    {"OtherCodePage", "#pragma code_page(932)\n", 1, "must be UTF-8"},
    {"OtherPragma", "#pragma once\n", 1, "code_page(65001)"},
    {"Conditional", head_and("#ifdef X\n"), 3, "#ifdef is not read"},
    {"MissingHeader", "#pragma code_page(65001)\n#include \"nowhere.h\"\n", 2,
     "cannot find the header nowhere.h"},
    {"UnknownName", head_and(std::string(kDialogHead) + "PUSHBUTTON \"a\", IDNOPE, 0, 0, 1, 1\nEND\n"), 7,
     "IDNOPE is not defined"},
    {"NameNotANumber", head_and(std::string(kDialogHead) + "PUSHBUTTON \"a\", CAST, 0, 0, 1, 1\nEND\n"), 7,
     "CAST is not a number: '((unsigned)1)'"},
    {"MissingComma", head_and(std::string(kDialogHead) + "PUSHBUTTON \"a\", 1, 0 0, 1, 1\nEND\n"), 7,
     "expected ',' after x"},
    {"UnknownControl", head_and(std::string(kDialogHead) + "COMBOBOX 1, 0, 0, 1, 1\nEND\n"), 7,
     "expected a control"},
    {"OtherClass", head_and(std::string(kDialogHead) + "CONTROL \"a\", 1, \"Edit\", 0, 0, 0, 1, 1\nEND\n"), 7,
     "class \"EDIT\""},
    {"DialogNotClosed", head_and(std::string(kDialogHead) + "PUSHBUTTON \"a\", 1, 0, 0, 1, 1\n"), 7,
     "not closed with END"},
    {"NoFont", head_and("1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP\nBEGIN\nEND\n"), 3, "no FONT"},
    {"NoStyle", head_and("1 DIALOGEX 0, 0, 10, 10\nFONT 9, \"F\"\nBEGIN\nEND\n"), 3, "no STYLE"},
    {"OldDialog", head_and("1 DIALOG 0, 0, 10, 10\n"), 3, "expected DIALOGEX, ICON or VERSIONINFO"},
    {"CoordinateTooLarge", head_and("1 DIALOGEX 0, 0, 40000, 10\n"), 3, "width 40000 is outside"},
    {"IdOutOfRange", head_and("70000 ICON \"i.ico\"\n"), 3, "resource id 70000 is outside 1 to 65535"},
    {"StringTwice", head_and("STRINGTABLE\nBEGIN\n1 \"a\"\n1 \"b\"\nEND\n"), 6, "string 1 is given twice"},
    {"TextNotClosed", head_and("STRINGTABLE\nBEGIN\n1 \"a\nEND\n"), 5, "not closed on its line"},
    {"UnknownEscape", head_and("STRINGTABLE\nBEGIN\n1 \"a\\q\"\nEND\n"), 5, "escape '\\q'"},
    {"NotInCp932", head_and(u8"STRINGTABLE\nBEGIN\n1 \"€\"\nEND\n"), 5, "CP932 lacks"},
    {"NotUtf8", head_and("STRINGTABLE\nBEGIN\n1 \"\xFF\"\nEND\n"), 5, "not UTF-8"},
    {"StrayCharacter", head_and("1 ICON @\n"), 3, "unexpected character '@'"},
    {"CommentNotClosed", head_and("\n/* a\n b\n"), 4, "comment is not closed"},
    {"IconMissing", head_and("\n128 ICON \"none.ico\"\n"), 4, "cannot read the icon file none.ico"},
    {"Truncated", head_and("STRINGTABLE\nBEGIN\n1"), 5, "expected the string in quotes, found the end"},
    {"VersionBlockUnknown",
     head_and("1 VERSIONINFO\nFILEVERSION 1,0\nBEGIN\nBLOCK \"x\"\nBEGIN\nVALU \"a\"\n"), 8,
     "expected BLOCK, VALUE or END"},
};

class RcScriptRefuses : public ::testing::TestWithParam<bad_script> {};

// The message must begin with the script's path, the line and "error: ", the form that editors and
// build tools can jump to; the reason is looked for anywhere after that.
TEST_P(RcScriptRefuses, NamingTheLine) {
    const bad_script& b = GetParam();
    script_files f(b.text);
    rc_script s;
    std::string error;
    EXPECT_FALSE(f.read(s, error));
    std::string where = f.script + ":" + std::to_string(b.line) + ": error: ";
    // A message shorter than the prefix compares as different, so an empty error fails as well.
    EXPECT_EQ(error.compare(0, where.size(), where), 0) << error;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, RcScriptRefuses, ::testing::ValuesIn(kBadScripts),
                         [](const ::testing::TestParamInfo<bad_script>& info) { return info.param.name; });

// bytes is a std::string because icon files contain NULs, which would end a plain C string.
struct bad_icon {
    const char* name;
    std::string bytes;
    const char* says;
};

// Byte 22 is where the only image starts. Its first four bytes become the start of a PNG signature
// while the rest stays a bitmap, so it is taken for a PNG and cannot be decoded.
std::string broken_png_icon() {
    std::string b = icon_file({2});
    b.replace(6 + 16, 4, "\x89PNG");
    return b;
}

// NoImage gives its length of 6, since its bytes begin with a NUL and would otherwise make an
// empty string. CutShort keeps 60 of the 120 bytes that the directory promises for a 4 x 4 image:
// 40 of header, 64 of pixels and 16 of mask.
const bad_icon kBadIcons[] = {
    {"NotAnIcon", "BM\0\0\0\0", "is not an icon file"},
    {"NoImage", std::string("\0\0\1\0\0\0", 6), "has no image"},
    {"TwentyFourBits", icon_file({2}, 24), "image 1 is not an uncompressed 32-bit 2 x 2 image"},
    {"BrokenPng", broken_png_icon(), "image 1 is not a PNG picture of 2 x 2 pixels"},
    {"PngOfAnotherSize", png_icon_file(4, 3), "image 1 is not a PNG picture of 4 x 4 pixels"},
    {"CutShort", icon_file({4}).substr(0, 6 + 16 + 40 + 20), "image 1 lies outside the file"},
};

class RcScriptRefusesIcon : public ::testing::TestWithParam<bad_icon> {};

TEST_P(RcScriptRefusesIcon, NamingTheLine) {
    script_files f(head_and("\n128 ICON \"i.ico\"\n"));
    write_file(f.dir.file("i.ico"), GetParam().bytes);
    rc_script s;
    std::string error;
    EXPECT_FALSE(f.read(s, error));
    // rfind with position 0 can only match at the start, so this tests for a prefix without
    // searching the rest.
    EXPECT_EQ(error.rfind(f.script + ":4: error: i.ico ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, RcScriptRefusesIcon, ::testing::ValuesIn(kBadIcons),
                         [](const ::testing::TestParamInfo<bad_icon>& info) { return info.param.name; });

// The build runs the tool: a bad script must stop it with the message and
// leave no tables behind.
TEST(RcTables, BadScriptStopsWithTheLineAndWritesNothing) {
    script_files f(head_and("\nSTRINGTABLE\nBEGIN\n1 \"a\" \"b\"\nEND\n"));
    std::string out = f.dir.file("out.cpp");
    // popen passes on only the standard output, so 2>&1 is needed to catch the error message as
    // well.
    std::string command =
        std::string(RC_TABLES_EXE) + " -I " + f.dir.path() + " " + f.script + " " + out + " tables 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[256];
    size_t n;
    // Reads to the end before pclose; closing earlier could stop the tool in the middle of its
    // output and change its exit status.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        said.append(buf, n);
    }
    int status = pclose(p);
    // The exit status has a meaning only if the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said.rfind(f.script + ":6: error: expected a number or a name, found a text", 0), 0u) << said;
    // Opening for reading creates nothing, so a null result means that the tool left no file.
    std::FILE* left = std::fopen(out.c_str(), "rb");
    EXPECT_EQ(left, nullptr);
    if (left != nullptr) {
        std::fclose(left);
    }
}

}  // namespace
