// Code pages: 932 and UTF-8 to and from 16-bit text. UTF-8 is converted
// here; 932 through tables read from the C library's iconv, a page of 256
// entries at a time when first needed.
#include <windows.h>

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "kernel_internal.h"

namespace {

// Converts text between the two supported code pages and UTF-16, and builds the Windows string
// calls and the path helpers on that. The exported calls check their arguments, map the page
// number with page_of and hand over to decode or encode. These pick a per-thread iconv descriptor
// and let run drive it, with a callback that chooses what replaces input iconv refuses, or stops
// the conversion in strict mode. host_path and ansi_from_host chain the two directions to go
// between 932 names and UTF-8 host names. Failures are reported through SetLastError.
const char16_t k_cp932_default_unicode = 0x30FB;
const char16_t k_replacement = 0xFFFD;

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

const single_byte* extra_unit(char32_t unit) {
    for (const single_byte& s : k_cp932_extra_bytes) {
        if (s.unit == unit)
            return &s;
    }
    return nullptr;
}

// The gap between the ranges, 0xA0 to 0xDF, holds no lead bytes: the half-width katakana there
// take a single byte each.
bool is_lead_byte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// These ranges overlap both ASCII and the lead bytes: 0x5C, the backslash, can be the second half
// of a character. A byte taken alone therefore can't be classified; the text has to be read from a
// known character start.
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

// Well-formed UTF-8 as a machine over classes of bytes, one lookup a byte:
// a rejecting byte ends the invalid sequence before it, which is then its
// longest prefix that could still have begun a valid one (at least one
// byte), which one replacement stands for, as Unicode advises.
enum utf8_state : unsigned char {
    u8_done,      // a whole character read
    u8_bad,       // the byte cannot go on from here
    u8_one,       // one more continuation byte of any value
    u8_two,       // two more
    u8_three,     // three more
    u8_after_e0,  // A0-BF, then one more
    u8_after_ed,  // 80-9F, then one more (no surrogates)
    u8_after_f0,  // 90-BF, then two more
    u8_after_f4,  // 80-8F, then two more (nothing beyond U+10FFFF)
};

// Classes: 0 ASCII, 1 80-8F, 2 90-9F, 3 A0-BF, 4 C0-C1 and F5-FF, 5 C2-DF,
// 6 E0, 7 E1-EC and EE-EF, 8 ED, 9 F0, 10 F1-F3, 11 F4.
constexpr unsigned char utf8_class_of(unsigned c) {
    if (c < 0x80)
        return 0;
    if (c < 0xC0)
        return c < 0x90 ? 1 : c < 0xA0 ? 2 : 3;
    if (c < 0xC2 || c > 0xF4)
        return 4;
    if (c < 0xE0)
        return 5;
    if (c < 0xF0)
        return c == 0xE0 ? 6 : c == 0xED ? 8 : 7;
    return c == 0xF0 ? 9 : c == 0xF4 ? 11 : 10;
}

// The class of every byte, looked up rather than worked out: each
// comparison costs a call under the fuzzers' instrumentation.
struct utf8_classes {
    unsigned char of[256];
    constexpr utf8_classes() : of() {
        for (unsigned c = 0; c < 256; ++c)
            of[c] = utf8_class_of(c);
    }
};

constexpr utf8_classes k_utf8_classes;

unsigned char utf8_class(unsigned char c) {
    return k_utf8_classes.of[c];
}

const unsigned char k_utf8_next[9][12] = {
    {u8_done, u8_bad, u8_bad, u8_bad, u8_bad, u8_one, u8_after_e0, u8_two, u8_after_ed, u8_after_f0, u8_three,
     u8_after_f4},
    {u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_done, u8_done, u8_done, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_one, u8_one, u8_one, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_two, u8_two, u8_two, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_bad, u8_bad, u8_one, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_one, u8_one, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_bad, u8_two, u8_two, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
    {u8_bad, u8_two, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad, u8_bad},
};

// The bits of a first byte that belong to the code point, by class.
const unsigned char k_utf8_lead_bits[12] = {0x7F, 0, 0, 0, 0, 0x1F, 0x0F, 0x0F, 0x0F, 0x07, 0x07, 0x07};

bool is_surrogate(char32_t u) {
    return (u & ~char32_t(0x7FF)) == 0xD800;
}

bool is_high_surrogate(char32_t u) {
    return (u & ~char32_t(0x3FF)) == 0xD800;
}

bool is_low_surrogate(char32_t u) {
    return (u & ~char32_t(0x3FF)) == 0xDC00;
}

// ---- ASCII runs ----------------------------------------------------------------------
// Both pages keep ASCII as it is, both ways. Runs are found and copied eight
// bytes (four units) at a time: under the fuzzers' instrumentation every
// comparison is a call.

const uint64_t k_high_bits = 0x8080808080808080ull;
const uint64_t k_wide_high_bits = 0xFF80FF80FF80FF80ull;

// Copies the ASCII elements that begin `in` (bytes or units) to `out` in
// the other width; their count.
template <typename In, typename Out>
size_t copy_ascii_run(const In* in, size_t length, Out* out) {
    constexpr size_t per_word = 8 / sizeof(In);
    constexpr uint64_t high = sizeof(In) == 1 ? k_high_bits : k_wide_high_bits;
    size_t i = 0;
    for (; length - i >= per_word; i += per_word) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & high) != 0)
            break;
        for (size_t k = 0; k < per_word; ++k)
            out[i + k] = static_cast<Out>(in[i + k]);
    }
    while (i < length && in[i] < 0x80) {
        out[i] = static_cast<Out>(in[i]);
        ++i;
    }
    return i;
}

