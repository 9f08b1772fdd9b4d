// Code-page conversions: counts, terminators, replacements, and the bounds of both buffers.
#include <windows.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linux_only.h"

namespace {

// Puts the code-page conversions and the ANSI character functions through tables of inputs with
// exact expected results. The fixtures to_wide and to_bytes take one row at a time and call the
// conversion three times: for the count, with a buffer of exactly that size, and with one element
// too few. Buffers are larger than the size passed and filled with a marker, so a write past the
// end shows. Refusals, round trips, conversion during process exit and walks through double-byte
// text have tests of their own. Rows under "#ifndef _WIN32" hold for the layer alone.
const WCHAR k_sentinel = 0xABCD;

// Takes a list and not a pointer, so a zero unit can stand anywhere in the expected text and still
// be counted.
std::basic_string<WCHAR> units(std::initializer_list<WCHAR> list) {
    return std::basic_string<WCHAR>(list);
}

// ---- Multi-byte to 16-bit ------------------------------------------------------------

struct to_wide_case {
    // Becomes the end of the test's name, so it must be unique within its table and made of
    // letters, digits and underscores.
    const char* name;
    UINT code_page;
    std::string bytes;  // what the call may read: exactly these
    int length;         // -1: up to and with the terminator
    // Ends with a 0 unit when length is -1, because the terminator is then converted and counted
    // too.
    std::basic_string<WCHAR> expected;
};

// Adds nothing to the base; it exists so that several tables (kernel, layer, single_bytes) can
// feed the same test body.
class to_wide : public ::testing::TestWithParam<to_wide_case> {};

TEST_P(to_wide, counts_and_converts) {
    const to_wide_case& c = GetParam();
    // The input lives in a block of its own, so reading past it is caught.
    std::vector<char> input(c.bytes.begin(), c.bytes.end());
    // A counted input gets no terminator, so a conversion that looks for one runs off the end of
    // the block.
    if (c.length == -1)
        input.push_back('\0');
    const char* text = input.data();

    // A size of 0 asks for the needed count and writes nothing. "map" with length -1 needs 4, with
    // length 3 it needs 3.
    int needed = MultiByteToWideChar(c.code_page, 0, text, c.length, nullptr, 0);
    ASSERT_EQ(needed, static_cast<int>(c.expected.size()));

    // Four units beyond the size passed stay as markers; the loop below finds any that changed.
    std::vector<WCHAR> out(needed + 4, k_sentinel);
    ASSERT_EQ(MultiByteToWideChar(c.code_page, 0, text, c.length, out.data(), needed), needed);
    EXPECT_EQ(std::basic_string<WCHAR>(out.data(), needed), c.expected);
    for (size_t i = needed; i < out.size(); ++i)
        EXPECT_EQ(out[i], k_sentinel) << "written past the count at " << i;

    if (needed > 1) {  // a size of 0 would ask for the count
        std::vector<WCHAR> small(needed + 4, k_sentinel);
        // Reset before the call, so an error code left over from an earlier one cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, text, c.length, small.data(), needed - 1), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // Starts at the first unit outside the size passed. What the refused call left in the
        // units before it is not checked.
        for (size_t i = needed - 1; i < small.size(); ++i)
            EXPECT_EQ(small[i], k_sentinel) << "written past the buffer at " << i;
    }
}

// Narrow literals are code page 932 in this suite; u8 literals stay UTF-8.
INSTANTIATE_TEST_SUITE_P(
    kernel, to_wide,
    ::testing::Values(
        to_wide_case{"ascii_with_terminator", CP_ACP, "map", -1, units({'m', 'a', 'p', 0})},
        to_wide_case{"ascii_counted", CP_ACP, "map", 3, units({'m', 'a', 'p'})},
        to_wide_case{"second_byte_5c", CP_ACP, "A表B", -1, units({'A', 0x8868, 'B', 0})},
        to_wide_case{"second_byte_5c_bytes", CP_ACP, "\x95\x5C\x83\x5C", 4, units({0x8868, 0x30BD})},
        to_wide_case{"backslash_and_tilde", CP_ACP, "\\~", 2, units({0x5C, 0x7E})},
        to_wide_case{"half_width_katakana", CP_ACP, "\xB1\xDF", 2, units({0xFF71, 0xFF9F})},
        to_wide_case{"terminator_counted_in_the_middle", CP_ACP, std::string("a\0b", 3), 3,
                     units({'a', 0, 'b'})},
        // The count cuts the double-byte character: its trail byte is never read.
        to_wide_case{"cut_character", CP_ACP, "\x95", 1, units({0x30FB})},
        to_wide_case{"lead_byte_before_terminator", CP_ACP, "a\x95", -1, units({'a', 0x30FB, 0})},
        to_wide_case{"unassigned_pair", CP_ACP, "\x85\x40z", 3, units({0x30FB, 'z'})},
        to_wide_case{"code_page_by_number", 932, "表", 2, units({0x8868})},
        to_wide_case{"utf8_japanese", CP_UTF8, u8"表示", -1, units({0x8868, 0x793A, 0})},
        to_wide_case{"utf8_bom_is_kept", CP_UTF8,
                     "\xEF\xBB\xBF"
                     "a",
                     4, units({0xFEFF, 'a'})},
        to_wide_case{"utf8_stray_continuation", CP_UTF8, "a\x80z", 3, units({'a', 0xFFFD, 'z'})},
        to_wide_case{"utf8_truncated_sequence", CP_UTF8, "\xE8\xA1", 2, units({0xFFFD})},
        to_wide_case{"utf8_truncated_before_ascii", CP_UTF8, "\xE8\xA1z", 3, units({0xFFFD, 'z'})},
        to_wide_case{"utf8_overlong", CP_UTF8, "\xC0\xAF", 2, units({0xFFFD, 0xFFFD})},
        to_wide_case{"utf8_cut_by_count", CP_UTF8, "\xE8", 1, units({0xFFFD})}),
    [](const ::testing::TestParamInfo<to_wide_case>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Linux only: Wine reads a bad trail byte into one default character, cuts a
// pair to fit the buffer, and gives fewer replacements for malformed UTF-8.
INSTANTIATE_TEST_SUITE_P(
    layer, to_wide,
    ::testing::Values(
        to_wide_case{"lead_byte_with_bad_trail", CP_ACP, "\x95\x20", 2, units({0x30FB, ' '})},
        to_wide_case{"utf8_outside_the_basic_plane", CP_UTF8, u8"\U0001F600", 4, units({0xD83D, 0xDE00})},
        to_wide_case{"utf8_encoded_surrogate", CP_UTF8, "\xED\xA0\x80", 3, units({0xFFFD, 0xFFFD, 0xFFFD})},
        to_wide_case{"utf8_beyond_unicode", CP_UTF8, "\xF4\x90\x80\x80", 4,
                     units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})}),
    [](const ::testing::TestParamInfo<to_wide_case>& info) { return std::string(info.param.name); });
#endif

// The same malformed bytes that the tables above expect to be replaced must be refused under
// MB_ERR_INVALID_CHARS. The pair 0x85 0x40, for one, gives 0x30FB without the flag and no result
// with it.
TEST(to_wide_refusals, invalid_input_with_strict_flag) {
    const struct {
        UINT code_page;
        const char* text;
    } cases[] = {{CP_ACP, "a\x95"}, {CP_ACP, "\x85\x40"}, {CP_UTF8, "a\x80"}, {CP_UTF8, "\xED\xA0\x80"}};
    for (const auto& c : cases) {
        WCHAR out[8];
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.code_page, MB_ERR_INVALID_CHARS, c.text, -1, out, 8), 0) << c.text;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) << c.text;
    }
    WCHAR out[8];
    // The strict flag lets well-formed text through, also together with MB_PRECOMPOSED: one
    // character and the terminator make 2.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS | MB_PRECOMPOSED, "表", -1, out, 8), 2);
}

