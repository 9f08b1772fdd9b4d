// The tables made from the program's resource script, as the Linux window
// layer gets them, against the resources the program was designed with.
#include <orvik_resources.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "expected_resources.h"
#include "rc_script.h"

// Compares the linked-in orvik_app_resources tables field by field with the constants of
// expected_resources.h, then parses the resource script itself to check its version block. Dialogs
// are looked up by id, but controls, strings and icon images are matched by position, so their
// order in the tables counts. Counts are asserted before the loops that index by them, since a
// short table would otherwise be read past its end.
extern const ORVIK_RESOURCES orvik_app_resources;

namespace {

// A std::string must not be built from a null pointer, so null becomes a printable word and a
// missing text shows up as a failed comparison.
std::string text_or_none(const char* text) {
    return text == nullptr ? "(none)" : text;
}

// Points into the table itself; null when no dialog has the id, so callers assert before they
// dereference.
const ORVIK_DIALOG_TEMPLATE* dialog(unsigned id) {
    for (int i = 0; i < orvik_app_resources.dialog_count; ++i) {
        if (orvik_app_resources.dialogs[i].id == id) {
            return &orvik_app_resources.dialogs[i];
        }
    }
    return nullptr;
}

TEST(AppTables, DialogsAsDesigned) {
    // The lookups by id below would not notice an extra dialog; this count does.
    EXPECT_EQ(orvik_app_resources.dialog_count, 2);
    for (const expected_dialog& e : kExpectedDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(e.id));
        const ORVIK_DIALOG_TEMPLATE* d = dialog(e.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->style, e.style);
        EXPECT_EQ(d->ex_style, e.ex_style);
        EXPECT_EQ(d->x, e.x);
        EXPECT_EQ(d->y, e.y);
        EXPECT_EQ(d->cx, e.cx);
        EXPECT_EQ(d->cy, e.cy);
        EXPECT_EQ(text_or_none(d->caption), e.caption);
        EXPECT_EQ(d->font_size, e.font_size);
        EXPECT_EQ(text_or_none(d->font_face), e.font_face);
        ASSERT_EQ(d->item_count, e.control_count);
        for (int i = 0; i < e.control_count; ++i) {
            SCOPED_TRACE("control " + std::to_string(i + 1));
            const ORVIK_DIALOG_ITEM& c = d->items[i];
            const expected_control& ec = e.controls[i];
            EXPECT_EQ(text_or_none(c.class_name), ec.class_name);
            // Both sides may be null: the about box's icon control has no text and is told by its
            // resource_id.
            EXPECT_EQ(text_or_none(c.text), text_or_none(ec.text));
            EXPECT_EQ(c.resource_id, ec.resource_id);
            EXPECT_EQ(c.id, ec.id);
            EXPECT_EQ(c.style, ec.style);
            EXPECT_EQ(c.x, ec.x);
            EXPECT_EQ(c.y, ec.y);
            EXPECT_EQ(c.cx, ec.cx);
            EXPECT_EQ(c.cy, ec.cy);
        }
    }
}

TEST(AppTables, StringsInCp932) {
    ASSERT_EQ(orvik_app_resources.string_count, int(sizeof kExpectedStrings / sizeof kExpectedStrings[0]));
    for (int i = 0; i < orvik_app_resources.string_count; ++i) {
        const ORVIK_STRING_RESOURCE& s = orvik_app_resources.strings[i];
        EXPECT_EQ(s.id, kExpectedStrings[i].id);
        // Compared byte by byte, so a 0x5C trail byte taken for an escape when the table is made
        // would show here.
        EXPECT_EQ(text_or_none(s.text), kExpectedStrings[i].text) << "string " << s.id;
    }
}

TEST(AppTables, IconImagesAndPixels) {
    ASSERT_EQ(orvik_app_resources.icon_count, 1);
    const ORVIK_ICON_GROUP& g = orvik_app_resources.icons[0];
    EXPECT_EQ(g.id, unsigned(IDR_MAINFRAME));
    const int count = int(sizeof kExpectedIconSizes / sizeof kExpectedIconSizes[0]);
    ASSERT_EQ(g.image_count, count);
    for (int i = 0; i < g.image_count; ++i) {
        EXPECT_EQ(g.images[i].width, kExpectedIconSizes[i]);
        EXPECT_EQ(g.images[i].height, kExpectedIconSizes[i]);
    }
    for (const expected_pixel& p : kExpectedIconPixels) {
        int at = 0;
        // Finds the image by its size, 32 stopping at index 2; an unlisted size leaves `at` equal
        // to count, which the assertion below catches.
        while (at < count && kExpectedIconSizes[at] != p.size) {
            ++at;
        }
        ASSERT_LT(at, count);
        const ORVIK_ICON_IMAGE& image = g.images[at];
        ASSERT_EQ(image.width, p.size);
        // Pixels lie row by row without padding: the sample at 8,6 of the 16-pixel image is
        // element 6 * 16 + 8 = 104.
        EXPECT_EQ(image.pixels[p.y * image.width + p.x], p.argb) << p.size << " px at " << p.x << "," << p.y;
    }
}

// The first entry of that name wins.
std::string version_string(const rc_script& s, const char* name) {
    for (const auto& v : s.version.strings) {
        if (v.first == name) {
            return v.second;
        }
    }
    return "(none)";
}

// One version everywhere: the version block's numbers and texts, the about
// box's line and the packages' version (taken from the script by the build).
TEST(AppTables, OneVersion) {
    rc_script s;
    std::string error;
    ASSERT_TRUE(read_rc_script(ORVIK_RESOURCE_SCRIPT, {ORVIK_RESOURCE_INCLUDES}, s, error)) << error;
    ASSERT_TRUE(s.version.present);
    const std::string version = version_string(s, "ProductVersion");
    EXPECT_EQ(version, ORVIK_VERSION);
    EXPECT_EQ(version_string(s, "FileVersion"), version);
    // Only the first two of the four numbers form the text, 1 and 0 giving "1.0"; the loop below
    // compares all four between file and product.
    std::string numbers =
        std::to_string(s.version.product_version[0]) + "." + std::to_string(s.version.product_version[1]);
    EXPECT_EQ(numbers, version);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.version.file_version[i], s.version.product_version[i]);
    }
    EXPECT_EQ(version_string(s, "ProductName"), "Orvik");
    EXPECT_EQ(version_string(s, "OriginalFilename"), "Orvik.exe");
    const ORVIK_DIALOG_TEMPLATE* about = dialog(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    ASSERT_GE(about->item_count, 2);
    // Item 0 is the icon, item 1 the version line.
    EXPECT_EQ(text_or_none(about->items[1].text), "Orvik Version " + version);
}

}  // namespace
