// Turns a resource script into the tables the Linux window layer reads
// (orvik_resources.h): a C++ source holding the dialogs, strings and icons as
// constants, texts as CP932 bytes.
//
//     rc_tables [-I DIR]... [-d DEPFILE] SCRIPT OUTPUT NAME
//
// NAME is the ORVIK_RESOURCES object the source defines. DEPFILE, when given,
// lists every file read, for the build to run this again when one changes.
#include "rc_script.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bytes as a C string literal: printable ASCII as it is, everything else
// (CP932 lead and trail bytes, among them '\\') in octal, which never runs
// into the next character.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        // A question mark is escaped too, since two in a row can begin a trigraph. The loop
        // variable is unsigned because a negative char would print as far more than three octal
        // digits and be cut off by the buffer.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += char(c);
        } else {
            char code[8];
            // Always three digits, the most an octal escape can take, so a digit that follows
            // stays text: byte 0x0A before '1' gives \0121, read as \012 and then '1'.
            std::snprintf(code, sizeof code, "\\%03o", c);
            out += code;
        }
    }
    return out + "\"";
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", unsigned(v));
    return text;
}

// Every integer passed in widens to long long, so unsigned ids keep their full range and negative
// coordinates their sign.
std::string number(long long v) {
    return std::to_string(v);
}

// Appends each array before the one that points to it: items before dialogs, pixels before images
// before groups, and the named object last. On false, out holds an unfinished source and must not
// be written.
bool tables_source(const rc_script& s, const std::string& script_name, const std::string& name,
                   std::string& out, std::string& error) {
    out =
        "// Made by rc_tables from " + script_name + " and the icon files it names: edit those, not this.\n";
    out += "#include <orvik_resources.h>\n\nnamespace {\n";
    for (const rc_dialog& d : s.dialogs) {
        // C++ has no empty arrays, so a dialog without controls gets none here and a null pointer
        // with count 0 in its template row.
        if (d.controls.empty()) {
            continue;
        }
        // The id is part of the array's name, so dialog 101 gives dialog_101_items. The template
        // row below builds the same name again, and the two must stay in step.
        out += "\nconst ORVIK_DIALOG_ITEM dialog_" + number(d.id) + "_items[] = {\n";
        for (const rc_control& c : d.controls) {
            if (c.ex_style != 0) {
                error = script_name + ": error: a control of dialog " + number(d.id) +
                        " has an extended style, which the tables have no place for";
                return false;
            }
            // These rows are positional, so their order must follow the members of
            // ORVIK_DIALOG_ITEM. A control without text gets nullptr, which stays distinct from an
            // empty text, written as "".
            out += "    {" + literal(c.class_name) + ", " + (c.has_text ? literal(c.text) : "nullptr") +
                   ", " + number(c.resource_id) + ", " + number(c.id) + ", " + hex(c.style) + ", " +
                   number(c.x) + ", " + number(c.y) + ", " + number(c.cx) + ", " + number(c.cy) + "},\n";
        }
        out += "};\n";
    }
    if (!s.dialogs.empty()) {
        out += "\nconst ORVIK_DIALOG_TEMPLATE dialogs[] = {\n";
        for (const rc_dialog& d : s.dialogs) {
            std::string items = d.controls.empty() ? "nullptr" : "dialog_" + number(d.id) + "_items";
            out += "    {" + number(d.id) + ", " + hex(d.style) + ", " + hex(d.ex_style) + ", " +
                   number(d.x) + ", " + number(d.y) + ", " + number(d.cx) + ", " + number(d.cy) + ", " +
                   (d.has_caption ? literal(d.caption) : "nullptr") + ", " + number(d.font_size) + ", " +
                   literal(d.font_face) + ", " + items + ", " + number(long(d.controls.size())) + "},\n";
        }
        out += "};\n";
    }
    if (!s.strings.empty()) {
        out += "\nconst ORVIK_STRING_RESOURCE strings[] = {\n";
        for (const rc_string& t : s.strings) {
            out += "    {" + number(t.id) + ", " + literal(t.text) + "},\n";
        }
        out += "};\n";
    }
    for (const rc_icon_group& g : s.icons) {
        for (size_t i = 0; i < g.images.size(); ++i) {
            const rc_icon_image& image = g.images[i];
            // Images count from 1 in the names: the first of icon 5 is icon_5_image_1. The image
            // table below uses the same i + 1.
            out += "\nconst uint32_t icon_" + number(g.id) + "_image_" + number(long(i + 1)) + "[] = {";
            for (size_t p = 0; p < image.pixels.size(); ++p) {
                // A new line starts at pixels 0, 8, 16 and so on, so a 32 by 32 image takes 128
                // lines.
                out += (p % 8 == 0 ? "\n    " : " ") + hex(image.pixels[p]) + ",";
            }
            out += "\n};\n";
        }
        out += "\nconst ORVIK_ICON_IMAGE icon_" + number(g.id) + "_images[] = {\n";
        for (size_t i = 0; i < g.images.size(); ++i) {
            const rc_icon_image& image = g.images[i];
            out += "    {" + number(image.width) + ", " + number(image.height) + ", icon_" + number(g.id) +
                   "_image_" + number(long(i + 1)) + "},\n";
        }
        out += "};\n";
    }
    if (!s.icons.empty()) {
        out += "\nconst ORVIK_ICON_GROUP icons[] = {\n";
        for (const rc_icon_group& g : s.icons) {
            out += "    {" + number(g.id) + ", icon_" + number(g.id) + "_images, " +
                   number(long(g.images.size())) + "},\n";
        }
        out += "};\n";
    }
    out += "\n}  // namespace\n\n";
    // A const object at namespace scope is local to its source file in C++. Declaring it extern
    // first lets other sources link to it.
    out += "extern const ORVIK_RESOURCES " + name + ";\n";
    // The null cases here match the conditions under which the arrays above are left out, so no
    // missing array is named.
    out += "const ORVIK_RESOURCES " + name + " = {\n    " +
           (s.dialogs.empty() ? std::string("nullptr") : "dialogs") + ", " + number(long(s.dialogs.size())) +
           ", " + (s.strings.empty() ? std::string("nullptr") : "strings") + ", " +
           number(long(s.strings.size())) + ", " + (s.icons.empty() ? std::string("nullptr") : "icons") +
           ", " + number(long(s.icons.size())) + ",\n};\n";
    return true;
}

