// Code pages: 932 and UTF-8 to and from 16-bit text, over the C library's iconv.
#include <windows.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "kernel_internal.h"

namespace {

const char16_t k_cp932_default_unicode = 0x30FB;
const char16_t k_replacement = 0xFFFD;

// iconv descriptors keep state, so each thread has its own, opened once.
class converter {
public:
    converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;

    iconv_t get() const { return m_cd; }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

private:
    iconv_t m_cd;
};

// Set when this thread's descriptors are gone. A thread's own objects are
// destroyed before the destructors of static objects run at exit, and those
// may still name a file; a plain flag outlives them.
thread_local bool t_converters_gone = false;

// Buffers a conversion works in, kept from one call to the next: a file's
// lines each cost a few allocations otherwise, which under a sanitizer is
// as much as the conversion. No call nests in another that uses the same one.
struct scratch {
    std::string output;   // what iconv writes
    std::string units;    // 16-bit text as the bytes iconv reads
    std::u16string wide;  // MultiByteToWideChar's result
    std::string narrow;   // WideCharToMultiByte's result
};

struct converter_set {
    converter from_932{"UTF-16LE", "CP932"};
    converter from_utf8{"UTF-16LE", "UTF-8"};
    converter to_932{"CP932", "UTF-16LE"};
    converter to_utf8{"UTF-8", "UTF-16LE"};
    scratch buffers;
    ~converter_set() { t_converters_gone = true; }
};

// This thread's set, or null once it is gone.
converter_set* thread_set() {
    if (t_converters_gone)
        return nullptr;
    thread_local converter_set set;
    return &set;
}

// The thread's descriptor for one direction; once the thread's set is gone,
// one made in `spare` for this call alone.
converter& pick(converter converter_set::*which, const char* to, const char* from,
                std::optional<converter>& spare) {
    if (converter_set* set = thread_set())
        return set->*which;
    spare.emplace(to, from);
    return *spare;
}

// The thread's buffers; once they are gone, ones in `spare` for this call.
scratch& buffers(std::optional<scratch>& spare) {
    if (converter_set* set = thread_set())
        return set->buffers;
    spare.emplace();
    return *spare;
}

// A buffer kept between calls gives back what one long text made it take.
template <typename Text>
void trim(Text& buffer) {
    if (buffer.capacity() > (size_t(1) << 20))
        Text().swap(buffer);
}

converter& to_utf16(orvik_kernel::code_page page, std::optional<converter>& spare) {
    return page == orvik_kernel::code_page::cp932
               ? pick(&converter_set::from_932, "UTF-16LE", "CP932", spare)
               : pick(&converter_set::from_utf8, "UTF-16LE", "UTF-8", spare);
}

converter& from_utf16(orvik_kernel::code_page page, std::optional<converter>& spare) {
    return page == orvik_kernel::code_page::cp932 ? pick(&converter_set::to_932, "CP932", "UTF-16LE", spare)
                                                  : pick(&converter_set::to_utf8, "UTF-8", "UTF-16LE", spare);
}

// Single bytes of the platform's table for 932 that iconv's table lacks or
// maps elsewhere: they convert both ways, and are no error.
struct single_byte {
    unsigned char byte;
    char16_t unit;
};
const single_byte k_cp932_extra_bytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

const single_byte* extra_byte(unsigned char byte) {
    for (const single_byte& s : k_cp932_extra_bytes) {
        if (s.byte == byte)
            return &s;
    }
    return nullptr;
}

const single_byte* extra_unit(char16_t unit) {
    for (const single_byte& s : k_cp932_extra_bytes) {
        if (s.unit == unit)
            return &s;
    }
    return nullptr;
}

bool is_lead_byte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool is_trail_byte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Bytes taken by one invalid 932 character: a lead byte swallows a proper
// trail byte (an unassigned pair), anything else stands alone.
size_t cp932_bad_length(const unsigned char* p, size_t left) {
    if (left >= 2 && is_lead_byte(p[0]) && is_trail_byte(p[1]))
        return 2;
    return 1;
}

// Bytes taken by one invalid UTF-8 sequence: its longest prefix that could
// still have begun a valid sequence (at least one byte), as Unicode advises.
size_t utf8_bad_length(const unsigned char* p, size_t left) {
    unsigned char c = p[0];
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    size_t n = 1;
    if (n < left && n < need && p[n] >= lo && p[n] <= hi) {
        ++n;
        while (n < left && n < need && p[n] >= 0x80 && p[n] <= 0xBF)
            ++n;
    }
    return n < need ? n : 1;
}

// Sizes `text` to `n` units; a failure is the thread's last error.
template <typename Text>
bool resize_or_fail(Text& text, size_t n) {
    try {
        text.resize(n);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

bool grow(std::string& buffer, size_t used, char*& out, size_t& out_left) {
    try {
        buffer.resize(buffer.size() * 2 + 64);
    } catch (...) {
        return false;
    }
    out = &buffer[used];
    out_left = buffer.size() - used;
    return true;
}

// Runs iconv over the input into `buffer`, whose first `produced` bytes are
// then the result; at each byte it refuses, `bad` decides how many input
// bytes to skip and what to emit in their place (false: give up).
template <typename Bad>
bool run(converter& conv, const char* in, size_t in_left, std::string& buffer, size_t& produced, Bad bad) {
    produced = 0;
    if (!conv.ok()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    if (!resize_or_fail(buffer, in_left * 2 + 16))
        return false;
    char* out = &buffer[0];
    size_t out_left = buffer.size();
    char* src = const_cast<char*>(in);
    while (in_left > 0) {
        size_t r = iconv(conv.get(), &src, &in_left, &out, &out_left);
        if (r != static_cast<size_t>(-1))
            break;
        size_t used = buffer.size() - out_left;
        if (errno == E2BIG) {
            if (!grow(buffer, used, out, out_left)) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return false;
        }
        std::string replacement;
        size_t skip = 0;
        if (!bad(reinterpret_cast<const unsigned char*>(src), in_left, skip, replacement)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return false;
        }
        while (out_left < replacement.size()) {
            if (!grow(buffer, used, out, out_left)) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
        }
        std::memcpy(out, replacement.data(), replacement.size());
        out += replacement.size();
        out_left -= replacement.size();
        src += skip;
        in_left -= skip;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    produced = buffer.size() - out_left;
    return true;
}

// Both pages keep ASCII as it is, both ways: text of it alone (most lines of
// a file) needs no trip through iconv.
bool is_ascii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

bool is_ascii(const char16_t* wide, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (wide[i] >= 0x80)
            return false;
    }
    return true;
}

// ASCII text as it is, in the other width.
template <typename Text, typename Unit>
bool copy_ascii(const Unit* in, size_t length, Text& out) {
    if (!resize_or_fail(out, length))
        return false;
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<typename Text::value_type>(in[i]);
    return true;
}

std::string unit_bytes(char16_t unit) {
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(unit & 0xFF);
    bytes[1] = static_cast<char>(unit >> 8);
    return bytes;
}

}  // namespace

namespace orvik_kernel {

bool decode(code_page page, const char* text, size_t length, bool strict, std::u16string& out) {
    out.clear();
    std::optional<converter> spare;
    converter& conv = to_utf16(page, spare);
    if (conv.ok() && is_ascii(text, length))
        return copy_ascii(text, length, out);
    std::optional<scratch> spare_buffers;
    std::string& bytes = buffers(spare_buffers).output;
    size_t produced = 0;
    bool ok = run(conv, text, length, bytes, produced,
                  [&](const unsigned char* p, size_t left, size_t& skip, std::string& replacement) {
                      if (page == code_page::cp932) {
                          if (const single_byte* s = extra_byte(p[0])) {
                              skip = 1;
                              replacement = unit_bytes(s->unit);
                              return true;
                          }
                      }
                      if (strict)
                          return false;
                      if (page == code_page::cp932) {
                          skip = cp932_bad_length(p, left);
                          replacement = unit_bytes(k_cp932_default_unicode);
                      } else {
                          skip = utf8_bad_length(p, left);
                          replacement = unit_bytes(k_replacement);
                      }
                      return true;
                  });
    ok = ok && resize_or_fail(out, produced / 2);
    if (ok) {
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        }
    }
    trim(bytes);
    return ok;
}

bool encode(code_page page, const char16_t* wide, size_t length, bool strict, const std::string& fallback,
            std::string& out, bool* replaced) {
    if (replaced)
        *replaced = false;
    std::optional<converter> spare;
    converter& conv = from_utf16(page, spare);
    if (conv.ok() && is_ascii(wide, length)) {
        out.clear();
        return copy_ascii(wide, length, out);
    }
    out.clear();
    std::optional<scratch> spare_buffers;
    scratch& work = buffers(spare_buffers);
    std::string& bytes = work.units;
    if (!resize_or_fail(bytes, length * 2))
        return false;
    for (size_t i = 0; i < length; ++i) {
        bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
    size_t produced = 0;
    bool ok = run(conv, bytes.data(), bytes.size(), work.output, produced,
                  [&](const unsigned char* p, size_t left, size_t& skip, std::string& replacement) {
                      if (page == code_page::cp932 && left >= 2) {
                          if (const single_byte* s = extra_unit(static_cast<char16_t>(p[0] | (p[1] << 8)))) {
                              skip = 2;
                              replacement.assign(1, static_cast<char>(s->byte));
                              return true;
                          }
                      }
                      if (strict)
                          return false;
                      // A whole pair that the page lacks is one character; a lone
                      // surrogate (or a unit cut in half) is one on its own.
                      skip = left >= 2 ? 2 : left;
                      if (left >= 4) {
                          unsigned first = p[0] | (p[1] << 8), second = p[2] | (p[3] << 8);
                          if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF)
                              skip = 4;
                      }
                      if (page == code_page::cp932)
                          replacement = fallback;
                      else
                          replacement = "\xEF\xBF\xBD";
                      if (replaced)
                          *replaced = true;
                      return true;
                  });
    if (ok) {
        try {
            out.assign(work.output.data(), produced);
        } catch (...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            ok = false;
        }
    }
    trim(bytes);
    trim(work.output);
    return ok;
}

namespace {

// Set once at a console tool's start, before any file is named.
bool g_host_byte_names = false;

}  // namespace

bool host_path(const char* path, std::string& out) {
    out.clear();
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (*path == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (g_host_byte_names) {
        out = path;
        return true;
    }
    std::u16string wide;
    if (!decode(code_page::cp932, path, std::strlen(path), true, wide) ||
        !encode(code_page::utf8, wide.data(), wide.size(), true, std::string(), out, nullptr)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // In UTF-8 a 0x5C byte is always the separator, never half of a character.
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return true;
}

std::string ansi_from_host(const std::string& text) {
    if (g_host_byte_names)
        return text;
    std::u16string wide;
    std::string out;
    if (!decode(code_page::utf8, text.data(), text.size(), false, wide) ||
        !encode(code_page::cp932, wide.data(), wide.size(), false, "?", out, nullptr))
        return std::string();
    return out;
}

}  // namespace orvik_kernel

namespace {

bool page_of(UINT code_page, orvik_kernel::code_page& page) {
    switch (code_page) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_THREAD_ACP:
        case 932:
            page = orvik_kernel::code_page::cp932;
            return true;
        case CP_UTF8:
            page = orvik_kernel::code_page::utf8;
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" {

BOOL orvik_set_host_byte_names(BOOL on) {
    BOOL was = orvik_kernel::g_host_byte_names ? TRUE : FALSE;
    orvik_kernel::g_host_byte_names = on != FALSE;
    return was;
}

UINT WINAPI GetACP(void) {
    return 932;
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    // ASCII letters compare without their case; every other unit as it is.
    auto fold = [](WCHAR c) { return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c + 32) : c; };
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    for (;; ++a, ++b) {
        WCHAR ca = fold(*a);
        WCHAR cb = fold(*b);
        if (ca != cb || ca == 0) {
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
        }
    }
}

BOOL WINAPI IsDBCSLeadByte(BYTE c) {
    return is_lead_byte(c) ? TRUE : FALSE;
}

LPSTR WINAPI CharNextA(LPCSTR text) {
    if (text == nullptr || *text == '\0')
        return const_cast<LPSTR>(text);
    // A lead byte that ends the text is a character of its own.
    size_t width = is_lead_byte(static_cast<unsigned char>(text[0])) && text[1] != '\0' ? 2 : 1;
    return const_cast<LPSTR>(text + width);
}

LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) {
    if (start == nullptr || current == nullptr || current <= start)
        return const_cast<LPSTR>(start);
    // Only a walk from the start tells a trail byte from a lead byte.
    const char* p = start;
    for (;;) {
        const char* next = CharNextA(p);
        if (next >= current || next == p)
            return const_cast<LPSTR>(p);
        p = next;
    }
}

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                               int wide_size) {
    orvik_kernel::code_page page;
    if (!page_of(code_page, page) || text == nullptr || length == 0 || length < -1 || wide_size < 0 ||
        (wide_size > 0 && wide == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed =
        page == orvik_kernel::code_page::utf8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
    if ((flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // -1: the text and its terminator.
    size_t count = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::optional<scratch> spare;
    std::u16string& out = buffers(spare).wide;
    struct trimmed {
        std::u16string& text;
        ~trimmed() { trim(text); }
    } keep{out};
    if (!orvik_kernel::decode(page, text, count, (flags & MB_ERR_INVALID_CHARS) != 0, out))
        return 0;
    if (out.size() > static_cast<size_t>(INT32_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (wide_size == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(wide_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, out.data(), out.size() * sizeof(char16_t));
    return static_cast<int>(out.size());
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int length, LPSTR text, int size,
                               LPCSTR default_char, LPBOOL used_default) {
    orvik_kernel::code_page page;
    if (!page_of(code_page, page) || wide == nullptr || length == 0 || length < -1 || size < 0 ||
        (size > 0 && text == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool utf8 = page == orvik_kernel::code_page::utf8;
    // UTF-8 has no default character; asking for one is a mistake there.
    if (utf8 && (default_char != nullptr || used_default != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = utf8 ? WC_ERR_INVALID_CHARS : 0;
    if ((flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (used_default)
        *used_default = FALSE;
    size_t count = static_cast<size_t>(length);
    if (length == -1) {
        count = 0;
        while (wide[count] != 0)
            ++count;
        ++count;
    }
    std::string fallback = "?";
    if (default_char != nullptr) {
        const unsigned char first = static_cast<unsigned char>(default_char[0]);
        fallback.assign(default_char, is_lead_byte(first) && default_char[1] != '\0' ? 2 : 1);
    }
    std::optional<scratch> spare;
    std::string& out = buffers(spare).narrow;
    struct trimmed {
        std::string& text;
        ~trimmed() { trim(text); }
    } keep{out};
    bool replaced = false;
    if (!orvik_kernel::encode(page, wide, count, (flags & WC_ERR_INVALID_CHARS) != 0, fallback, out,
                              &replaced))
        return 0;
    if (out.size() > static_cast<size_t>(INT32_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (size > 0 && out.size() > static_cast<size_t>(size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (size > 0)
        std::memcpy(text, out.data(), out.size());
    if (used_default && replaced)
        *used_default = TRUE;
    return static_cast<int>(out.size());
}

}  // extern "C"