size_t widen_ascii(const unsigned char* in, size_t length, char16_t* out) {
    return copy_ascii_run(in, length, out);
}

size_t narrow_ascii(const char16_t* in, size_t length, char* out) {
    return copy_ascii_run(in, length, out);
}

// ---- Tables for 932, read from iconv -------------------------------------------------
// Each page is built once by whichever thread needs it first and published
// with a compare-exchange; a thread that loses the race drops its own copy.
// Pages live until the process ends, so conversions still work while static
// objects are destroyed.

const uint32_t k_mapped = 1u << 24;  // an entry that converts
const uint32_t k_extra = 1u << 25;   // a first byte that stands alone only when no pair begins with it

typedef uint32_t table_page[256];

struct table {
    table_page entry;
};

// Whole `in` converted by `cd` from its first state into at most `room`
// bytes at `out`; false when iconv refuses any of it.
bool iconv_all(iconv_t cd, const void* in, size_t size, unsigned char* out, size_t room, size_t& produced) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = static_cast<char*>(const_cast<void*>(in));
    char* dst = reinterpret_cast<char*>(out);
    size_t left = room;
    size_t r = iconv(cd, &src, &size, &dst, &left);
    produced = room - left;
    return r != static_cast<size_t>(-1) && size == 0;
}

char16_t unit_at(const unsigned char* bytes) {
    return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
}

// First bytes of 932 text: a single character (its unit, with k_mapped), one
// of the extra bytes (with k_extra), or 0 for a lead byte or no character.
void build_first_bytes(iconv_t cd, table_page& page) {
    for (unsigned b = 0; b < 256; ++b) {
        unsigned char in = static_cast<unsigned char>(b), units[8];
        size_t size = 0;
        if (iconv_all(cd, &in, 1, units, sizeof units, size) && size == 2)
            page[b] = k_mapped | unit_at(units);
        else if (const single_byte* s = extra_byte(in))
            page[b] = k_extra | s->unit;
        else
            page[b] = 0;
    }
}

// The pairs one lead byte begins, by their second byte: the unit with
// k_mapped, or 0 where iconv refuses the pair.
void build_pairs(iconv_t cd, unsigned lead, table_page& page) {
    for (unsigned t = 0; t < 256; ++t) {
        const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(t)};
        unsigned char units[8];
        size_t size = 0;
        bool one = iconv_all(cd, in, 2, units, sizeof units, size) && size == 2;
        page[t] = one ? k_mapped | unit_at(units) : 0;
    }
}

