// Code-page conversions against the C library's iconv run over the whole
// text, with the layer's rules where iconv refuses: every single byte and
// every pair of bytes of 932, every 16-bit unit and every code point beyond
// them, and UTF-8 sequences of every length, valid or not.
#ifndef _WIN32  // Linux only: the layer's own conversions against the C library's

#include <windows.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// ---- What the conversions are meant to give -------------------------------------------

// Bytes of the platform's 932 that iconv lacks: each one character both ways.
const std::pair<unsigned char, char16_t> k_extra_bytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

// The descriptors of the reference, each opened once and closed at exit.
class descriptors {
public:
    ~descriptors() {
        for (const auto& open : m_open)
            iconv_close(open.second);
    }
    iconv_t get(const char* to, const char* from) {
        auto found = m_open.find({to, from});
        if (found == m_open.end())
            found = m_open.emplace(std::make_pair(to, from), iconv_open(to, from)).first;
        return found->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_open;
};

iconv_t descriptor(const char* to, const char* from) {
    static descriptors open;
    return open.get(to, from);
}

// Where iconv refuses the rest of the input at `p`: how many bytes to skip
// (0: the conversion fails) after appending the replacement to `out`.
typedef std::function<size_t(const unsigned char* p, size_t left, std::string& out)> refusal;

// iconv over all of `in`, continuing past each refusal as `refused` says.
std::optional<std::string> iconv_text(const char* to, const char* from, const std::string& in,
                                      const refusal& refused) {
    iconv_t cd = descriptor(to, from);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char buffer[512];
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        size_t skip = refused(reinterpret_cast<const unsigned char*>(src), left, out);
        if (skip == 0)
            return std::nullopt;
        src += skip;
        left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

void append_unit(std::string& out, char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// An unassigned 932 pair (a lead byte and a trail byte) is one character.
size_t cp932_refusal(const unsigned char* p, size_t left, std::string& out, bool strict) {
    for (const auto& extra : k_extra_bytes) {
        if (p[0] == extra.first) {
            append_unit(out, extra.second);
            return 1;
        }
    }
    if (strict)
        return 0;
    append_unit(out, 0x30FB);
    bool lead = (p[0] >= 0x81 && p[0] <= 0x9F) || (p[0] >= 0xE0 && p[0] <= 0xFC);
    bool trail = left >= 2 && ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0x80 && p[1] <= 0xFC));
    return lead && trail ? 2 : 1;
}

// Invalid UTF-8 is replaced a piece at a time: its longest prefix that
// could still have begun a well-formed sequence, at least one byte.
size_t utf8_refusal(const unsigned char* p, size_t left, std::string& out, bool strict) {
    if (strict)
        return 0;
    append_unit(out, 0xFFFD);
    const unsigned char c = p[0];
    size_t need = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    size_t n = 1;
    while (n < need && n < left && p[n] >= lo && p[n] <= hi) {
        ++n;
        lo = 0x80, hi = 0xBF;
    }
    return n;
}

std::optional<std::u16string> expected_wide(UINT page, const std::string& bytes, bool strict) {
    const bool utf8 = page == CP_UTF8;
    std::optional<std::string> units =
        iconv_text("UTF-16LE", utf8 ? "UTF-8" : "CP932", bytes,
                   [&](const unsigned char* p, size_t left, std::string& out) {
                       return utf8 ? utf8_refusal(p, left, out, strict) : cp932_refusal(p, left, out, strict);
                   });
    if (!units)
        return std::nullopt;
    std::u16string wide;
    for (size_t i = 0; i + 1 < units->size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>((*units)[i]) |
                                      (static_cast<unsigned char>((*units)[i + 1]) << 8));
    return wide;
}

// What a unit or a pair of them that the page refuses turns into: a whole
// pair is one character, a lone surrogate one on its own.
size_t replaced_units(const unsigned char* p, size_t left) {
    unsigned first = p[0] | (p[1] << 8);
    unsigned second = left >= 4 ? p[2] | (p[3] << 8) : 0;
    return first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF ? 4 : 2;
}

struct narrow_result {
    std::string bytes;
    bool replaced;
    bool operator==(const narrow_result& o) const { return bytes == o.bytes && replaced == o.replaced; }
    bool operator!=(const narrow_result& o) const { return !(*this == o); }
};

std::optional<narrow_result> expected_narrow(UINT page, const std::u16string& wide, bool strict,
                                             const std::string& fallback) {
    std::string units;
    for (char16_t unit : wide)
        append_unit(units, unit);
    bool replaced = false;
    const bool utf8 = page == CP_UTF8;
    std::optional<std::string> bytes =
        iconv_text(utf8 ? "UTF-8" : "CP932", "UTF-16LE", units,
                   [&](const unsigned char* p, size_t left, std::string& out) -> size_t {
                       for (const auto& extra : k_extra_bytes) {
                           if (!utf8 && (p[0] | (p[1] << 8)) == extra.second) {
                               out += static_cast<char>(extra.first);
                               return 2;
                           }
                       }
                       if (strict)
                           return 0;
                       out += utf8 ? "\xEF\xBF\xBD" : fallback;
                       replaced = true;
                       return replaced_units(p, left);
                   });
    if (!bytes)
        return std::nullopt;
    // Only the ANSI page tells the caller that its default character was used.
    return narrow_result{*bytes, replaced && !utf8};
}

// ---- What the conversions give ---------------------------------------------------------

const WCHAR k_sentinel = 0xABCD;

// The text converted three ways that must agree: counted first, into a
// buffer of exactly that size, and into one with room to spare that nothing
// beyond the result may touch.
std::optional<std::u16string> to_wide(UINT page, const std::string& bytes, bool strict) {
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(page, flags, bytes.data(), length, nullptr, 0);
    if (n == 0) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        return std::nullopt;
    }
    std::vector<WCHAR> exact(n), spare(bytes.size() + 4, k_sentinel);
    EXPECT_EQ(MultiByteToWideChar(page, flags, bytes.data(), length, exact.data(), n), n);
    EXPECT_EQ(MultiByteToWideChar(page, flags, bytes.data(), length, spare.data(), length + 4), n);
    for (size_t i = n; i < spare.size(); ++i)
        EXPECT_EQ(spare[i], k_sentinel) << "written past the result at " << i;
    EXPECT_EQ(std::u16string(spare.data(), n), std::u16string(exact.data(), n));
    return std::u16string(exact.data(), n);
}

