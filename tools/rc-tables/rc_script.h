// Reads a resource script: the subset of the language that Orvik's script uses
// (DIALOGEX with push buttons, texts and CONTROL lines, STRINGTABLE, ICON
// from an icon file of 32-bit images and PNG pictures, VERSIONINFO, LANGUAGE),
// with #include, #define and
// #pragma code_page(65001). Names are resolved through the #define lines of
// the headers the script includes, as the resource compiler resolves them.
// Anything else is refused with the file and line, so a script that the
// Windows build would read differently never becomes tables quietly.
#ifndef ORVIK_RC_SCRIPT_H
#define ORVIK_RC_SCRIPT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct rc_control {
    std::string class_name;  // upper case: "BUTTON", "STATIC"
    bool has_text = false;
    std::string text;          // CP932
    unsigned resource_id = 0;  // the resource shown when the text is a number
    int id = 0;
    uint32_t style = 0;  // with the statement's default bits, as compiled
    uint32_t ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct rc_dialog {
    unsigned id = 0;
    uint32_t style = 0;
    uint32_t ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    bool has_caption = false;
    std::string caption;  // CP932
    int font_size = 0;
    std::string font_face;  // CP932
    std::vector<rc_control> controls;
};

struct rc_string {
    unsigned id = 0;
    std::string text;  // CP932
};

struct rc_icon_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};

struct rc_icon_group {
    unsigned id = 0;
    std::vector<rc_icon_image> images;  // in the file's order
};

struct rc_version {
    bool present = false;
    unsigned file_version[4] = {};
    unsigned product_version[4] = {};
    std::vector<std::pair<std::string, std::string>> strings;  // VALUE name, text (CP932)
};

struct rc_script {
    std::vector<rc_dialog> dialogs;
    std::vector<rc_string> strings;
    std::vector<rc_icon_group> icons;
    rc_version version;
    std::vector<std::string> files_read;  // the script, its headers and icons
};

// Reads the script at path; quoted includes are looked for beside the file
// that includes them, then in include_dirs, which also hold the headers of
// angle includes and the files that ICON names (after the script's folder).
// On a script outside the subset returns false with "FILE:LINE: what" in
// error.
bool read_rc_script(const std::string& path, const std::vector<std::string>& include_dirs, rc_script& script,
                    std::string& error);

#endif