// 932 for 256 code points from `base`: k_mapped, the byte count (0 to 2) in
// bits 16-17 and the bytes, first in the low bits; 0 where there is none.
void build_to_932(iconv_t cd, char32_t base, table_page& page) {
    for (unsigned k = 0; k < 256; ++k) {
        char32_t cp = base + k;
        char16_t units[2] = {static_cast<char16_t>(cp), 0};
        if (cp >= 0x10000) {
            units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        unsigned char in[4], bytes[8] = {0};
        for (size_t u = 0; u < 2; ++u) {
            in[2 * u] = static_cast<unsigned char>(units[u] & 0xFF);
            in[2 * u + 1] = static_cast<unsigned char>(units[u] >> 8);
        }
        size_t size = 0;
        page[k] = 0;
        if (is_surrogate(cp))
            continue;
        if (iconv_all(cd, in, cp >= 0x10000 ? 4 : 2, bytes, sizeof bytes, size) && size <= 2)
            page[k] = k_mapped | (static_cast<uint32_t>(size) << 16) | bytes[0] | (bytes[1] << 8);
        else if (const single_byte* s = extra_unit(cp))
            page[k] = k_mapped | (1u << 16) | s->byte;
    }
}

// The page in `slot`, built by `build(cd, page)` if it is not yet there;
// null (and the thread's last error) when it cannot be.
template <typename Build>
const uint32_t* page_in(std::atomic<const uint32_t*>& slot, const char* to, const char* from, Build build) {
    const uint32_t* page = slot.load(std::memory_order_acquire);
    if (page != nullptr)
        return page;
    std::unique_ptr<table> made(new (std::nothrow) table);
    if (!made) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    build(cd, made->entry);
    iconv_close(cd);
    const uint32_t* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made->entry, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
        return made.release()->entry;
    return expected;
}

std::atomic<const uint32_t*> g_first_bytes{nullptr};
std::atomic<const uint32_t*> g_pairs[256];
std::atomic<const uint32_t*> g_to_932[0x110000 >> 8];

const uint32_t* first_bytes() {
    return page_in(g_first_bytes, "UTF-16LE", "CP932", build_first_bytes);
}

const uint32_t* pairs(unsigned char lead) {
    return page_in(g_pairs[lead], "UTF-16LE", "CP932",
                   [lead](iconv_t cd, table_page& page) { build_pairs(cd, lead, page); });
}

const uint32_t* to_932(char32_t cp) {
    return page_in(g_to_932[cp >> 8], "CP932", "UTF-16LE",
                   [cp](iconv_t cd, table_page& page) { build_to_932(cd, cp & ~char32_t(0xFF), page); });
}

bool refuse() {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
}

// ---- The four directions -------------------------------------------------------------
// Each writes to `out`, which has room for the most the input can give,
// and counts what it wrote in `produced`.

bool decode_932(const unsigned char* p, size_t n, bool strict, char16_t* out, size_t& produced) {
    const uint32_t* first = nullptr;
    size_t i = 0, o = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            size_t run = widen_ascii(p + i, n - i, out + o);
            i += run, o += run;
            continue;
        }
        if (first == nullptr && (first = first_bytes()) == nullptr)
            return false;
        uint32_t entry = first[p[i]];
        if ((entry & k_mapped) == 0 && i + 1 < n) {
            const uint32_t* page = pairs(p[i]);
            if (page == nullptr)
                return false;
            uint32_t pair = page[p[i + 1]];
            if ((pair & k_mapped) != 0) {
                out[o++] = static_cast<char16_t>(pair);
                i += 2;
                continue;
            }
        }
        if ((entry & (k_mapped | k_extra)) != 0) {
            out[o++] = static_cast<char16_t>(entry);
            ++i;
            continue;
        }
        if (strict)
            return refuse();
        i += cp932_bad_length(p + i, n - i);
        out[o++] = k_cp932_default_unicode;
    }
    produced = o;
    return true;
}