// As above; `fallback` null for the page's own default character.
std::optional<narrow_result> to_narrow(UINT page, const std::u16string& wide, bool strict,
                                       const char* fallback) {
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(wide.size());
    const bool ansi = page != CP_UTF8;
    BOOL used = FALSE, used_exact = FALSE, used_spare = FALSE;
    int n =
        WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, fallback, ansi ? &used : nullptr);
    if (n == 0) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        return std::nullopt;
    }
    std::vector<char> exact(n), spare(wide.size() * 3 + 4, '#');
    EXPECT_EQ(WideCharToMultiByte(page, flags, wide.data(), length, exact.data(), n, fallback,
                                  ansi ? &used_exact : nullptr),
              n);
    EXPECT_EQ(WideCharToMultiByte(page, flags, wide.data(), length, spare.data(),
                                  static_cast<int>(spare.size()), fallback, ansi ? &used_spare : nullptr),
              n);
    for (size_t i = n; i < spare.size(); ++i)
        EXPECT_EQ(spare[i], '#') << "written past the result at " << i;
    EXPECT_EQ(std::string(spare.data(), n), std::string(exact.data(), n));
    EXPECT_EQ(used, used_exact);
    EXPECT_EQ(used, used_spare);
    return narrow_result{std::string(exact.data(), n), used != FALSE};
}

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", c);
        out += digits;
    }
    return out;
}

std::string hex(const std::u16string& units) {
    std::string out;
    char digits[8];
    for (char16_t u : units) {
        std::snprintf(digits, sizeof digits, "%04X ", static_cast<unsigned>(u));
        out += digits;
    }
    return out;
}

