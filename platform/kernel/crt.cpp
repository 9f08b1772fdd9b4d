// The C runtime's extras: case-blind comparison and size-bounded formatting.
#include <crtextras.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel_internal.h"

namespace {

// Errors come back as this value, as the platform's runtime does.
const int k_compare_error = INT_MAX;

int fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

}  // namespace

extern "C" {

int _stricmp(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        errno = EINVAL;
        return k_compare_error;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        int d = fold(*p) - fold(*q);
        if (d != 0 || *p == 0)
            return d;
    }
}

int _strnicmp(const char* a, const char* b, size_t n) {
    if (n == 0)
        return 0;
    if (a == nullptr || b == nullptr) {
        errno = EINVAL;
        return k_compare_error;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i) {
        int d = fold(p[i]) - fold(q[i]);
        if (d != 0 || p[i] == 0)
            return d;
    }
    return 0;
}

int _vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    if (format == nullptr || (buffer == nullptr && size > 0)) {
        errno = EINVAL;
        return -1;
    }
    va_list again;
    va_copy(again, args);
    int needed = std::vsnprintf(buffer, size, format, args);
    if (needed < 0) {
        va_end(again);
        return -1;
    }
    if (static_cast<size_t>(needed) < size) {
        va_end(again);
        return needed;
    }
    // It did not fit with its terminator: the buffer gets the first `size`
    // characters, as on the platform. A text of exactly `size` characters is
    // all there, without a terminator, and its length comes back; a longer
    // one is cut, and the caller learns it from -1.
    if (size > 0) {
        char* whole = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
        if (whole) {
            std::vsnprintf(whole, static_cast<size_t>(needed) + 1, format, again);
            std::memcpy(buffer, whole, size);
            std::free(whole);
        }
    }
    va_end(again);
    return static_cast<size_t>(needed) == size ? needed : -1;
}

int _snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = _vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

}  // extern "C"

extern "C" FILE* orvik_fopen(const char* path, const char* mode) {
    std::string host;
    if (mode == nullptr || !orvik_kernel::host_path(path, host)) {
        errno = EINVAL;
        return nullptr;
    }
    return fopen(host.c_str(), mode);
}
