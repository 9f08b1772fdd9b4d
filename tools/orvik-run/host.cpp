// The platform-dependent edge of the driver. On Windows the arguments come
// from the wide command line and must be exact in the ANSI code page; on
// Linux they are the system's bytes, and so are the names the library opens.
#include "host.h"

#include <signal.h>
#include <stdio.h>

#include <vector>

#include <windows.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include "orvik_platform.h"
#endif

namespace orvik_run {

namespace {

#ifdef _WIN32
// The ANSI spelling of `wide`, 0 when the code page has no exact one: the
// conversion may pick a near letter (e for é) without saying so, so the
// result is converted back and compared.
int exact_ansi(const wchar_t* wide, std::string& out) {
    int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, NULL, 0, NULL, NULL);
    if (length <= 0) {
        return 0;
    }
    out.assign((size_t)length, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &out[0], length, NULL, NULL);
    out.resize((size_t)length - 1);
    int back_length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out.c_str(), -1, NULL, 0);
    if (back_length <= 0) {
        return 0;
    }
    std::vector<wchar_t> back((size_t)back_length);
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out.c_str(), -1, back.data(), back_length);
    return wcscmp(back.data(), wide) == 0;
}
#else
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
    out.resize((size_t)length - 1);
    return out;
}

// Length of the UTF-8 sequence at p (at most `left` bytes), 0 when it is not one.
size_t utf8_sequence(const unsigned char* p, size_t left) {
    unsigned c = p[0];
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || n > left) {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] >= 0x90)) {
        return 0;
    }
    return n;
}
#endif

}  // namespace

int host_args(int argc, char** argv, std::vector<std::string>& args, std::string& error) {
    args.clear();
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == NULL) {
        error = "orvik-run: cannot read the command line\n";
        return 0;
    }
    for (int i = 1; i < count; ++i) {
        std::string ansi;
        if (!exact_ansi(wide[i], ansi)) {
            char text[200];
            snprintf(text, sizeof text,
                     "orvik-run: argument %d has characters that this system's code page (%u) cannot "
                     "spell; rename the file, or run under a code page that has them\n",
                     i, GetACP());
            error = text;
            LocalFree(wide);
            return 0;
        }
        args.push_back(ansi);
    }
    LocalFree(wide);
#else
    (void)error;
    orvik_set_host_byte_names(TRUE);
    // A write past a file size limit fails with its error instead of ending
    // the run, so that it ends as for a full disk.
    signal(SIGXFSZ, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
#endif
    return 1;
}

std::string host_text(const char* ansi) {
#ifdef _WIN32
    return ansi;
#else
    return ansi[0] == '\0' ? std::string() : convert(ansi, CP_ACP, CP_UTF8);
#endif
}

std::string host_name_utf8(const std::string& name) {
#ifdef _WIN32
    if (name.empty()) {
        return std::string();
    }
    int wide_length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, NULL, 0);
    if (wide_length <= 0) {
        return std::string();
    }
    std::vector<WCHAR> wide((size_t)wide_length);
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), wide_length);
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, NULL, 0, NULL, NULL);
    if (length <= 0) {
        return std::string();
    }
    std::string out((size_t)length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, &out[0], length, NULL, NULL);
    out.resize((size_t)length - 1);
    return out;
#else
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t left = name.size();
    while (left > 0) {
        size_t n = utf8_sequence(p, left);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            n = 1;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
        }
        p += n;
        left -= n;
    }
    return out;
#endif
}

void host_print_error(const std::string& text) {
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

void host_stdout_binary() {
#ifdef _WIN32
    // Text mode would write each line feed as CR LF and so spoil the bytes of a PNG.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace orvik_run