// Checks every text both strict and not; stops the test after a few
// differences, which are likely all the same one.
class conversions : public ::testing::Test {
protected:
    void wide_as_expected(UINT page, const std::string& bytes) {
        for (bool strict : {false, true}) {
            std::optional<std::u16string> expected = expected_wide(page, bytes, strict);
            std::optional<std::u16string> got = to_wide(page, bytes, strict);
            if (got != expected && ++m_differences <= 5)
                ADD_FAILURE() << "page " << page << (strict ? " strict" : "") << ", bytes " << hex(bytes)
                              << ": expected " << (expected ? hex(*expected) : "a refusal") << ", got "
                              << (got ? hex(*got) : "a refusal");
        }
    }

    void narrow_as_expected(UINT page, const std::u16string& wide) {
        for (bool strict : {false, true}) {
            if (strict && page != CP_UTF8)
                continue;  // the ANSI page takes no flags
            for (const char* fallback : {static_cast<const char*>(nullptr), "*", "\x81\x45"}) {
                if (fallback != nullptr && page == CP_UTF8)
                    continue;  // nor has UTF-8 a default character
                std::optional<narrow_result> expected =
                    expected_narrow(page, wide, strict, fallback != nullptr ? fallback : "?");
                std::optional<narrow_result> got = to_narrow(page, wide, strict, fallback);
                if (got != expected && ++m_differences <= 5)
                    ADD_FAILURE() << "page " << page << (strict ? " strict" : "") << ", units " << hex(wide)
                                  << (fallback != nullptr ? ", own default" : "") << ": expected "
                                  << (expected ? hex(expected->bytes) : "a refusal") << ", got "
                                  << (got ? hex(got->bytes) : "a refusal");
            }
        }
    }

    void TearDown() override { EXPECT_EQ(m_differences, 0) << "texts converted otherwise than expected"; }

    int m_differences = 0;
};

// Around a character: on its own, then ASCII, then runs of ASCII longer than
// eight on both sides.
template <typename Text>
std::vector<Text> in_contexts(const Text& text) {
    const Text before(9, 'a'), after(11, 'z');
    return {text, text + Text(1, 'z'), before + text + after};
}

