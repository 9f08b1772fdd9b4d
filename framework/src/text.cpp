// Text: CP932 <-> UTF-16 with code page 932 named explicitly, and CString.
#include "framework_internal.h"

#include <stdarg.h>
#include <stdio.h>

namespace orvik_framework {

// Converts text between code page 932 and UTF-16, and fills CString from string resources and
// printf-style formats. Both converters call the platform twice, first to measure and then to
// write, and give an empty string for null, empty or failing input. LoadString reads UTF-16 and
// stores it through to_cp932.
wide_string to_wide(LPCSTR text) {
    if (text == NULL || *text == '\0') {
        return wide_string();
    }
    int n = ::MultiByteToWideChar(kTextCodePage, 0, text, -1, NULL, 0);
    if (n <= 0) {
        return wide_string();
    }
    wide_string out(static_cast<size_t>(n), 0);
    n = ::MultiByteToWideChar(kTextCodePage, 0, text, -1, &out[0], n);
    // A length of -1 makes the count include the terminator, so one is taken off: "A" gives n = 2
    // and a string of length 1.
    out.resize(n > 0 ? static_cast<size_t>(n) - 1 : 0);
    return out;
}

std::string to_cp932(const WCHAR* text, int length) {
    if (text == NULL || length == 0 || (length < 0 && *text == 0)) {
        return std::string();
    }
    int n = ::WideCharToMultiByte(kTextCodePage, 0, text, length, NULL, 0, NULL, NULL);
    if (n <= 0) {
        return std::string();
    }
    std::string out(static_cast<size_t>(n), '\0');
    n = ::WideCharToMultiByte(kTextCodePage, 0, text, length, &out[0], n, NULL, NULL);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // A count of -1 converts the terminator too.
    if (length < 0 && !out.empty() && out.back() == '\0') {
        out.pop_back();
    }
    return out;
}

}  // namespace orvik_framework

using namespace orvik_framework;

BOOL CString::LoadString(UINT id) {
    // The string's length is unknown: a buffer that fills up is too small.
    std::vector<WCHAR> buffer(256);
    for (;;) {
        int n = ::LoadStringW(AfxGetResourceHandle(), id, &buffer[0], static_cast<int>(buffer.size()));
        if (n <= 0) {
            m_text.clear();
            return FALSE;
        }
        // A cut text returns the buffer size less one, so 255 from 256 units may be cut and the
        // next try has 1024. At 65536 units the result is taken as it is, which ends the loop.
        if (static_cast<size_t>(n) + 1 < buffer.size() || buffer.size() >= 0x10000) {
            m_text = to_cp932(&buffer[0], n);
            return !m_text.empty();
        }
        buffer.resize(buffer.size() * 4);
    }
}

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // vsnprintf uses up its argument list, so measuring works on a copy and args is still fresh
    // for the writing pass.
    va_copy(copy, args);
    int length = vsnprintf(NULL, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        m_text.clear();
    } else {
        std::string out(static_cast<size_t>(length) + 1, '\0');
        vsnprintf(&out[0], out.size(), format, args);
        out.resize(static_cast<size_t>(length));
        // Swapped in only after formatting, so an argument may point into this string's own old
        // text.
        m_text.swap(out);
    }
    va_end(args);
}
