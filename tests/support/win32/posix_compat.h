// The few POSIX calls that the suites use for making fixtures, under the names
// the Windows runtime gives them. Included into every test source of the
// Windows build. Folder modes have no meaning there: the tests that rely on
// them run on Linux only.
#ifndef ORVIK_TESTS_SUPPORT_WIN32_POSIX_COMPAT_H
#define ORVIK_TESTS_SUPPORT_WIN32_POSIX_COMPAT_H

#ifdef __cplusplus

#include <windows.h>

#include <direct.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

inline int mkdir(const char* path, unsigned /*mode*/) {
    return _mkdir(path);
}

// _putenv also sets the process environment that GetEnvironmentVariable reads.
inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name) != nullptr)
        return 0;
    return _putenv((std::string(name) + "=" + value).c_str());
}

inline int unsetenv(const char* name) {
    return _putenv((std::string(name) + "=").c_str());
}

// The runtime's gmtime keeps its result per thread.
inline struct tm* gmtime_r(const time_t* t, struct tm* out) {
    struct tm* shared = gmtime(t);
    *out = shared != nullptr ? *shared : tm{};
    return shared != nullptr ? out : nullptr;
}

// Access and write times of a file, as timespec values since 1970 (the folder
// argument is always the current one here).
#define AT_FDCWD (-100)
inline int utimensat(int, const char* path, const struct timespec times[2], int) {
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    FILETIME stamps[2];
    for (int i = 0; i < 2; ++i) {
        ULONGLONG ticks = (static_cast<ULONGLONG>(times[i].tv_sec) + 11644473600ull) * 10000000ull +
                          static_cast<ULONGLONG>(times[i].tv_nsec) / 100;
        stamps[i].dwLowDateTime = static_cast<DWORD>(ticks);
        stamps[i].dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    BOOL done = SetFileTime(file, nullptr, &stamps[0], &stamps[1]);
    CloseHandle(file);
    return done ? 0 : -1;
}

// No symbolic links: an entry is what it names.
inline int lstat(const char* path, struct stat* st) {
    return stat(path, st);
}

inline time_t timegm(struct tm* tm) {
    return _mkgmtime(tm);
}

#endif

#endif
