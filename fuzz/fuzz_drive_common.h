// What the drive targets share: a drive with a cap on its presses, and every
// output made in memory.
#ifndef ORVIK_FUZZ_DRIVE_COMMON_H
#define ORVIK_FUZZ_DRIVE_COMMON_H

#include <stdlib.h>
#include <string.h>

#include <string>

#include "drive.h"
#include "log.h"
#include "output.h"

namespace fuzz_drive {

// The robot's range reports need no log file.
inline void quiet_log() {
    qo_log_set_enabled(0);
}

// The picture's encoder costs more than the rest of a run (one in eight
// was still a third of the time) and reads nothing of the input but the
// trail: it runs for one input in 32, by their length.
inline bool picture_for(size_t size) {
    return size % 32 == 0;
}

// Presses the keys of `text` on the robot of `d`, at most `cap` in all, with
// a CSV row for each; then the summary, and the picture when `picture` is
// set. Aborts when the outputs disagree with the drive.
inline void drive_and_report(orvik_run::drive& d, const char* text, size_t length, long long cap,
                             bool picture) {
    std::string csv = orvik_run::k_csv_header;
    long long pressed = 0;
    char line[orvik_run::CSV_ROW_MAX];
    std::string error;
    orvik_run::parse_keys(
        text, length, cap,
        [&](const orvik_run::key_run& run) {
            for (long long i = 0; i < run.count && pressed < cap; ++i) {
                orvik_run::step_result r = d.step(run.letter);
                ++pressed;
                csv.append(line, orvik_run::format_csv_row(line, pressed, r));
                if ((unsigned)r.x >= (unsigned)d.width() || (unsigned)r.y >= (unsigned)d.height()) {
                    abort();
                }
                if (run.until_stop && r.kind == orvik_run::MOVE_BLOCKED) {
                    break;
                }
            }
        },
        error);
    if (d.keys() != pressed || d.moves() > d.keys()) {
        abort();
    }
    // Counted by memchr: a loop over every byte would be a good share of the
    // run under the coverage instrumentation.
    long long rows = 0;
    for (const char* p = csv.data();
         (p = static_cast<const char*>(memchr(p, '\n', csv.data() + csv.size() - p))) != nullptr; ++p) {
        ++rows;
    }
    if (rows != pressed + 1) {
        abort();
    }
    std::string json = orvik_run::summary_json(d, "course.bmp");
    if (json.find("\"keys\": " + std::to_string(pressed) + ",") == std::string::npos) {
        abort();
    }
    if (picture && orvik_run::trail_png(d).compare(0, 4, "\x89PNG") != 0) {
        abort();
    }
}

}  // namespace fuzz_drive

#endif
