// The platform-dependent edge of the driver. On Windows the arguments and the
// console already use the ANSI code page; elsewhere they are UTF-8.
#include "host.h"

#include <stdio.h>

#include <vector>

#include <windows.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace orvik_run {

namespace {

#ifndef _WIN32
// Goes by way of UTF-16, since the Win32 calls convert between a code page and wide text. Each
// step is called twice: first with no buffer to get the size, then to fill one. A size of zero or
// less gives an empty string.
std::string convert(const char* text, UINT from, UINT to) {
    int wide_length = MultiByteToWideChar(from, 0, text, -1, NULL, 0);
    if (wide_length <= 0) {
        return std::string();
    }
    std::vector<WCHAR> wide((size_t)wide_length);
    MultiByteToWideChar(from, 0, text, -1, wide.data(), wide_length);
    int length = WideCharToMultiByte(to, 0, wide.data(), -1, NULL, 0, NULL, NULL);
    if (length <= 0) {
        return std::string();
    }
    std::string out((size_t)length, '\0');
    WideCharToMultiByte(to, 0, wide.data(), -1, &out[0], length, NULL, NULL);
    // The source length of -1 makes the terminating zero part of the count, so it is dropped:
    // "abc" gives length 4 and size 3.
    out.resize((size_t)length - 1);
    return out;
}
#endif

}  // namespace

std::string host_arg_to_ansi(const char* arg) {
#ifdef _WIN32
    return arg;
#else
    return arg[0] == '\0' ? std::string() : convert(arg, CP_UTF8, CP_ACP);
#endif
}

void host_print_error(const std::string& ansi) {
#ifdef _WIN32
    fputs(ansi.c_str(), stderr);
#else
    fputs(ansi.empty() ? "" : convert(ansi.c_str(), CP_ACP, CP_UTF8).c_str(), stderr);
#endif
    fflush(stderr);
}

void host_stdout_binary() {
#ifdef _WIN32
    // Text mode would write each line feed as CR LF and so spoil the bytes of a PNG.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace orvik_run
