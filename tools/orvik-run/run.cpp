// orvik-run: options, the drive and its reports.
#include "run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "bitmap.h"
#include "config.h"
#include "course.h"
#include "path.h"
#include "data_file.h"
#include "file_info.h"
#include "host.h"
#include "output.h"
#include "string_buffer.h"

namespace orvik_run {

// Turns the command line into one simulated drive and up to three reports. parse_options fills an
// options value, and run_main takes the course, start and keys from it or, with --conf or
// --replay, from a configuration read through read_saved_drive. All input is checked before an
// output is opened, and the outputs are opened before the first key is pressed. The drive object
// then gathers the steps that the picture and the summary are made from, while CSV rows go out as
// each key is pressed. commit_outputs comes last, so an earlier return leaves the targets as they
// were.
const char k_usage[] =
    "Usage: orvik-run COURSE --start X,Y [--inside-size N] [KEYS] [OUTPUTS]\n"
    "       orvik-run --conf FILE --start X,Y [KEYS] [OUTPUTS]\n"
    "       orvik-run --replay FILE [OUTPUTS]\n"
    "\n"
    "Drives the robot on a course (a Windows BMP, road in pure red) without a window.\n"
    "\n"
    "  COURSE             the course bitmap, at most 1024 x 1024 pixels\n"
    "  --conf FILE        take the course (map) and inside_size from a configuration\n"
    "                     file, read as the simulator's load button reads Orvik.conf\n"
    "  --start X,Y        where the robot is placed, in course pixels (0,0 top left)\n"
    "  --inside-size N    how far the robot looks ahead, 1 to 99 (default 1)\n"
    "  --replay FILE      repeat a drive saved by the simulator's \"走行を保存\" item\n"
    "\n"
    "Keys (one of them; none places the robot only):\n"
    "  --keys \"R40 U12 L D3\"  a letter per arrow (U R D L), then a repeat count,\n"
    "                     or '*': press until the robot stays (at most --max times)\n"
    "  --keys-file F      the same from a file ('#' starts a comment; a UTF-8\n"
    "                     byte-order mark is allowed)\n"
    "  --hold KEY         press one arrow until the robot stops moving\n"
    "  --max N            most presses for --hold and '*' (default 2000000)\n"
    "  A count is pressed in full: each press is a CSV row of about 33 bytes, so\n"
    "  R1000000000 with --csv writes about 33 GB; where the disk cannot hold it, the\n"
    "  run ends with 8.\n"
    "\n"
    "Every input (course, configuration, drive and keys file) may be a pipe,\n"
    "/dev/stdin or <(...): each is read until its end. A zero byte in a\n"
    "configuration or drive file is passed over, as the simulator passes it over.\n"
    "\n"
    "Outputs (each to a file, or - for standard output; with none, the JSON\n"
    "summary goes to standard output):\n"
    "  --csv F            one row per key: step,key,x,y,moved,move,last_vertical,\n"
    "                     last_horizontal\n"
    "  --png F            the course with the trail, start and end marked\n"
    "  --json F           a summary of the drive\n"
    "  A file is written under a name of its own beside it and renamed when every\n"
    "  output is whole; a link is written through to its target; a device or a\n"
    "  FIFO (/dev/null, /dev/stdout) is written directly. Two outputs may not name\n"
    "  one file (a device such as /dev/null may take several), nor an output the\n"
    "  course, --conf, --keys-file or --replay file.\n"
    "\n"
    "Exit codes:\n"
    "  0  the drive was made and every output written\n"
    "  2  a bad or missing option, or an output named twice or naming an input\n"
    "  3  a bad key letter or count\n"
    "  4  the course cannot be read, or is not a bitmap that can be read\n"
    "  5  the course is larger than 1024 x 1024 pixels\n"
    "  6  the start is not on the road\n"
    "  7  the configuration, keys or drive file cannot be read, or is not one\n"
    "  8  an output cannot be written, or the disk is full (no output file is\n"
    "     left behind, and none that was there is replaced)\n"
    "  9  memory ran out (no output file is left behind)\n";

namespace {

// Takes an optional sign and decimal digits up to the end of the text, with no blanks and no other
// base: "+7" and "007" both give 7, while "7x", "-" and "" are refused. `value` is also set when
// the number is well formed but out of range, so callers use it only after a true result.
bool parse_int(const char* text, long long low, long long high, long long& value) {
    if (text == NULL || *text == '\0') {
        return false;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Checked after each digit, which keeps the next v * 10 far from overflowing however long
        // the text is. The bounds callers pass must stay below this cap.
        if (v > 100000000000LL) {
            return false;
        }
    }
    if (*p != '\0') {
        return false;
    }
    value = negative ? -v : v;
    return value >= low && value <= high;
}

// The whole of an input, read until its end: a pipe or /dev/stdin states no
// size, and a file's size is only where reading starts.
int read_whole_file(const char* path, std::string& text) {
    text.clear();
    DWORD attributes = path[0] != 0 ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    // A folder is refused before it is opened, and an empty path counts as missing.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    qo_data_file file;
    if (!file.open_read(path)) {
        return 0;
    }
    qo_file_info info(path);
    size_t have = 0;
    // The 4096 spare bytes let a file of known size be read, and its end be noticed, without
    // growing the buffer. An input that states no size starts with 4096 bytes, then 8192, 16384
    // and so on.
    text.resize((info.exists() ? (size_t)info.size() : 0) + 4096);
    for (;;) {
        if (have == text.size()) {
            // Growth stops with a failure once the buffer has reached this size, so an endless
            // pipe cannot grow it for ever.
            if (text.size() >= 0x7FFFFFFF) {
                return 0;
            }
            text.resize(text.size() * 2);
        }
        size_t room = text.size() - have;
        // read takes an int count, so one call asks for at most 0x40000000 bytes; the loop fetches
        // the rest.
        int got = file.read(&text[have], room > 0x40000000 ? 0x40000000 : (int)room);
        if (got <= 0) {
            break;
        }
        have += (size_t)got;
    }
    // Cuts off the unread tail of the buffer, which holds only zero bytes from resize.
    text.resize(have);
    // The loop ends in the same way at the end of the input and at an error; last_error tells them
    // apart, so a half-read file is not taken for a whole one.
    return file.last_error() == 0 ? 1 : 0;
}

// `format` must hold exactly one %s and no other conversion. Its two characters give way to `arg`,
// so the two lengths plus one for the terminator are enough: "no %s" with "map" reserves 5 + 3 + 1
// = 9 bytes and uses 6 of them besides the terminator.
std::string message_with(const char* format, const char* arg) {
    std::string out;
    out.resize(strlen(format) + strlen(arg) + 1);
    snprintf(&out[0], out.size(), format, arg);
    // snprintf leaves its terminator and spare bytes inside the string; they are dropped so that
    // text appended later follows directly.
    out.resize(strlen(out.c_str()));
    return out;
}

}  // namespace

// Splits at the first comma: "12, 34 " gives "12" and "34". A blank before the comma is refused,
// as parse_int accepts none, and "1,2,3" fails because "2,3" is not a number. `x` and `y` are
// changed only when both halves are good. `text` must not be null.
bool parse_point(const char* text, int& x, int& y) {
    const char* comma = strchr(text, ',');
    if (comma == NULL) {
        return false;
    }
    std::string left(text, (size_t)(comma - text));
    long long a = 0;
    long long b = 0;
    // Blanks after the comma, as a configuration value may have them.
    const char* right = comma + 1;
    while (*right == ' ' || *right == '\t') {
        ++right;
    }
    // and at its end, which a configuration value keeps.
    std::string second(right);
    while (!second.empty() && (second.back() == ' ' || second.back() == '\t')) {
        second.pop_back();
    }
    // The bounds are symmetric and fit an int, so the casts below lose nothing.
    if (!parse_int(left.c_str(), -0x7FFFFFFFLL, 0x7FFFFFFFLL, a) ||
        !parse_int(second.c_str(), -0x7FFFFFFFLL, 0x7FFFFFFFLL, b)) {
        return false;
    }
    x = (int)a;
    y = (int)b;
    return true;
}

// The map and inside_size are read before the start is looked for, so a plain configuration
// without a start still yields both. In that case the function returns before the keys and
// `drive.keys` stays empty; run_main uses the keys only for --replay, where a missing start is an
// error anyway.
int read_saved_drive(qo_config& config, saved_drive& drive) {
    const char* map = config.get_value("map");
    // Kept apart from the text because a map that is absent and one that is empty are different
    // cases for LoadCourse: the first is passed to it as NULL.
    drive.has_map = map != NULL;
    drive.map = map != NULL ? map : "";
    drive.inside_size = CourseInsideSize(config.get_value("inside_size"));
    const char* start = config.get_value("start");
    if (start == NULL || !parse_point(start, drive.start_x, drive.start_y)) {
        return 0;
    }
    const char* keys = config.get_value("keys");
    drive.keys = keys != NULL ? keys : "";
    return 1;
}

// Walks the arguments once, filling `o` and refusing repeats and bad values, then checks the
// combination as a whole. On failure `o` may be partly filled, so the caller must drop it.
int parse_options(const std::vector<std::string>& args, options& o, std::string& error) {
    int key_sources = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inline_value = false;
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            // Only the first '=' splits, so "--csv=a=b.csv" names the file "a=b.csv". An argument
            // without the two dashes is left whole, which lets a course name contain '='.
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inline_value = true;
            }
        }
        // Gives the option its value, from after the '=' or from the next argument. `i` is
        // captured by reference, so the loop then skips the argument used here. The next argument
        // is taken whatever it looks like, which is what makes "--csv -" and "--start -5,3" work.
        auto take = [&](std::string& into) {
            if (inline_value) {
                into = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        // Receives whether the option was seen before and returns true when it may go on. It is
        // tested before take, so a repeat is reported before its value is touched.
        auto once = [&](bool given) {
            if (given) {
                error = arg + " is given twice";
            }
            return !given;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // The loop goes on after this, so a bad argument beside --help is still reported as an
            // error.
            o.help = true;
        } else if (arg == "--start") {
            if (!once(o.has_start) || !take(v)) {
                return 0;
            }
            if (!parse_point(v.c_str(), o.start_x, o.start_y)) {
                error = "--start takes X,Y (two whole numbers), not \"" + v + "\"";
                return 0;
            }
            o.has_start = true;
        } else if (arg == "--inside-size") {
            long long n = 0;
            // Zero stands for "not given" in inside_size. The lower bound of 1 keeps a given value
            // from looking like that.
            if (!once(o.inside_size != 0) || !take(v)) {
                return 0;
            }
            if (!parse_int(v.c_str(), 1, 99, n)) {
                error = "--inside-size takes a whole number from 1 to 99, not \"" + v + "\"";
                return 0;
            }
            o.inside_size = (int)n;
        } else if (arg == "--max") {
            long long n = 0;
            // max has a default that is a real value, so a separate flag records that the option
            // was given; the --replay check below relies on it too.
            if (!once(o.has_max) || !take(v)) {
                return 0;
            }
            if (!parse_int(v.c_str(), 1, 1000000000, n)) {
                error = "--max takes a whole number from 1 to 1000000000, not \"" + v + "\"";
                return 0;
            }
            o.max = n;
            o.has_max = true;
        } else if (arg == "--keys") {
            if (!once(o.has_keys) || !take(o.keys)) {
                return 0;
            }
            // An empty --keys text is allowed, so this flag and not the text tells whether the
            // option was given.
            o.has_keys = true;
            ++key_sources;
        } else if (arg == "--keys-file") {
            if (!once(!o.keys_file.empty()) || !take(o.keys_file)) {
                return 0;
            }
            ++key_sources;
        } else if (arg == "--hold") {
            if (!once(o.hold != 0) || !take(v)) {
                return 0;
            }
            // A value that is not exactly one character becomes 0 and fails the letter test below;
            // lower case is folded, so "r" and "R" both store 'R'.
            char c = v.size() == 1 ? v[0] : 0;
            c = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
            if (c != 'U' && c != 'R' && c != 'D' && c != 'L') {
                error = "--hold takes one of U, R, D, L, not \"" + v + "\"";
                return 0;
            }
            o.hold = c;
            ++key_sources;
        } else if (arg == "--conf" || arg == "--replay" || arg == "--csv" || arg == "--png" ||
                   arg == "--json") {
            // The file options share one set of rules, and only the field they fill differs. Since
            // an empty name is refused below, a field that is not empty proves that the option was
            // given.
            std::string& into = arg == "--conf"     ? o.conf
                                : arg == "--replay" ? o.replay
                                : arg == "--csv"    ? o.csv
                                : arg == "--png"    ? o.png
                                                    : o.json;
            if (!once(!into.empty()) || !take(into)) {
                return 0;
            }
            if (into.empty()) {
                error = arg + " needs a file name";
                return 0;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A course whose name begins with a dash also lands here; written as "./-a.bmp" it is
            // taken as a course.
            error = "unknown option " + arg;
            return 0;
        } else {
            if (!o.course.empty()) {
                error = "only one course, not also \"" + arg + "\"";
                return 0;
            }
            o.course = arg;
            if (o.course.empty()) {
                error = "the course file name is empty";
                return 0;
            }
        }
    }
    // Help needs no course or start, so it returns before the checks of the combination.
    if (o.help) {
        return 1;
    }
    // Each term is 0 or 1, so the sum counts the sources given. After this check exactly one of
    // course, conf and replay is filled, and run_main depends on that.
    int sources = !o.course.empty() + !o.conf.empty() + !o.replay.empty();
    if (sources != 1) {
        error = sources == 0 ? "no course: give a course file, --conf or --replay"
                             : "give only one of a course file, --conf and --replay";
        return 0;
    }
    if (!o.replay.empty()) {
        // A saved drive brings all of these itself. An option that repeated one would either be
        // ignored or change the drive, so the mix is refused.
        if (o.has_start || o.inside_size != 0 || key_sources != 0 || o.has_max) {
            error = "--replay takes the start, the inside size and the keys from its file";
            return 0;
        }
        return 1;
    }
    if (!o.conf.empty() && o.inside_size != 0) {
        error = "--conf takes inside_size from its file";
        return 0;
    }
    if (!o.has_start) {
        error = "--start X,Y is missing";
        return 0;
    }
    // No key source at all is valid: the robot is placed and the reports show a drive without
    // steps.
    if (key_sources > 1) {
        error = "give only one of --keys, --keys-file and --hold";
        return 0;
    }
    return 1;
}

// Failures return an exit code with a message in `errors`. Nothing here catches exceptions, so a
// std::bad_alloc passes on to the caller.
int run_main(const std::vector<std::string>& args, std::string& errors) {
    options o;
    std::string why;
    if (!parse_options(args, o, why)) {
        errors += "orvik-run: " + why + "\nTry 'orvik-run --help'.\n";
        return EXIT_USAGE;
    }
    if (o.help) {
        fputs(host_text(k_usage).c_str(), stdout);
        // stdout is buffered, so a full disk or a closed output may show only when it is flushed.
        return fflush(stdout) == 0 ? EXIT_OK : EXIT_OUTPUT_FAILED;
    }

    // Where the course, the look-ahead, the start and the keys come from.
    std::string course_path;
    bool has_course_path = true;
    int inside_size = o.inside_size != 0 ? o.inside_size : 1;
    std::string keys_text;
    const char* keys_origin = "--keys";
    if (!o.replay.empty() || !o.conf.empty()) {
        const std::string& file = !o.replay.empty() ? o.replay : o.conf;
        qo_config config;
        if (!config.read_config_file(file.c_str())) {
            errors += "orvik-run: cannot read " + file + "\n";
            return EXIT_INPUT_UNREADABLE;
        }
        saved_drive saved;
        // Only --replay needs a start in the file; with --conf it comes from the command line,
        // which parse_options has made sure of.
        int has_start = read_saved_drive(config, saved);
        has_course_path = saved.has_map;
        // The configuration's text is in code page 932, as the window reads it;
        // its map is found as the window finds it: from the current folder, else
        // beside the file.
        course_path =
            saved.has_map ? qo_find_beside(host_text(saved.map.c_str()).c_str(), file.c_str()).c_str() : "";
        // Replaces the default set above: with a configuration the look-ahead comes from the file
        // alone.
        inside_size = saved.inside_size;
        if (!o.replay.empty()) {
            if (!has_start) {
                errors += "orvik-run: " + o.replay + " is not a saved drive (no start X,Y)\n";
                return EXIT_INPUT_UNREADABLE;
            }
            o.start_x = saved.start_x;
            o.start_y = saved.start_y;
            keys_text = saved.keys;
            // Put in front of a key error, so that the user knows which text to correct.
            keys_origin = "the drive file";
        }
    } else {
        course_path = o.course;
    }
    // This must come before the name check and the opening of the outputs, as both work from the
    // names in `o`.
    if (o.csv.empty() && o.png.empty() && o.json.empty()) {
        o.json = "-";
    }
    // An output never takes the place of another or of an input: the drive
    // file, the course or the configuration would be lost.
    const named_file names[] = {
        {"--csv", o.csv, true},
        {"--png", o.png, true},
        {"--json", o.json, true},
        {"the course", has_course_path ? course_path : std::string(), false},
        {"the --conf file", o.conf, false},
        {"the --replay file", o.replay, false},
        {"the --keys-file file", o.keys_file, false},
    };
    // This has to follow the reading of the configuration, since only then is the course it names
    // known.
    std::string clash = name_clash(names, sizeof names / sizeof names[0]);
    if (!clash.empty()) {
        errors += "orvik-run: " + clash + "\nTry 'orvik-run --help'.\n";
        return EXIT_USAGE;
    }
    if (!o.keys_file.empty()) {
        if (!read_whole_file(o.keys_file.c_str(), keys_text)) {
            errors += "orvik-run: cannot read " + o.keys_file + "\n";
            return EXIT_INPUT_UNREADABLE;
        }
        keys_origin = "the keys file";
    } else if (o.has_keys) {
        keys_text = o.keys;
    }
    // The keys are checked whole before the drive, and read again as it
    // goes: no list of them is kept, whatever their number.
    const size_t keys_at = o.keys_file.empty() ? 0 : keys_file_start(keys_text.data(), keys_text.size());
    // These point into keys_text, which must not be changed from here until the second parse_keys
    // call is over.
    const char* keys_begin = keys_text.data() + keys_at;
    const size_t keys_length = keys_text.size() - keys_at;
    // The first pass has a callback that does nothing and only looks for errors. A mistake at the
    // end of a long key text is thus found before any output is opened or any key pressed. --hold
    // has no text to check.
    if (o.hold == 0 && !parse_keys(
                           keys_begin, keys_length, o.max, [](const key_run&) {}, why)) {
        errors += std::string("orvik-run: ") + keys_origin + ": " + why + "\n";
        return EXIT_BAD_KEYS;
    }

    // The course, refused as the simulator's load button refuses it.
    qo_bitmap course;
    qo_string_buffer message(256, 0x100000);
    // A configuration without a map passes NULL here, and the failure is reported in the default
    // case with a text in place of the path.
    switch (LoadCourse(has_course_path ? course_path.c_str() : NULL, course, message)) {
        case COURSE_LOADED:
            break;
        case COURSE_TOO_LARGE:
            // Digits in the window's text: no path in it.
            errors += host_text(message.c_str()) + "\n";
            return EXIT_COURSE_TOO_LARGE;
        default: {
            // The path is the host's own text already; the window's words around it are not.
            std::string shown = has_course_path ? course_path : host_text("(map が設定されていません)");
            errors +=
                message_with(host_text("Bitmapファイルを(%s)を読めません)").c_str(), shown.c_str()) + "\n";
            return EXIT_COURSE_UNREADABLE;
        }
    }
    drive d;
    // The course must be set before place, which tests the start against its road.
    d.set_course(course, inside_size);
    if (!d.place(o.start_x, o.start_y)) {
        errors += host_text("この位置は道路ではありません\n");
        return EXIT_START_OFF_ROAD;
    }

    output_file csv;
    output_file png;
    output_file json;
    struct wanted {
        output_file& file;
        const std::string& name;
    };
    // In the same order as `files` further down: the index that commit_outputs reports is used to
    // look up a name here.
    const wanted outputs[] = {{csv, o.csv}, {png, o.png}, {json, o.json}};
    // Every target is looked at, and has its temporary file, before the
    // drive: a run that cannot write one writes none.
    for (const wanted& w : outputs) {
        // An empty name means the output was not asked for; its output_file stays closed and the
        // is_open tests below skip it.
        if (!w.name.empty() && !w.file.open(w.name.c_str())) {
            errors += "orvik-run: cannot write " + w.name + "\n";
            return EXIT_OUTPUT_FAILED;
        }
    }

    // Stays null without --csv, and press then drives the robot without writing rows.
    std::unique_ptr<csv_writer> rows;
    if (csv.is_open()) {
        rows.reset(new csv_writer(csv));
    }
    // Presses one run of a single arrow. It serves both --hold and the second pass of parse_keys,
    // so the two ways of giving keys behave alike.
    auto press = [&](const key_run& run) {
        // Stops at a full disk: the rest of the drive would be lost too.
        for (long long i = 0; i < run.count && !csv.failed(); ++i) {
            step_result r = d.step(run.letter);
            if (rows) {
                rows->row(r);
            }
            // Tested after the row is written, so the press that did not move the robot is
            // reported too: three moves and then a block give four rows. A plain count does not
            // set until_stop and goes on after a block.
            if (run.until_stop && r.kind == MOVE_BLOCKED) {
                break;
            }
        }
    };
    if (o.hold != 0) {
        // A hold is one run of at most o.max presses that ends early at the first block.
        press({o.hold, o.max, true});
    } else {
        // The result is not looked at, because the same text with the same limit has already
        // passed the first check.
        parse_keys(keys_begin, keys_length, o.max, press, why);
    }

    if (png.is_open()) {
        std::string bytes = trail_png(d);
        // An empty string stands for failure here, as a finished PNG has at least its signature.
        if (bytes.empty()) {
            errors += "orvik-run: cannot make the picture for " + o.png + "\n";
            return EXIT_OUTPUT_FAILED;
        }
        png.write(bytes.data(), bytes.size());
    }
    if (json.is_open()) {
        std::string text = summary_json(d, host_name_utf8(course_path));
        json.write(text.data(), text.size());
    }
    // Every report is whole on disk before any takes its name, so that a
    // failed write leaves none of them behind.
    output_file* const files[] = {&csv, &png, &json};
    // Set by commit_outputs to the position in `files` of the output that failed, which is also
    // its position in `outputs`.
    size_t failed = 0;
    if (!commit_outputs(files, 3, failed)) {
        errors += "orvik-run: cannot write " + outputs[failed].name + "\n";
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace orvik_run