std::u16string units_of(char32_t cp) {
    if (cp < 0x10000)
        return std::u16string(1, static_cast<char16_t>(cp));
    cp -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

// ---- 932 -------------------------------------------------------------------------------

TEST_F(conversions, every_byte_and_pair_of_bytes_of_932_to_wide) {
    for (unsigned b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        for (const std::string& text : in_contexts(one))
            wide_as_expected(932, text);
        wide_as_expected(932, "a" + one);  // cut at the end after ASCII
        for (unsigned t = 0; t < 256; ++t) {
            for (const std::string& text : in_contexts(one + static_cast<char>(t)))
                wide_as_expected(932, text);
        }
    }
}

TEST_F(conversions, every_unit_to_932_and_utf8) {
    for (char32_t u = 0; u < 0x10000; ++u) {
        for (const std::u16string& text : in_contexts(std::u16string(1, static_cast<char16_t>(u)))) {
            narrow_as_expected(932, text);
            narrow_as_expected(CP_UTF8, text);
        }
    }
}

// Every code point beyond 16 bits, in runs of a plane's worth of 256 at a
// time: most of them 932 lacks, some it drops.
TEST_F(conversions, every_pair_of_surrogates_to_932_and_utf8) {
    for (char32_t base = 0x10000; base < 0x110000; base += 256) {
        std::u16string text;
        for (char32_t cp = base; cp < base + 256; ++cp)
            text += units_of(cp) + (cp % 7 == 0 ? u"a" : u"");
        narrow_as_expected(932, text);
        narrow_as_expected(CP_UTF8, text);
    }
}

TEST_F(conversions, surrogates_out_of_place) {
    const std::u16string texts[] = {{0xD800},
                                    {0xDC00},
                                    {0xDBFF, 'a'},
                                    {0xDFFF, 0xD800},
                                    {0xD800, 0xD800, 0xDC00},
                                    {0xD83D, 0xDE00},
                                    {0xDE00, 0xD83D},
                                    {'a', 0xD83D},
                                    {0xD83D, 0x3042},
                                    {0xD83D, 0xDE00, 0xDE00},
                                    {0xDBFF, 0xDFFF},
                                    {0xD800, 0xDC00},
                                    {0xDB40, 0xDC01, 'a'},
                                    {0xDB40, 0xDC01, 0xD800}};
    for (const std::u16string& text : texts) {
        for (const std::u16string& in_context : in_contexts(text)) {
            narrow_as_expected(932, in_context);
            narrow_as_expected(CP_UTF8, in_context);
        }
    }
}

// ---- UTF-8 -----------------------------------------------------------------------------

TEST_F(conversions, every_utf8_sequence_of_one_and_two_bytes) {
    for (unsigned b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        for (const std::string& text : in_contexts(one))
            wide_as_expected(CP_UTF8, text);
        for (unsigned t = 0; t < 256; ++t) {
            for (const std::string& text : in_contexts(one + static_cast<char>(t)))
                wide_as_expected(CP_UTF8, text);
        }
    }
}

// Three and four bytes: every first byte from 0xC0, with following bytes
// from each edge of the ranges that decide validity, and every cut of them.
TEST_F(conversions, utf8_sequences_of_three_and_four_bytes) {
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F,
                                   0xA0, 0xAF, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
    for (unsigned b = 0xC0; b < 256; ++b) {
        for (unsigned char second : edges) {
            for (unsigned char third : edges) {
                for (unsigned char fourth : {0x41, 0x80, 0xBF, 0xC0}) {
                    const std::string text = {static_cast<char>(b), static_cast<char>(second),
                                              static_cast<char>(third), static_cast<char>(fourth)};
                    wide_as_expected(CP_UTF8, text);
                    wide_as_expected(CP_UTF8, text.substr(0, 3) + std::string(9, 'z'));
                }
            }
        }
    }
}

TEST_F(conversions, every_three_byte_utf8_character_and_its_cuts) {
    for (unsigned b = 0xE0; b <= 0xEF; ++b) {
        for (unsigned second = 0x80; second <= 0xBF; ++second) {
            const std::string two = {static_cast<char>(b), static_cast<char>(second)};
            wide_as_expected(CP_UTF8, two + "a");
            for (unsigned third = 0x80; third <= 0xBF; ++third)
                wide_as_expected(CP_UTF8, two + static_cast<char>(third));
        }
    }
}

// ---- Tables built by threads at once -------------------------------------------------

// Every lead byte's pairs and every page of units, first asked for by
// several threads together: each must see the same whole tables.
TEST(conversion_tables, built_by_racing_threads_agree) {
    std::string ansi;
    for (unsigned b = 0x80; b < 256; ++b) {
        ansi += static_cast<char>(b);
        ansi += static_cast<char>(0x40 + b % 0xBC);
    }
    std::u16string wide;
    for (char32_t u = 0x80; u < 0x10000; u += 97)
        wide += u >= 0xD800 && u <= 0xDFFF ? u'x' : static_cast<char16_t>(u);
    const std::optional<std::u16string> expected_units = expected_wide(932, ansi, false);
    const std::optional<narrow_result> expected_bytes = expected_narrow(932, wide, false, "?");
    ASSERT_TRUE(expected_units && expected_bytes);

    std::vector<std::u16string> units(8);
    std::vector<std::string> bytes(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < units.size(); ++t) {
        threads.emplace_back([&, t] {
            std::vector<WCHAR> w(ansi.size());
            int n = MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(),
                                        static_cast<int>(w.size()));
            units[t].assign(w.data(), static_cast<size_t>(n > 0 ? n : 0));
            std::vector<char> b(wide.size() * 2);
            int m = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), b.data(),
                                        static_cast<int>(b.size()), nullptr, nullptr);
            bytes[t].assign(b.data(), static_cast<size_t>(m > 0 ? m : 0));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < units.size(); ++t) {
        EXPECT_EQ(units[t], *expected_units) << "thread " << t;
        EXPECT_EQ(bytes[t], expected_bytes->bytes) << "thread " << t;
    }
}

}  // namespace

#endif