TEST(to_wide_refusals, bad_arguments) {
    WCHAR out[4];
    // Each row spoils one argument of an otherwise valid call. A length of 0 is an error and not
    // an empty conversion, and a null output is refused when its size is not 0.
    const struct {
        UINT code_page;
        DWORD flags;
        const char* text;
        int length;
        WCHAR* wide;
        int size;
        DWORD code;
    } cases[] = {
        {CP_ACP, 0, nullptr, -1, out, 4, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "a", 0, out, 4, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "a", 1, out, -1, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "a", 1, nullptr, 4, ERROR_INVALID_PARAMETER},
#ifndef _WIN32
        // Wine takes any negative length as -1, and ignores flags UTF-8 does not allow;
        // the system knows more code pages than our two.
        {CP_ACP, 0, "a", -2, out, 4, ERROR_INVALID_PARAMETER},
        {1252, 0, "a", 1, out, 4, ERROR_INVALID_PARAMETER},
        {CP_UTF8, MB_PRECOMPOSED, "a", 1, out, 4, ERROR_INVALID_FLAGS},
#endif
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.code_page, c.flags, c.text, c.length, c.wide, c.size), 0);
        // Unknown pages and bad pointers or lengths share one code, while a flag that the page
        // does not allow has its own, ERROR_INVALID_FLAGS.
        EXPECT_EQ(GetLastError(), c.code);
    }
}

