// A scratch folder per fuzzing process, holding the input file and the log,
// removed at exit. It lies in memory (/dev/shm) where the system has that
// folder: a file on disk costs a truncation and a flush on every run.
#ifndef ORVIK_FUZZ_SCRATCH_H
#define ORVIK_FUZZ_SCRATCH_H

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "log.h"

namespace fuzz_scratch {

inline std::string& dir() {
    static std::string path;
    return path;
}

inline std::string& input_name() {
    static std::string name;
    return name;
}

inline void remove_all() {
    unlink((dir() + "/" + input_name()).c_str());
    unlink((dir() + "/fuzz.log").c_str());
    for (int n = 1; n <= 9; ++n) {
        unlink((dir() + "/fuzz.log." + std::to_string(n)).c_str());
    }
    rmdir(dir().c_str());
}

// The input file's path; the first call makes the folder and sends the log there.
inline const std::string& input_path(const char* name) {
    static std::string path;
    if (path.empty()) {
        const char* base = getenv("TMPDIR");
        struct stat shm;
        if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK | X_OK) == 0) {
            base = "/dev/shm";
        }
        std::string pattern =
            std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/orvik-fuzz-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        if (made == nullptr) {
            abort();
        }
        dir() = made;
        input_name() = name;
        atexit(remove_all);
        path = dir() + "/" + name;
        qo_log_set_path((dir() + "/fuzz.log").c_str());
    }
    return path;
}

// Writes the fuzzer's bytes as the input file and returns its path: the same
// file each run, kept open, written over and then cut to its new size,
// without a flush.
inline const std::string& write_input(const char* name, const uint8_t* data, size_t size) {
    const std::string& path = input_path(name);
    static int fd = -1;
    if (fd < 0) {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        abort();
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, (off_t)done);
        if (n <= 0) {
            abort();
        }
        done += (size_t)n;
    }
    if (ftruncate(fd, (off_t)size) != 0) {
        abort();
    }
    return path;
}

}  // namespace fuzz_scratch

#endif