// Written beside the target and renamed, so a failed run leaves no half file.
bool write_file(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes the buffer, so a full disk may show only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string make_escaped(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') {
            out += '\\';
        } else if (c == '$') {
            out += '$';
        }
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> include_dirs;
    std::string depfile;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that comes last has no value to take and falls through to the operands, where
        // the count check normally catches it. A repeated -I adds a folder, while a repeated -d
        // replaces the earlier file.
        if ((a == "-I" || a == "-d") && i + 1 < argc) {
            (a == "-I" ? include_dirs.emplace_back() : depfile) = argv[++i];
        } else if (a.size() > 2 && a.compare(0, 2, "-I") == 0) {
            include_dirs.push_back(a.substr(2));
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != 3) {
        std::fprintf(stderr, "usage: %s [-I DIR]... [-d DEPFILE] SCRIPT OUTPUT NAME\n", argv[0]);
        return 2;
    }
    const std::string& script_path = operands[0];
    const std::string& output = operands[1];
    rc_script script;
    std::string error;
    std::string source;
    size_t slash = script_path.rfind('/');
    std::string script_name = slash == std::string::npos ? script_path : script_path.substr(slash + 1);
    // The tables are built only from a script that was read whole, and whichever step fails has
    // filled error. Nothing is written before both succeed.
    if (!read_rc_script(script_path, include_dirs, script, error) ||
        !tables_source(script, script_name, operands[2], source, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!write_file(output, source)) {
        std::fprintf(stderr, "%s: error: cannot write %s\n", argv[0], output.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        // The rule's target is the output path as given on the command line, so the build must
        // know the file by that same spelling.
        std::string deps = make_escaped(output) + ":";
        for (const std::string& f : script.files_read) {
            deps += " \\\n  " + make_escaped(f);
        }
        if (!write_file(depfile, deps + "\n")) {
            std::fprintf(stderr, "%s: error: cannot write %s\n", argv[0], depfile.c_str());
            return 1;
        }
    }
    return 0;
}