TEST(to_wide_refusals, every_double_byte_character_stays_within_one_unit_per_byte) {
    // Whatever the pair, two bytes never give more than two units, and the
    // count agrees with what is written.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Covers 124 first bytes with 256 second bytes each, 31744 pairs. The first bytes include
        // 0xA0 to 0xDF, which are not lead bytes, so those pairs are read as two characters. The
        // explicit length of 2 makes a second byte of 0x00 ordinary input.
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            int needed = MultiByteToWideChar(CP_ACP, 0, pair, 2, nullptr, 0);
            ASSERT_GE(needed, 1);
            ASSERT_LE(needed, 2);
            // Two units are enough because the check above has bounded the count.
            WCHAR out[2];
            ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, pair, 2, out, 2), needed);
        }
    }
}

// ---- 16-bit to multi-byte ------------------------------------------------------------

struct to_bytes_case {
    const char* name;
    UINT code_page;
    std::basic_string<WCHAR> wide;  // what the call may read: exactly these
    // Counts 16-bit units, not characters: a surrogate pair has length 2.
    int length;                     // -1: up to and with the terminator
    std::string expected;
    // Whether the call should report that it used the default character. The test compares it for
    // code page 932 alone, so the UTF-8 rows carry false even where a lone surrogate turns into
    // U+FFFD.
    bool replaced;
};

class to_bytes : public ::testing::TestWithParam<to_bytes_case> {};

