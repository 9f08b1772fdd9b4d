// The module path, the temporary folder, the error mode, times and the bell.
#include <windows.h>
#include <orvik_platform.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel_internal.h"

namespace {

std::atomic<UINT> g_error_mode{0};
std::atomic<orvik_beep_handler> g_beep_handler{nullptr};

// Copies `text` and its terminator when they fit; otherwise nothing.
DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size) {
    // A result larger than `size` tells the caller that nothing was written. A 16-byte text
    // returns 17 when `size` is 16, and is copied and returns 16 when `size` is 17.
    if (text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes 2024
// and month 1. Nanoseconds are cut, not rounded: 1999999 gives 1 millisecond.
void fill(LPSYSTEMTIME out, const struct tm& parts, long nanoseconds) {
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    // A leap second reads as the last second of its minute.
    out->wSecond = static_cast<WORD>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

void current_time(LPSYSTEMTIME out, bool local) {
    if (out == nullptr)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts;
    time_t seconds = now.tv_sec;
    // The _r forms write into `parts` on this stack, so threads do not share a result. If the time
    // cannot be broken down, the caller sees all zeros instead of leftover data.
    if ((local ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts)) == nullptr) {
        std::memset(out, 0, sizeof *out);
        return;
    }
    fill(out, parts, now.tv_nsec);
}

}  // namespace

extern "C" {

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    // The program is one module: every handle names the executable.
    (void)module;
    if (buffer == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string host(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", &host[0], host.size());
        if (n < 0) {
            orvik_kernel::set_error_from_errno(errno);
            return 0;
        }
        // readlink adds no terminator and does not report a cut. A result that fills the buffer
        // may therefore be incomplete, and the read is repeated with twice the room, 256 then 512
        // and so on.
        if (static_cast<size_t>(n) < host.size()) {
            host.resize(static_cast<size_t>(n));
            break;
        }
        host.resize(host.size() * 2);
    }
    std::string path = orvik_kernel::ansi_from_host(host);
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // An equal size is already too small because of the terminator. A 10-byte path with `size` 10
    // yields 9 bytes plus the NUL, and returns 10.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
    if (buffer == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* base = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp.
    std::string folder = (base && base[0] == '/') ? base : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Root is emptied because the suffix brings its own slash; for user 1000 the result is
    // "/orvik-1000" rather than "//orvik-1000".
    if (folder == "/")
        folder.clear();
    // A folder of our own: in a shared /tmp another user could plant links
    // under the names we are about to create.
    folder += "/orvik-" + std::to_string(geteuid());
    // An existing entry is accepted for now, since it is normally left from an earlier call. The
    // checks below decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        orvik_kernel::set_error_from_errno(errno, folder);
        return 0;
    }
    struct stat st;
    // lstat describes the entry itself, so a symbolic link under this name fails the directory
    // test even if it points to a directory.
    if (lstat(folder.c_str(), &st) != 0) {
        orvik_kernel::set_error_from_errno(errno, folder);
        return 0;
    }
    // The folder must belong to the effective user and grant nothing to group or others; mode
    // 0750, for example, is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::string path = orvik_kernel::ansi_from_host(folder + "/");
    if (path.size() < 2) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return copy_out(path, buffer, size);
}

// Stores the new mode and returns the one it replaced in a single atomic step, so a caller can
// restore it later.
UINT WINAPI SetErrorMode(UINT mode) {
    return g_error_mode.exchange(mode);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    current_time(time, true);
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    current_time(time, false);
}

// Returns the previous handler; passing null turns the callback off.
orvik_beep_handler orvik_set_beep_handler(orvik_beep_handler handler) {
    return g_beep_handler.exchange(handler);
}

BOOL WINAPI MessageBeep(UINT type) {
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the handler in between.
    orvik_beep_handler handler = g_beep_handler.load();
    if (handler)
        handler(type);
    return TRUE;
}

}  // extern "C"
