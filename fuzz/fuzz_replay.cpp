// A drive file, as --replay reads it, from memory: the configuration reader,
// the saved drive's start, look-ahead and keys, then the drive on a fixed
// course with every output made in memory (the picture for one input in
// 32). The drive stops after 500 presses, a few laps of the course: the
// drive targets press more.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "config.h"
#include "fuzz_drive_common.h"
#include "run.h"

namespace {

// 48 x 32: a ring of road with a bar across it, so that the robot meets
// bends, diagonals and forks.
const qo_bitmap& course() {
    static qo_bitmap bmp;
    if (bmp.get_width() == 0) {
        bmp.create(48, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                bool road = ((x == 4 || x == 43) && y >= 4 && y <= 27) ||
                            ((y == 4 || y == 27 || y == 16) && x >= 4 && x <= 43);
                // Rows are stored bottom up.
                bmp.m_buf_bmp[(31 - y) * 48 + x] = road ? 0xFF0000 : 0xFFFFFF;
            }
        }
    }
    return bmp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_drive::quiet_log();
    qo_config config;
    if (config.read_config_memory(data, size, "drive.txt") != 1) {
        abort();
    }
    orvik_run::saved_drive saved;
    if (!orvik_run::read_saved_drive(config, saved)) {
        return 0;
    }
    if (saved.inside_size < 1 || saved.inside_size > 99) {
        abort();
    }
    orvik_run::drive d;
    d.set_course(course(), saved.inside_size);
    if (!d.place(saved.start_x, saved.start_y)) {
        return 0;
    }
    fuzz_drive::drive_and_report(d, saved.keys.data(), saved.keys.size(), 500, fuzz_drive::picture_for(size));
    return 0;
}