// Follows the same three calls as the to_wide test, with the report of replaced characters checked
// on the first two. "A表B" with its terminator needs 5 bytes: one for A, two for 表, one for B and
// one for the end.
TEST_P(to_bytes, counts_and_converts) {
    const to_bytes_case& c = GetParam();
    std::vector<WCHAR> input(c.wide.begin(), c.wide.end());
    if (c.length == -1)
        input.push_back(0);
    const WCHAR* wide = input.data();
    // UTF-8 does not accept a pointer for the used-default report; the layer answers it with
    // ERROR_INVALID_PARAMETER, as a row further down expects. The calls here pass null for that
    // page.
    const bool acp = c.code_page != CP_UTF8;

    // Neither TRUE nor FALSE, so the check passes only if the call has written the variable, even
    // when it was merely counting.
    BOOL used = 7;
    int needed =
        WideCharToMultiByte(c.code_page, 0, wide, c.length, nullptr, 0, nullptr, acp ? &used : nullptr);
    ASSERT_EQ(needed, static_cast<int>(c.expected.size()));
    if (acp) {
        EXPECT_EQ(used, c.replaced ? TRUE : FALSE);
    }

    std::vector<char> out(needed + 4, '#');
    // Set back to the marker so that the second call has to write its own answer.
    used = 7;
    ASSERT_EQ(WideCharToMultiByte(c.code_page, 0, wide, c.length, out.data(), needed, nullptr,
                                  acp ? &used : nullptr),
              needed);
    EXPECT_EQ(std::string(out.data(), needed), c.expected);
    if (acp) {
        EXPECT_EQ(used, c.replaced ? TRUE : FALSE);
    }
    for (size_t i = needed; i < out.size(); ++i)
        EXPECT_EQ(out[i], '#') << "written past the count at " << i;

    if (needed > 1) {  // a size of 0 would ask for the count
        std::vector<char> small(needed + 4, '#');
        SetLastError(0);
        EXPECT_EQ(
            WideCharToMultiByte(c.code_page, 0, wide, c.length, small.data(), needed - 1, nullptr, nullptr),
            0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // "表示" needs 4 bytes; offered 3, the call must fail and leave the fourth byte and those
        // after it alone.
        for (size_t i = needed - 1; i < small.size(); ++i)
            EXPECT_EQ(small[i], '#') << "written past the buffer at " << i;
    }
}

// Where the expected text includes its terminator, the string is built with an explicit length,
// since construction from a plain literal would stop before it. Literals such as "\x5C" and "B"
// are kept apart because a hex escape takes in every hex digit that follows, and B is one.
INSTANTIATE_TEST_SUITE_P(
    kernel, to_bytes,
    ::testing::Values(
        to_bytes_case{"ascii_with_terminator", CP_ACP, OLESTR("map"), -1, std::string("map", 4), false},
        to_bytes_case{"second_byte_5c", CP_ACP, OLESTR("A表B"), -1,
                      std::string("A\x95\x5C"
                                  "B",
                                  5),
                      false},
        to_bytes_case{"counted_without_terminator", CP_ACP, OLESTR("表示"), 2, "表示", false},
        to_bytes_case{"backslash_and_tilde", CP_ACP, OLESTR("\\~"), 2, "\\~", false},
        to_bytes_case{"half_width_katakana", CP_ACP, OLESTR("\uFF71"), 1, "\xB1", false},
        // Hangul has no form in the page, not even a near one.
        to_bytes_case{"unmappable", CP_ACP, OLESTR("a\uAC00"), 2, "a?", true},
        to_bytes_case{"lone_high_surrogate", CP_ACP, units({0xD800, 'x'}), 2, "?x", true},
        to_bytes_case{"lone_low_surrogate", CP_ACP, units({'x', 0xDC00}), 2, "x?", true},
        to_bytes_case{"high_surrogate_cut_by_count", CP_ACP, units({0xD83D}), 1, "?", true},
        to_bytes_case{"utf8_japanese", CP_UTF8, OLESTR("表示"), -1, std::string(u8"表示") + '\0', false},
        to_bytes_case{"utf8_pair", CP_UTF8, OLESTR("\U0001F600"), 2, u8"\U0001F600", false},
        to_bytes_case{"utf8_lone_surrogate", CP_UTF8, units({'a', 0xDC00, 'b'}), 3,
                      "a\xEF\xBF\xBD"
                      "b",
                      false}),
    [](const ::testing::TestParamInfo<to_bytes_case>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Linux only: the system writes a near form where the page has one (é as e),
// where our layer writes the default character; Wine gives a pair two of them.
INSTANTIATE_TEST_SUITE_P(
    layer, to_bytes,
    ::testing::Values(to_bytes_case{"near_form", CP_ACP, OLESTR("aé"), 2, "a?", true},
                      to_bytes_case{"pair_outside_the_page", CP_ACP, OLESTR("\U0001F600z"), 3, "?z", true}),
    [](const ::testing::TestParamInfo<to_bytes_case>& info) { return std::string(info.param.name); });
#endif

// A default character given by the caller takes the place of "?", and the used report still turns
// true.
TEST(to_bytes_options, default_character_of_the_caller) {
    char out[8];
    BOOL used = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, OLESTR("a\uAC00"), 2, out, 8, "*", &used);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(out, 2), "a*");
    EXPECT_TRUE(used);
    // The default may itself be a double-byte character: one unmappable unit then gives 2 bytes.
    // The count has to follow the length of the default, not the number of units.
    n = WideCharToMultiByte(CP_ACP, 0, OLESTR("\uAC00"), 1, out, 8, "・", nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(out, 2), "・");
}

TEST(to_bytes_options, strict_utf8_and_bad_arguments) {
    char out[8];
    // The high surrogate is followed by the terminator and so has no partner. Without the strict
    // flag a lone surrogate is written as U+FFFD; with it the whole call fails.
    const WCHAR lone[] = {'a', 0xD800, 0};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

#ifndef _WIN32
    // Declared under the same condition as the row that points to it, so it is not an unused
    // variable elsewhere.
    BOOL used = FALSE;
#endif
    // As in the other direction, a row has one thing wrong with it. The fallback and used fields
    // are null except in the rows showing that UTF-8 refuses them.
    const struct {
        UINT code_page;
        DWORD flags;
        const WCHAR* wide;
        int length;
        char* text;
        int size;
        const char* fallback;
        BOOL* used;
        DWORD code;
    } cases[] = {
        {CP_ACP, 0, nullptr, -1, out, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, OLESTR("a"), 0, out, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, OLESTR("a"), 1, out, -1, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, OLESTR("a"), 1, nullptr, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
#ifndef _WIN32
        // Wine takes any negative length as -1, and ignores a default character and
        // flags that UTF-8 does not allow; the system knows more code pages than our two.
        {CP_ACP, 0, OLESTR("a"), -2, out, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, OLESTR("a"), 1, out, 8, "?", nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, OLESTR("a"), 1, out, 8, nullptr, &used, ERROR_INVALID_PARAMETER},
        {CP_ACP, WC_ERR_INVALID_CHARS, OLESTR("a"), 1, out, 8, nullptr, nullptr, ERROR_INVALID_FLAGS},
        {437, 0, OLESTR("a"), 1, out, 8, nullptr, nullptr, ERROR_INVALID_PARAMETER},
#endif
    };
    for (const auto& c : cases) {
        SetLastError(0);
        // No row succeeds, so they can all share one output buffer; the two results to look at are
        // the 0 and the error code.
        EXPECT_EQ(
            WideCharToMultiByte(c.code_page, c.flags, c.wide, c.length, c.text, c.size, c.fallback, c.used),
            0);
        EXPECT_EQ(GetLastError(), c.code);
    }
}

TEST(code_pages, ansi_page_is_932_and_round_trips_the_library_texts) {
    // The narrow literals in the tables depend on this: CP_ACP has to mean the page they are
    // compiled in.
    EXPECT_EQ(GetACP(), 932u);
    const char* texts[] = {"終了", "Bitmap読み込み", "この位置は道路ではありません", "ﾊﾝｶｸ and ascii \\ ~"};
    for (const char* text : texts) {
        int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        ASSERT_GT(n, 0);
        std::vector<WCHAR> wide(n);
        ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n), n);
        // Passes n, which counts the terminator, so the terminator is converted back as well and
        // the later string comparison can rely on it. "終了" is 4 bytes and a terminator: n is 3
        // units and m is 5 bytes.
        int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
        ASSERT_EQ(m, static_cast<int>(std::strlen(text)) + 1);
        std::vector<char> back(m);
        ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.data(), n, back.data(), m, nullptr, nullptr), m);
        EXPECT_STREQ(back.data(), text);
    }
}

