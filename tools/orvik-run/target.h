// The host's side of the output files: where a name leads, unique temporary
// files beside a target, and their removal when the run is interrupted.
// Names are host text (see host.h). One source per platform.
#ifndef ORVIK_RUN_TARGET_H
#define ORVIK_RUN_TARGET_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace orvik_run {

// Which file a name is: the file itself where there is one, else the whole
// path it would be made at. "-" is standard output.
struct file_identity {
    bool exists = false;
    // A character device (/dev/null, a terminal): several outputs may share
    // it, as nothing written there is lost to another.
    bool device = false;
    unsigned long long volume = 0;
    unsigned long long index = 0;
    std::string path;
};
file_identity identify_file(const std::string& name);
bool same_file(const file_identity& a, const file_identity& b);

// What an output's name leads to, found before anything is written.
struct output_place {
    enum kind_t {
        STANDARD_OUTPUT,  // "-", or a name of the descriptor itself
        DIRECT,           // a device, a FIFO ...: written as it is
        REPLACED          // a regular file (a link's target), or none yet
    };
    kind_t kind = STANDARD_OUTPUT;
    // DIRECT: what is opened; REPLACED: the file the new one takes the name of.
    std::string path;
    bool exists = false;  // REPLACED: there is a file there now
    unsigned mode = 0;    // REPLACED: the new file's permissions (POSIX)
};
// 0 when the name cannot take an output: a folder, a file we may not
// replace, a folder that is missing or that we may not write in.
int find_output_place(const std::string& name, output_place& place);

typedef intptr_t host_handle;
const host_handle NO_HANDLE = -1;

// DIRECT: the file opened for writing as it is.
host_handle open_direct(const output_place& place);
// REPLACED: a new file with a name of its own in the target's folder, never
// one that is there already; removed if the run is interrupted, until it is
// moved or removed here.
host_handle create_temp_file(const output_place& place, std::string& temp);
// 1 when all `n` bytes were written.
int write_bytes(host_handle h, const void* data, size_t n);
int close_file(host_handle h);
void remove_temp_file(const std::string& temp);
// The temporary file took its target's name: nothing to remove any more.
void forget_temp_file(const std::string& temp);

// While held, an interruption waits, so that a commit is made or undone whole.
void hold_interruptions(bool hold);
// Keeps the file at `target` under a new name of its own beside it, to be put
// back if a later rename fails. On POSIX the target keeps its name as well.
int keep_old_file(const std::string& target, std::string& backup);
// Renames `from` to `to`, replacing what is there.
int move_over(const std::string& from, const std::string& to);
int remove_file(const std::string& path);

}  // namespace orvik_run

#endif