bool decode_utf8(const unsigned char* p, size_t n, bool strict, char16_t* out, size_t& produced) {
    size_t i = 0, o = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            size_t run = widen_ascii(p + i, n - i, out + o);
            i += run, o += run;
            continue;
        }
        unsigned char kind = utf8_class(p[i]);
        // Most of Japanese: a lead byte from E1 to EF but ED, whose two
        // continuation bytes may be any.
        if (kind == 7 && n - i >= 3) {
            unsigned second = p[i + 1] ^ 0x80u, third = p[i + 2] ^ 0x80u;
            if ((second | third) < 0x40) {
                out[o++] = static_cast<char16_t>(((p[i] & 0x0Fu) << 12) | (second << 6) | third);
                i += 3;
                continue;
            }
        }
        unsigned state = k_utf8_next[u8_done][kind];
        char32_t cp = p[i] & k_utf8_lead_bits[kind];
        size_t k = 1;
        for (; state > u8_bad && k < n - i; ++k) {
            state = k_utf8_next[state][utf8_class(p[i + k])];
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (state != u8_done) {
            if (strict)
                return refuse();
            out[o++] = k_replacement;
            // A rejecting byte begins what follows, unless it is the first.
            i += state == u8_bad && k > 1 ? k - 1 : k;
            continue;
        }
        i += k;
        if (cp < 0x10000) {
            out[o++] = static_cast<char16_t>(cp);
        } else {
            out[o++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    produced = o;
    return true;
}

// A whole pair that the page lacks is one character to replace; a lone
// surrogate is one on its own.
bool encode_932(const char16_t* w, size_t n, bool strict, const std::string& fallback, char* out,
                size_t& produced, bool& replaced) {
    size_t i = 0, o = 0;
    while (i < n) {
        if (w[i] < 0x80) {
            size_t run = narrow_ascii(w + i, n - i, out + o);
            i += run, o += run;
            continue;
        }
        char32_t cp = w[i];
        size_t width = 1;
        if (is_high_surrogate(cp) && i + 1 < n && is_low_surrogate(w[i + 1]))
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00), width = 2;
        i += width;
        if (!is_surrogate(cp)) {
            const uint32_t* page = to_932(cp);
            if (page == nullptr)
                return false;
            uint32_t entry = page[cp & 0xFF];
            if ((entry & k_mapped) != 0) {
                uint32_t size = (entry >> 16) & 3;
                if (size > 0)
                    out[o] = static_cast<char>(entry & 0xFF);
                if (size > 1)
                    out[o + 1] = static_cast<char>((entry >> 8) & 0xFF);
                o += size;
                continue;
            }
        }
        if (strict)
            return refuse();
        std::memcpy(out + o, fallback.data(), fallback.size());
        o += fallback.size();
        replaced = true;
    }
    produced = o;
    return true;
}

bool encode_utf8(const char16_t* w, size_t n, bool strict, char* out, size_t& produced, bool& replaced) {
    size_t i = 0, o = 0;
    while (i < n) {
        if (w[i] < 0x80) {
            size_t run = narrow_ascii(w + i, n - i, out + o);
            i += run, o += run;
            continue;
        }
        char32_t cp = w[i++];
        if (cp < 0x800) {
            out[o++] = static_cast<char>(0xC0 | (cp >> 6));
        } else if (!is_surrogate(cp)) {
            out[o++] = static_cast<char>(0xE0 | (cp >> 12));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else if (is_high_surrogate(cp) && i < n && is_low_surrogate(w[i])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i++] - 0xDC00);
            out[o++] = static_cast<char>(0xF0 | (cp >> 18));
            out[o++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            if (strict)
                return refuse();
            cp = k_replacement;
            replaced = true;
            out[o++] = static_cast<char>(0xEF);
            out[o++] = static_cast<char>(0xBF);
        }
        out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    produced = o;
    return true;
}

// Units a text of `length` bytes may give at most: one a byte in both pages.
size_t wide_room(size_t length) {
    return length;
}

// Bytes `length` units may give at most.
size_t narrow_room(orvik_kernel::code_page page, size_t length, const std::string& fallback) {
    size_t each = page == orvik_kernel::code_page::utf8 ? 3 : std::max<size_t>(2, fallback.size());
    return length * each;
}

bool decode_into(orvik_kernel::code_page page, const char* text, size_t length, bool strict, char16_t* out,
                 size_t& produced) {
    produced = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    return page == orvik_kernel::code_page::cp932 ? decode_932(p, length, strict, out, produced)
                                                  : decode_utf8(p, length, strict, out, produced);
}

bool encode_into(orvik_kernel::code_page page, const char16_t* wide, size_t length, bool strict,
                 const std::string& fallback, char* out, size_t& produced, bool& replaced) {
    produced = 0;
    replaced = false;
    return page == orvik_kernel::code_page::cp932
               ? encode_932(wide, length, strict, fallback, out, produced, replaced)
               : encode_utf8(wide, length, strict, out, produced, replaced);
}

// ---- Buffers -------------------------------------------------------------------------

// Set when this thread's buffers are gone. A thread's own objects are
// destroyed before the destructors of static objects run at exit, and those
// may still name a file; a plain flag outlives them.
thread_local bool t_scratch_gone = false;

// Where a result goes that cannot go straight to the caller's buffer, kept
// from one call to the next: a file's lines each cost an allocation
// otherwise. No call nests in another that uses the same one.
struct scratch {
    std::u16string wide;
    std::string narrow;
    ~scratch() { t_scratch_gone = true; }
};

// The thread's buffers; once they are gone, ones in `spare` for this call.
scratch& buffers(std::optional<scratch>& spare) {
    if (!t_scratch_gone) {
        thread_local scratch kept;
        return kept;
    }
    spare.emplace();
    return *spare;
}

// A buffer kept between calls gives back what one long text made it take.
template <typename Text>
void trim(Text& buffer) {
    if (buffer.capacity() > (size_t(1) << 20))
        Text().swap(buffer);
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

// At least `n` units of `buffer`, grown but never shrunk, so that a buffer
// kept between calls is not filled again each time.
template <typename Text>
typename Text::value_type* room_in(Text& buffer, size_t n) {
    if (buffer.size() < n && !resize_or_fail(buffer, n))
        return nullptr;
    return &buffer[0];
}

// Where a conversion for the caller's buffer writes: straight into it when
// it has room for the most the text can give and no refusal can leave half a
// result there, else into the thread's scratch (`which`), handed over at the
// end.
template <typename Text>
class output_area {
public:
    using unit = typename Text::value_type;

    output_area(unit* caller, int caller_size, size_t room, bool strict, Text scratch::*which)
        : m_caller(caller), m_size(caller_size), m_out(caller) {
        if (strict || static_cast<size_t>(caller_size) < room) {
            m_kept = &(buffers(m_spare).*which);
            m_out = room_in(*m_kept, room);
        }
    }
    ~output_area() {
        if (m_kept)
            trim(*m_kept);
    }
    output_area(const output_area&) = delete;
    output_area& operator=(const output_area&) = delete;

    // Null when the scratch could not grow (the last error says so).
    unit* out() const { return m_out; }

    // Gives the caller the `produced` units; false when its buffer is too small.
    bool finish(size_t produced) {
        if (produced > static_cast<size_t>(INT32_MAX) ||
            (m_size > 0 && produced > static_cast<size_t>(m_size))) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        if (m_size > 0 && m_out != m_caller)
            std::memcpy(m_caller, m_out, produced * sizeof(unit));
        return true;
    }

private:
    unit* m_caller;
    int m_size;
    std::optional<scratch> m_spare;
    Text* m_kept = nullptr;
    unit* m_out;
};

}  // namespace

namespace orvik_kernel {

bool decode(code_page page, const char* text, size_t length, bool strict, std::u16string& out) {
    out.clear();
    size_t produced = 0;
    if (!resize_or_fail(out, wide_room(length)))
        return false;
    bool ok = decode_into(page, text, length, strict, &out[0], produced);
    out.resize(produced);
    return ok;
}

bool encode(code_page page, const char16_t* wide, size_t length, bool strict, const std::string& fallback,
            std::string& out, bool* replaced) {
    out.clear();
    size_t produced = 0;
    bool any = false;
    if (replaced)
        *replaced = false;
    if (!resize_or_fail(out, narrow_room(page, length, fallback)))
        return false;
    bool ok = encode_into(page, wide, length, strict, fallback, &out[0], produced, any);
    out.resize(produced);
    if (ok && replaced)
        *replaced = any;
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

// The system's default pages all mean 932 here, in step with GetACP. For any other number `page`
// is left unset, so it may be read only after true.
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

// A null pointer sorts before any string, and two nulls are equal. Letters fold to lower case, so
// "_" (0x5F) sorts before "A" (compared as 0x61). The terminator takes part in the comparison:
// "ab" against "ABC" ends at 0 against "c" and gives -1.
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

// At the end of the text the pointer comes back unmoved, which CharPrevA relies on to stop. Any
// byte but the terminator is accepted after a lead byte, without asking is_trail_byte.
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
    // For 83 5C 41 with `current` at the 41, the first step already reaches it, so the answer is
    // the 83 and not the 5C. A `current` inside a character gives that character's start. If the
    // text ends before `current`, the walk stops at the terminator.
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
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    output_area<std::u16string> area(wide, wide_size, wide_room(count), strict, &scratch::wide);
    size_t produced = 0;
    if (area.out() == nullptr || !decode_into(page, text, count, strict, area.out(), produced) ||
        !area.finish(produced))
        return 0;
    return static_cast<int>(produced);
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
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    output_area<std::string> area(text, size, narrow_room(page, count, fallback), strict, &scratch::narrow);
    bool replaced = false;
    size_t produced = 0;
    if (area.out() == nullptr ||
        !encode_into(page, wide, count, strict, fallback, area.out(), produced, replaced) ||
        !area.finish(produced))
        return 0;
    if (used_default && replaced)
        *used_default = TRUE;
    return static_cast<int>(produced);
}

}  // extern "C"