#ifndef _WIN32  // Linux only: needs fork; the exit-time state it checks is our layer's own
// Runs in a child at exit, after the thread's own objects are gone, as the
// destructor of a static object would.
void convert_at_exit() {
    WCHAR wide[4] = {};
    // Each step that fails leaves with a status of its own, so the parent's message tells which
    // one it was. _exit is used because calling exit again from an exit handler is undefined.
    if (MultiByteToWideChar(CP_ACP, 0, "表", 2, wide, 4) != 1 || wide[0] != 0x8868)
        _exit(1);
    // Zeroed because a conversion of one counted unit writes two bytes and no terminator; strcmp
    // needs the zero after them.
    char back[4] = {};
    if (WideCharToMultiByte(CP_ACP, 0, wide, 1, back, 4, nullptr, nullptr) != 2 ||
        std::strcmp(back, "表") != 0)
        _exit(2);
    // A call that takes an ANSI name, to show that functions built on names work this late too.
    // The comparison is exact, so an additional attribute bit would fail it.
    if (GetFileAttributesA("\\") != FILE_ATTRIBUTE_DIRECTORY)
        _exit(3);
    _exit(0);
}

TEST(code_pages, still_convert_while_static_objects_are_destroyed) {
    // Output still in the buffers would be copied into the child by fork and written a second time
    // when the child exits.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        WCHAR wide[4];
        // Converts once while everything is alive, so whatever state the conversion sets up on
        // first use exists before the exit begins and is torn down during it.
        if (MultiByteToWideChar(CP_ACP, 0, "a", 1, wide, 4) != 1)
            _exit(4);
        // std::exit destroys the thread's own objects before it runs the registered handlers, so
        // the handler converts without them.
        std::atexit(convert_at_exit);
        // The handler ends the process with its own status, so 5 reaches the parent only if the
        // handler did not do so. The child must leave here and not return into the test runner.
        std::exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A crash in the handler ends the child by a signal and leaves no exit status, so this is
    // checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// ---- Characters of ANSI text ---------------------------------------------------------

TEST(ansi_characters, lead_bytes_are_those_of_code_page_932) {
    // The rows sit on both sides of each boundary: lead bytes run from 0x81 to 0x9F and from 0xE0
    // to 0xFC. The katakana bytes from 0xA1 to 0xDF between them are characters by themselves.
    struct row {
        unsigned char byte;
        BOOL lead;
    };
    const row rows[] = {{0x00, FALSE}, {0x40, FALSE}, {0x5C, FALSE}, {0x7F, FALSE}, {0x80, FALSE},
                        {0x81, TRUE},  {0x9F, TRUE},  {0xA0, FALSE}, {0xA1, FALSE}, {0xDF, FALSE},
                        {0xE0, TRUE},  {0xFC, TRUE},  {0xFD, FALSE}, {0xFF, FALSE}};
    for (const row& r : rows) {
        // Cast to int so that the message shows a number; an unsigned char would be printed as a
        // character.
        EXPECT_EQ(IsDBCSLeadByte(r.byte), r.lead) << "byte 0x" << std::hex << int(r.byte);
    }
}

// Offsets of the character starts that CharNextA walks through, from the
// text's start to its terminator.
struct walk_case {
    const char* name;
    std::string bytes;
    // Byte offsets in rising order, without the terminator's own; the empty text has none.
    std::vector<size_t> starts;
};

class ansi_walk : public ::testing::TestWithParam<walk_case> {};

// Walks forward and then back and expects the same starts both ways. For "a", 表 and a backslash
// the bytes are 61 95 5C 5C: the starts are 0, 1 and 3 and the walk ends at 4. Stepping byte by
// byte would report 2 as well and take the second half of 表 for a separator.
TEST_P(ansi_walk, next_and_previous_agree) {
    const walk_case& c = GetParam();
    const char* text = c.bytes.c_str();
    std::vector<size_t> starts;
    const char* p = text;
    while (*p != '\0') {
        starts.push_back(static_cast<size_t>(p - text));
        // A lead byte right before the terminator has to count as one byte. Taken as a pair, it
        // would carry the pointer over the terminator and the loop out of the text.
        p = CharNextA(p);
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(static_cast<size_t>(p - text), c.bytes.size()) << "the walk ends on the terminator";
    EXPECT_EQ(CharNextA(p), p) << "the terminator is the end";
    // Back from the terminator through the same starts.
    std::vector<size_t> back;
    for (const char* q = p; q != text;) {
        q = CharPrevA(text, q);
        // Inserted at the front, so the starts found from the end come out in rising order.
        back.insert(back.begin(), static_cast<size_t>(q - text));
    }
    EXPECT_EQ(back, c.starts);
    // At the start of the text there is nothing before, and the pointer stays where it is.
    EXPECT_EQ(CharPrevA(text, text), text);
}

// The empty text runs neither loop and leaves the two end checks: next stays on the terminator,
// previous stays on the start.
INSTANTIATE_TEST_SUITE_P(texts, ansi_walk,
                         ::testing::Values(walk_case{"ascii", "ab\\c", {0, 1, 2, 3}},
                                           // 表 is 0x95 0x5C: its second byte is not a separator.
                                           walk_case{"trail_byte_like_a_backslash", "a\x95\x5C\\", {0, 1, 3}},
                                           walk_case{"half_width_katakana_are_single", "\xB1\xB2", {0, 1}},
                                           walk_case{"lead_byte_alone_at_the_end",
                                                     "\x82\xA0"
                                                     "a\x82",
                                                     {0, 2, 3}},
                                           walk_case{"empty", "", {}}),
                         [](const ::testing::TestParamInfo<walk_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(ansi_characters, previous_inside_a_character_is_its_start) {
    const char text[] = "\x82\xA0\x82\xA2";
    // The characters start at offsets 0 and 2. From 3, in the middle of the second, the answer is
    // 2; from 1 it is 0. A byte alone does not tell whether it is a second half, which is why the
    // function is also given the start of the text.
    EXPECT_EQ(CharPrevA(text, text + 3), text + 2);
    EXPECT_EQ(CharPrevA(text, text + 1), text);
    ORVIK_LINUX_ONLY("Wine reads through a null pointer; the documentation is silent on one");
    EXPECT_EQ(CharNextA(nullptr), nullptr);
}

}  // namespace

// ---- The single bytes of code page 932 outside JIS ------------------------------------

// 0x80, 0xA0 and 0xFD-0xFF stand for themselves in the page's table (the
// last four in the private use area), both ways, and are no error.
namespace {

// These bytes neither begin a pair nor turn into the replacement 0x30FB: 0xFD 0xFE 0xFF gives
// three units, rising from 0xF8F1. In the last row 0xFD follows a complete pair and is read
// afresh.
INSTANTIATE_TEST_SUITE_P(
    single_bytes, to_wide,
    ::testing::Values(
        to_wide_case{"byte_80", CP_ACP, "a\x80z", 3, units({'a', 0x0080, 'z'})},
        to_wide_case{"byte_a0", CP_ACP, "\xA0", 1, units({0xF8F0})},
        to_wide_case{"bytes_fd_to_ff", CP_ACP, "\xFD\xFE\xFF", 3, units({0xF8F1, 0xF8F2, 0xF8F3})},
        to_wide_case{"after_a_double_byte_character", CP_ACP, "表\xFD", -1, units({0x8868, 0xF8F1, 0})}),
    [](const ::testing::TestParamInfo<to_wide_case>& info) { return std::string(info.param.name); });

// The same units back to the same bytes, with replaced false: they count as mapped characters and
// not as ones the default had to stand in for.
INSTANTIATE_TEST_SUITE_P(
    single_bytes, to_bytes,
    ::testing::Values(to_bytes_case{"unit_0080", CP_ACP, units({'a', 0x0080, 'z'}), 3, "a\x80z", false},
                      to_bytes_case{"unit_f8f0", CP_ACP, units({0xF8F0}), 1, "\xA0", false},
                      to_bytes_case{"units_f8f1_to_f8f3", CP_ACP, units({0xF8F1, 0xF8F2, 0xF8F3}), 3,
                                    "\xFD\xFE\xFF", false}),
    [](const ::testing::TestParamInfo<to_bytes_case>& info) { return std::string(info.param.name); });

TEST(single_bytes, are_valid_characters_for_the_strict_flag) {
    ORVIK_LINUX_ONLY(
        "Wine refuses them under MB_ERR_INVALID_CHARS though its table has them; the "
        "documentation is silent on these bytes");
    WCHAR wide[8] = {};
    // Five bytes give five units even under the flag that refuses malformed input, so the bytes
    // count as characters and not as stray lead bytes.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x80\xA0\xFD\xFE\xFF", 5, wide, 8), 5);
    EXPECT_EQ(std::basic_string<WCHAR>(wide, 5), units({0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3}));
    char bytes[8] = {};
    // Starts as TRUE, so the FALSE expected below has to come from the call.
    BOOL used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 5, bytes, 8, nullptr, &used), 5);
    EXPECT_EQ(std::string(bytes, 5), "\x80\xA0\xFD\xFE\xFF");
    EXPECT_FALSE(used);
}

}  // namespace
