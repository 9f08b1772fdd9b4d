// The line reader: line ends, block boundaries, byte-order marks and conversions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_dir.h"
#include "text_file.h"

namespace {

using line_list = std::vector<std::optional<std::string>>;

// Bytes of a literal, embedded zeros included.
template <size_t N>
std::string B(const char (&text)[N]) {
    // N counts the closing zero of the literal, so N - 1 drops just that one: B("a\0b") gives
    // three bytes, where the plain constructor would stop after "a".
    return std::string(text, N - 1);
}

std::string repeat(const std::string& piece, size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// Every result of read_line up to the second null in a row (which is left out),
// so a null that more data follows shows as one entry.
line_list read_all(qo_text_file& file) {
    line_list out;
    bool last_null = false;
    // The bound turns a reader that keeps producing entries into a test failure instead of an
    // endless loop.
    for (int i = 0; i < 1000000; ++i) {
        const char* line = file.read_line();
        if (line == nullptr) {
            // Two nulls in a row are taken as the end. For the bytes "\0b" the reader gives null,
            // "b", null, null, which is kept as {END, "b", END}.
            if (last_null) {
                return out;
            }
            out.push_back(std::nullopt);
            last_null = true;
        } else {
            // The text is copied at once because the reader uses its line buffer again for the
            // next line.
            out.push_back(std::string(line));
            last_null = false;
        }
    }
    ADD_FAILURE() << "read_line never settled on null";
    return out;
}

// Prints "[]" for an empty line and "(null)" for a null, so a failure message keeps the two apart.
std::string show(const line_list& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line ? "[" + *line + "]" : "(null)";
        out += " ";
    }
    return out;
}

// Gives each test a directory of its own and the short way from bytes to lines: make() writes the
// file, lines() opens and reads it. The default name is reused, so a test that needs two files at
// the same time must name them.
class TextFile : public ::testing::Test {
protected:
    std::string make(const std::string& bytes, const std::string& name = "t.txt") {
        std::string path = m_dir.file(name);
        write_file(path, bytes);
        return path;
    }
    // Reads a file of these bytes in the mode; an open that fails gives no entries.
    line_list lines(const std::string& bytes, int mode) {
        qo_text_file file;
        if (!file.open(make(bytes).c_str(), mode)) {
            ADD_FAILURE() << "open failed, mode " << std::hex << mode;
            return {};
        }
        return read_all(file);
    }

    temp_dir m_dir;
};

// One row of a table test. The bytes are a std::string so that they can hold zeros, and the
// expected list includes the null that closes the data.
struct line_case {
    const char* name;
    std::string bytes;
    line_list expected;
};

// Stands for a null from read_line. That is not always the end of the file: a zero byte at the
// start of a line gives one too, with more lines after it.
const std::optional<std::string> END = std::nullopt;

TEST_F(TextFile, RawLineEnds) {
    const line_case cases[] = {
        {"empty file", "", {END}},
        {"one line with LF", "a\n", {"a", END}},
        {"one line without end", "a", {"a", END}},
        {"empty line between", "a\n\nb", {"a", "", "b", END}},
        {"CR LF, lone CR, LF", "a\r\nb\rc\n", {"a", "b", "c", END}},
        {"CR CR LF", "a\r\r\n", {"a", "", END}},
        {"CR at the end", "a\r", {"a", END}},
        {"CR CR then text", "a\r\rb", {"a", "", "b", END}},
        {"only CR LF", "\r\n", {"", END}},
        {"LF then CR", "\n\r", {"", "", END}},
        {"LF CR as two ends", "a\n\rb", {"a", "", "b", END}},
        // A zero byte is passed over wherever it stands: never a line end, never the end of the data.
        {"zero inside a line", B("a\0b"), {"ab", END}},
        {"zero at the start of the data", B("\0b"), {"b", END}},
        {"zero at the start of a later line", B("a\n\0b\n"), {"a", "b", END}},
        {"zero after a lone CR", B("a\r\0b"), {"a", "b", END}},
        {"zero between CR and LF", B("a\r\0\nb"), {"a", "b", END}},
        {"two zeros", B("a\0\0b"), {"ab", END}},
        {"zeros alone", B("\0\0\0"), {END}},
        {"zeros padding the end", B("map,x\n\0\0\0\0"), {"map,x", END}},
        {"bytes above 0x7f pass unchanged", "\x82\xa0x\xff\n", {"\x82\xa0x\xff", END}},
        {"a lead byte does not hide LF", "\x82\nb", {"\x82", "b", END}},
        {"blanks and tabs kept", " \ta b\t \r\n", {" \ta b\t ", END}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        line_list got = lines(c.bytes, qo_text_file::RAW);
        EXPECT_EQ(got, c.expected) << show(got);
        // Bytes in memory read the same.
        qo_text_file memory;
        ASSERT_EQ(1, memory.open_memory(c.bytes.data(), c.bytes.size(), qo_text_file::RAW, "memory"));
        EXPECT_EQ(read_all(memory), c.expected);
    }
}

TEST_F(TextFile, LineReadAgainUnderAnotherMode) {
    std::string bytes = "\xef\xbb\xbf\xe3\x81\x82\n\xe3\x81\x84\n";
    qo_text_file file;
    ASSERT_EQ(1, file.open_memory(bytes.data(), bytes.size(), qo_text_file::RAW, "memory"));
    EXPECT_STREQ("\xef\xbb\xbf\xe3\x81\x82", file.read_line());
    // The same line as UTF-8, mark dropped, and the next one read so too.
    EXPECT_STREQ("\x82\xa0", file.reread_line(qo_text_file::UTF8));
    EXPECT_STREQ("\x82\xa2", file.read_line());
    EXPECT_EQ(nullptr, file.read_line());
    // A mode of another width cannot take bytes already read as the line.
    EXPECT_EQ(nullptr, file.reread_line(qo_text_file::UTF16_LE_BOM));
}

TEST_F(TextFile, MemoryWithAMarkToCheck) {
    std::string good = B("\xff\xfe\x61\x00\x0d\x00\x0a\x00");
    qo_text_file file;
    ASSERT_EQ(1, file.open_memory(good.data(), good.size(), qo_text_file::UTF16_LE_BOM, "memory"));
    EXPECT_EQ(read_all(file), (line_list{"a", END}));
    log_capture log;
    std::string bad = "\xfe\xff";
    EXPECT_EQ(0, file.open_memory(bad.data(), bad.size(), qo_text_file::UTF16_LE_BOM, "memory"));
    EXPECT_EQ(log.messages(), std::vector<std::string>{
                                  "*qo_text_file::open(memory,mode:251): Invalid BOM(fe,ff), expect FFFE"});
    EXPECT_EQ(nullptr, file.read_line());
}

TEST_F(TextFile, LineEndsAcrossTheBlockBoundary) {
    // The line end pieces are placed so that the 2048-byte block ends at, inside
    // or just after them.
    const std::vector<size_t> lengths = {2045, 2046, 2047, 2048, 2049, 4094, 4095, 4096};
    struct ending {
        const char* name;
        std::string bytes;
        line_list after;  // lines after the long one
    };
    const ending endings[] = {
        {"CR LF", "\r\nz", {"z", END}},           {"LF", "\nz", {"z", END}},
        {"lone CR", "\rz", {"z", END}},           {"CR CR LF", "\r\r\nz", {"", "z", END}},
        {"zero then LF", B("\0\nz"), {"z", END}}, {"LF then zero", B("\n\0z"), {"z", END}},
        {"CR then zero", B("\r\0z"), {"z", END}},
    };
    for (size_t length : lengths) {
        for (const ending& e : endings) {
            SCOPED_TRACE(std::string(e.name) + " after " + std::to_string(length) + " bytes");
            std::string text(length, 'x');
            line_list expected = {text};
            expected.insert(expected.end(), e.after.begin(), e.after.end());
            EXPECT_EQ(lines(text + e.bytes, qo_text_file::RAW), expected);
        }
    }
}

TEST_F(TextFile, LongLinesComeWhole) {
    std::string a(5000, 'a');
    std::string b = repeat("0123456789", 100000);
    // The lines are 5000, 1000000 and 5000 bytes long, and the last has no line end, so growth,
    // reuse of the grown buffer and the end of the file are met in one read.
    EXPECT_EQ(lines(a + "\r\n" + b + "\n" + a, qo_text_file::RAW), (line_list{a, b, a, END}));
}

TEST_F(TextFile, LineBufferDoublesInWholeSteps) {
    struct row {
        size_t length;
        int capacity;
    };
    // It grows before a character is stored once length + 2 reaches the capacity,
    // and doubles, so a line of n bytes costs about log2(n / 2048) copies.
    const row rows[] = {
        {1, 2048}, {2046, 2048}, {2047, 4096}, {5000, 8192}, {1u << 20, 2 << 20},
    };
    // A new reader for each row starts with a fresh buffer. At 2046 bytes the last character is
    // stored with 2045 held, and 2045 + 2 stays below 2048. One byte more meets 2046 + 2 = 2048
    // and doubles the buffer to 4096.
    for (const row& r : rows) {
        qo_text_file file;
        ASSERT_TRUE(file.open(make(std::string(r.length, 'a') + "\n").c_str(), qo_text_file::RAW));
        const char* line = file.read_line();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line).size(), r.length);
        EXPECT_EQ(file.line_capacity(), r.capacity) << r.length;
    }
}

TEST_F(TextFile, ShortLinesAfterALongOne) {
    // The line buffer is reused: a short line must not show the tail of a longer one.
    std::string a(3000, 'a');
    EXPECT_EQ(lines(a + "\nbc\n\nd", qo_text_file::RAW), (line_list{a, "bc", "", "d", END}));
}

// UTF-16 in both byte orders: the code units of a text, each as two bytes.
std::string utf16(const std::u16string& text, bool low_first) {
    std::string out;
    for (char16_t unit : text) {
        // U+3042 splits into 0x30 and 0x42, which go out as 42 30 with the low byte first and as
        // 30 42 otherwise. No mark is added; callers that want one put it in front.
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        out += low_first ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

TEST_F(TextFile, Utf16WithMark) {
    struct mode_case {
        const char* name;
        int mode;
        bool low_first;
        std::string mark;
    };
    const mode_case modes[] = {
        {"little-endian", qo_text_file::UTF16_LE_BOM, true, "\xff\xfe"},
        {"big-endian", qo_text_file::UTF16_BE_BOM, false, "\xfe\xff"},
    };
    struct text_case {
        const char* name;
        std::u16string text;
        line_list expected;
    };
    const text_case texts[] = {
        {"one ASCII line", u"a\r\n", {"a", END}},
        {"line ends", u"ab\ncd\ref\r\ngh", {"ab", "cd", "ef", "gh", END}},
        {"CR CR LF", u"a\r\r\n", {"a", "", END}},
        {"Japanese to CP932", u"\u3042\u8868x\n", {"\x82\xa0\x95\x5cx", END}},
        {"half-width katakana", u"\uff71\n", {"\xb1", END}},
        {"zero unit passed over", std::u16string(u"a\0b", 3), {"ab", END}},
        {"zero unit at the start", std::u16string(u"\0b", 2), {"b", END}},
        {"only the mark", u"", {END}},
    };
    for (const mode_case& m : modes) {
        for (const text_case& t : texts) {
            SCOPED_TRACE(std::string(m.name) + ": " + t.name);
            line_list got = lines(m.mark + utf16(t.text, m.low_first), m.mode);
            EXPECT_EQ(got, t.expected) << show(got);
        }
    }
}

TEST_F(TextFile, Utf16ExampleBytes) {
    // The bytes are spelled out by hand, so this case does not lean on the utf16 helper that the
    // other tests share.
    EXPECT_EQ(lines(B("\xff\xfe\x61\x00\x0d\x00\x0a\x00"), qo_text_file::UTF16_LE_BOM),
              (line_list{"a", END}));
}

TEST_F(TextFile, Utf16WithoutMarkCheck) {
    // WIDE_CHAR alone reads the high byte first; LOW_BYTE_FIRST swaps.
    EXPECT_EQ(lines(utf16(u"ab\r\nc", false), qo_text_file::WIDE_CHAR), (line_list{"ab", "c", END}));
    EXPECT_EQ(lines(utf16(u"ab\r\nc", true), qo_text_file::WIDE_CHAR | qo_text_file::LOW_BYTE_FIRST),
              (line_list{"ab", "c", END}));
}

TEST_F(TextFile, Utf16LinesAcrossTheBlockBoundary) {
    // With the mark read first, the blocks start at offset 2; without it at 0.
    for (size_t units : {1020, 1021, 1022, 1023, 1024, 1025, 2046, 2047, 2048}) {
        SCOPED_TRACE(std::to_string(units) + " units");
        // 1023 units fill 2046 bytes, so the first unit of the line end is the last one in a
        // 2048-byte block. For CR LF the LF then has to be recognised in the following block.
        std::u16string text(units, u'x');
        std::string expected(units, 'x');
        for (const char16_t* end : {u"\r\n", u"\r", u"\n", u"\r\r\n"}) {
            std::u16string all = text + end + u"z";
            line_list want = {expected};
            // Only this ending adds an empty line: the first CR closes the long text, and the
            // second CR with its LF closes a line with nothing in it.
            if (std::u16string(end) == u"\r\r\n") {
                want.push_back("");
            }
            want.push_back("z");
            want.push_back(END);
            EXPECT_EQ(lines("\xff\xfe" + utf16(all, true), qo_text_file::UTF16_LE_BOM), want);
            EXPECT_EQ(lines(utf16(all, false), qo_text_file::WIDE_CHAR), want);
        }
    }
}

// Hangul has no form in code page 932, not even a near one (as the system
// writes e for é).
TEST_F(TextFile, CharactersWithoutCp932FormAreReplaced) {
    EXPECT_EQ(lines("\xff\xfe" + utf16(u"a\uac00b", true), qo_text_file::UTF16_LE_BOM),
              (line_list{"a?b", END}));
    // Lone surrogates and a pair: whatever they become, it is replacement marks
    // between the neighbours, and the next line is untouched.
    for (const std::u16string& odd : {std::u16string(u"\xd800"), std::u16string(u"\xdc00"),
                                      std::u16string(u"\xd83d\xde00"), std::u16string(u"\xdbff\xd800")}) {
        line_list got = lines("\xff\xfe" + utf16(u"x" + odd + u"y\nnext", true), qo_text_file::UTF16_LE_BOM);
        ASSERT_EQ(got.size(), 3u) << show(got);
        ASSERT_TRUE(got[0].has_value());
        const std::string& line = *got[0];
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.front(), 'x');
        EXPECT_EQ(line.back(), 'y');
        EXPECT_EQ(line.find_first_not_of('?', 1), line.size() - 1) << line;
        EXPECT_EQ(got[1], std::optional<std::string>("next"));
    }
}

// The literal is cut after some escapes because a hex escape takes in as many hex digits as
// follow. Joined up, the "C" and the "f" that open the next pieces would be read as part of the
// escape before them.
const char odd_report[] =
    "*qo_text_file::UNICODE\x83t\x83@\x83"
    "C\x83\x8b\x82\xc8\x82\xcc\x82\xc9\x83"
    "f\x81[\x83^\x97\xca\x82\xaa\x8a\xef\x90\x94\x82\xc9\x82\xc8\x82\xc1\x82\xc4\x82\xa2\x82\xe9";

TEST_F(TextFile, OddReportIsCp932) {
    // The literal in the library is stored in the ANSI code page.
    log_capture log;
    lines(B("\xff\xfe\x61"), qo_text_file::UTF16_LE_BOM);
    EXPECT_EQ(log.messages(), std::vector<std::string>{odd_report});
}

TEST_F(TextFile, Utf16OfOddLength) {
    struct odd_case {
        const char* name;
        std::string bytes;
        int mode;
        line_list expected;
    };
    // 1024 units make exactly one block of 2048 bytes, so the extra "y" added below is the first
    // and only byte of the next block, whether or not a mark came first.
    const std::string block_fill = utf16(std::u16string(1024, u'x'), true);  // 2048 bytes
    const std::string xs(1024, 'x');
    // A lone last byte counts as a character of its own, so 61 00 62 reads as "ab". A lone zero
    // acts as a zero unit and ends the line, which leaves just "a". The big-endian rows follow the
    // same rule.
    const odd_case cases[] = {
        {"last character alone", B("\xff\xfe\x61\x00\x62"), qo_text_file::UTF16_LE_BOM, {"ab", END}},
        {"lone byte after a line end",
         B("\xff\xfe\x61\x00\x0a\x00\x62"),
         qo_text_file::UTF16_LE_BOM,
         {"a", "b", END}},
        {"lone byte only", B("\xff\xfe\x62"), qo_text_file::UTF16_LE_BOM, {"b", END}},
        {"lone zero byte", B("\xff\xfe\x61\x00\x00"), qo_text_file::UTF16_LE_BOM, {"a", END}},
        {"lone byte opens a block (mark read first)",
         "\xff\xfe" + block_fill + "y",
         qo_text_file::UTF16_LE_BOM,
         {xs + "y", END}},
        {"lone byte opens a block (no mark)",
         block_fill + "y",
         qo_text_file::WIDE_CHAR | qo_text_file::LOW_BYTE_FIRST,
         {xs + "y", END}},
        {"big-endian lone zero byte", B("\xfe\xff\x00\x61\x00"), qo_text_file::UTF16_BE_BOM, {"a", END}},
    };
    for (const odd_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is made anew for each row, so the check below demands exactly one report per
        // file, however many lines it has.
        log_capture log;
        line_list got = lines(c.bytes, c.mode);
        EXPECT_EQ(got, c.expected) << show(got);
        EXPECT_EQ(log.messages(), std::vector<std::string>{odd_report});
    }
}

TEST_F(TextFile, MarkChecks) {
    struct mark_case {
        const char* name;
        std::string bytes;
        int mode;
        const char* report;  // after the path, the mode and ")"
    };
    // The report shows the two bytes found in hex without padding, so a pair of zeros reads (0,0).
    // Fewer than two bytes cannot be compared at all and give the other message, whose two blanks
    // before "BOM" are part of the text to match.
    const mark_case cases[] = {
        {"little-endian mode, big-endian mark", "\xfe\xff\x00\x61", qo_text_file::UTF16_LE_BOM,
         "mode:251): Invalid BOM(fe,ff), expect FFFE"},
        {"big-endian mode, little-endian mark", "\xff\xfe\x61\x00", qo_text_file::UTF16_BE_BOM,
         "mode:261): Invalid BOM(ff,fe), expect FEFF"},
        {"no mark at all", "ab", qo_text_file::UTF16_LE_BOM, "mode:251): Invalid BOM(61,62), expect FFFE"},
        {"zero bytes", B("\0\0"), qo_text_file::UTF16_BE_BOM, "mode:261): Invalid BOM(0,0), expect FEFF"},
        {"one byte", "\xff", qo_text_file::UTF16_LE_BOM, "mode:251): Can't read  BOM."},
        {"one byte, big-endian", "\xfe", qo_text_file::UTF16_BE_BOM, "mode:261): Can't read  BOM."},
        {"empty file", "", qo_text_file::UTF16_BE_BOM, "mode:261): Can't read  BOM."},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = make(c.bytes);
        log_capture log;
        qo_text_file file;
        EXPECT_EQ(file.open(path.c_str(), c.mode), 0);
        EXPECT_EQ(log.messages(), std::vector<std::string>{"*qo_text_file::open(" + path + "," + c.report});
        // A reader whose open failed has nothing to read, and asking it for a line must give null.
        EXPECT_EQ(file.read_line(), nullptr);
    }
}

TEST_F(TextFile, OtherModesWithMarkCheckOnlyRewind) {
    log_capture log;
    // No bytes are skipped in this mode: the two mark bytes come back as the start of the line,
    // and the zero after 0x61 ends it.
    EXPECT_EQ(lines(B("\xff\xfe\x61\x00"), qo_text_file::RAW | qo_text_file::CHECK_BOM),
              (line_list{"\xff\xfe\x61", END}));
    // With WIDE_CHAR the mark is the first unit of the line; RAW hands out the
    // units as stored, in machine order, up to the first zero byte.
    const char16_t units[] = {0xFEFF, u'a', u'b', 0};
    // The size takes in the closing zero unit, so c_str() below is sure to find a zero to stop at.
    // On a little-endian machine it stops after three bytes, FF FE 61.
    std::string stored(reinterpret_cast<const char*>(units), sizeof units);
    EXPECT_EQ(lines("\xfe\xff" + utf16(u"ab", false),
                    qo_text_file::WIDE_CHAR | qo_text_file::CHECK_BOM | qo_text_file::RAW),
              (line_list{std::string(stored.c_str()), END}));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(TextFile, Utf8) {
    const line_case cases[] = {
        {"plain ASCII", "ab\r\ncd", {"ab", "cd", END}},
        {"Japanese to CP932", "\xe3\x81\x82\xe8\xa1\xa8\n", {"\x82\xa0\x95\x5c", END}},
        {"mark dropped from the first line",
         "\xef\xbb\xbf"
         "a\n",
         {"a", END}},
        {"mark dropped from every line",
         "\xef\xbb\xbf"
         "a\n\xef\xbb\xbf"
         "b\n",
         {"a", "b", END}},
        {"a line of the mark alone", "\xef\xbb\xbf\nb", {"", "b", END}},
        {"no CP932 form",
         "a\xea\xb0\x80"
         "b",
         {"a?b", END}},
        {"half-width katakana", "\xef\xbd\xb1", {"\xb1", END}},
        {"zero passed over", B("a\0b"), {"ab", END}},
    };
    for (int mode : {int(qo_text_file::UTF8), qo_text_file::UTF8 | qo_text_file::RAW}) {
        for (const line_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode & qo_text_file::RAW ? " (with RAW)" : ""));
            line_list got = lines(c.bytes, mode);
            EXPECT_EQ(got, c.expected) << show(got);
        }
    }
}

TEST_F(TextFile, Utf8InvalidBytesStayInsideTheLine) {
    // Among these are sequences that break off early, such as E3 81, where the "y" that follows
    // must not be swallowed as the missing byte. The last entry is a complete four-byte sequence
    // that has no form in code page 932.
    const std::string odd[] = {"\xff",
                               "\xc3",
                               "\xe3\x81",
                               "\xf0\x9f\x98",
                               "\x80\x80",
                               "\xed\xa0\x80",
                               "\xf4\x90\x80\x80",
                               "\xc0\xaf",
                               "\xf0\x9f\x98\x80"};
    for (const std::string& bytes : odd) {
        line_list got = lines("x" + bytes + "y\nnext", qo_text_file::UTF8);
        ASSERT_EQ(got.size(), 3u) << show(got);
        ASSERT_TRUE(got[0].has_value());
        const std::string& line = *got[0];
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.front(), 'x');
        EXPECT_EQ(line.back(), 'y');
        // Only question marks may stand between the neighbours: for "x?y" the search stops at
        // index 2, which is size - 1. How many marks a bad sequence gives is left open.
        EXPECT_EQ(line.find_first_not_of('?', 1), line.size() - 1) << line;
        EXPECT_EQ(got[1], std::optional<std::string>("next"));
    }
}

TEST_F(TextFile, LongConvertedLines) {
    // A megabyte of UTF-8 in one line.
    const size_t count = 400000;
    // 400000 characters are 1200000 bytes in UTF-8 and 800000 in code page 932. That stays below
    // the 0x100000 = 1048576 bytes at which the UTF-16 line below is cut, so here nothing is lost.
    EXPECT_EQ(lines(repeat("\xe3\x81\x82", count) + "\n", qo_text_file::UTF8),
              (line_list{repeat("\x82\xa0", count), END}));
    // UTF-16 text beyond the conversion buffer's maximum is cut at a whole character.
    line_list got = lines("\xff\xfe" + utf16(std::u16string(600000, u'\u3042') + u"\nz", true),
                          qo_text_file::UTF16_LE_BOM);
    // 600000 characters would need 1200000 bytes; 0x100000 / 2 = 524288 of them are kept. The rest
    // of that line is dropped and does not show up as a line of its own, so "z" comes next.
    EXPECT_EQ(got, (line_list{repeat("\x82\xa0", 0x100000 / 2), "z", END}));
}

TEST_F(TextFile, AsciiLinesComeAsTheConversionGivesThem) {
    // Every ASCII value (bar the line ends and zero), and the first above it.
    std::string ascii;
    std::u16string wide;
    for (int c = 1; c < 0x80; ++c) {
        if (c != '\r' && c != '\n') {
            ascii += (char)c;
            wide += (char16_t)c;
        }
    }
    EXPECT_EQ(lines(ascii + "\n" + ascii + "\xc2\x80\n", qo_text_file::UTF8),
              (line_list{ascii, ascii + "\x80", END}));
    EXPECT_EQ(lines("\xff\xfe" + utf16(wide + u"\n" + wide + u"\u0080\n", true), qo_text_file::UTF16_LE_BOM),
              (line_list{ascii, ascii + "\x80", END}));
    // Past the conversion buffer's maximum, an ASCII line is cut where the
    // same line is with a character to convert after the cut.
    const std::u16string a_lot(0x100000 + 1000, u'a');
    line_list got =
        lines("\xfe\xff" + utf16(a_lot + u"\n" + a_lot + u"\u3042\n", false), qo_text_file::UTF16_BE_BOM);
    ASSERT_EQ(got.size(), 3u);
    ASSERT_TRUE(got[0] && got[1]);
    EXPECT_LE(got[0]->size(), (size_t)0x100000);
    EXPECT_GE(got[0]->size(), (size_t)0x100000 - 2);
    EXPECT_EQ(*got[0], *got[1]);
}

// A line is told to be ASCII a word (or four 16-bit units) at a time: a
// character to convert at every place of the first words, or none.
TEST_F(TextFile, ConvertedCharacterAtEveryOffset) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t n = 0; n <= 17; ++n) {
        SCOPED_TRACE("after " + std::to_string(n) + " ASCII bytes");
        const std::string ascii = letters.substr(0, n);
        const std::u16string wide(ascii.begin(), ascii.end());
        const line_list expected{ascii + "\x82\xa0" + "z", ascii, "z" + ascii, END};
        EXPECT_EQ(lines(ascii + "\xe3\x81\x82" + "z\n" + ascii + "\nz" + ascii + "\n", qo_text_file::UTF8),
                  expected);
        // A unit below 0x100 is converted too: plus-minus is two bytes in CP932.
        EXPECT_EQ(lines(ascii + "\xc2\xb1\n", qo_text_file::UTF8), (line_list{ascii + "\x81\x7d", END}));
        for (bool low_first : {true, false}) {
            const std::string bytes = (low_first ? "\xff\xfe" : "\xfe\xff") +
                                      utf16(wide + u"\u3042z\n" + wide + u"\nz" + wide + u"\n", low_first);
            const int mode = low_first ? qo_text_file::UTF16_LE_BOM : qo_text_file::UTF16_BE_BOM;
            EXPECT_EQ(lines(bytes, mode), expected);
            const std::string plus_minus =
                (low_first ? "\xff\xfe" : "\xfe\xff") + utf16(wide + u"\u00b1\n", low_first);
            EXPECT_EQ(lines(plus_minus, mode), (line_list{ascii + "\x81\x7d", END}));
        }
    }
}

// The bytes are UTF-8 when each high byte makes a well-formed character with
// the ones after it, however much ASCII lies before and between them.
TEST(TextFileMode, Utf8IsToldAtEveryOffset) {
    struct mode_case {
        const char* name;
        std::string first;   // after the first ASCII
        std::string second;  // after the second
        int mode;
        int joined;  // the mode without ASCII between them
    };
    const mode_case cases[] = {
        {"ASCII alone", "", "", qo_text_file::RAW, qo_text_file::RAW},
        {"a character, then ASCII", "\xe3\x82\xa2", "", qo_text_file::UTF8, qo_text_file::UTF8},
        {"two characters apart", "\xe3\x82\xa2", "\xc3\xa9", qo_text_file::UTF8, qo_text_file::UTF8},
        {"a character cut by ASCII", "\xe3\x82", "", qo_text_file::RAW, qo_text_file::RAW},
        {"a character cut by ASCII before its last byte", "\xe3\x82", "\xa2", qo_text_file::RAW,
         qo_text_file::UTF8},
        {"a character cut at the end", "\xe3\x82\xa2", "\xe3\x82", qo_text_file::RAW, qo_text_file::RAW},
        {"Shift-JIS after a character", "\xe3\x82\xa2", "\x82\xa0", qo_text_file::RAW, qo_text_file::RAW},
        {"a continuation byte alone", "", "\x80", qo_text_file::RAW, qo_text_file::RAW},
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (const mode_case& c : cases) {
        for (size_t n = 0; n <= 17; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", ASCII runs of " + std::to_string(n));
            const std::string ascii = letters.substr(0, n);
            const std::string bytes = ascii + c.first + ascii + c.second + ascii;
            EXPECT_EQ(qo_text_file_mode_for(bytes.data(), bytes.size()), n == 0 ? c.joined : c.mode);
        }
    }
}

TEST_F(TextFile, OpenFailures) {
    {
        log_capture log;
        qo_text_file file;
        std::string path = m_dir.file("missing.txt");
        EXPECT_EQ(file.open(path.c_str(), qo_text_file::RAW), 0);
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"*qo_text_file::open(" + path + ",mode:100): Fail to open."});
        EXPECT_EQ(file.read_line(), nullptr);
    }
    {
        log_capture log;
        qo_text_file file;
        // The path is a directory. Systems differ on whether opening one fails or only reading
        // from it does, so the test counts the messages and leaves their text open.
        EXPECT_EQ(file.open(m_dir.path().c_str(), qo_text_file::UTF16_BE_BOM), 0);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(file.read_line(), nullptr);
    }
}

TEST_F(TextFile, NullOrEmptyPathKeepsTheOpenFile) {
    log_capture log;
    qo_text_file file;
    ASSERT_EQ(file.open(make("one\ntwo\nthree").c_str(), qo_text_file::RAW), 1);
    EXPECT_STREQ(file.read_line(), "one");
    // An empty path is turned down without a message, and the reader keeps its file and its place
    // in it: the next line is "two", not "one" again.
    EXPECT_EQ(file.open("", qo_text_file::RAW), 0);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_STREQ(file.read_line(), "two");
    EXPECT_EQ(file.open(nullptr, qo_text_file::RAW), 0);
    std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 tests for a prefix. The text after the bracket is left unchecked, so
    // the report may move to another line of text_file.cpp.
    EXPECT_EQ(messages[0].rfind("*assert(path != NULL)@text_file.cpp(", 0), 0u) << messages[0];
    EXPECT_STREQ(file.read_line(), "three");
    EXPECT_EQ(file.read_line(), nullptr);
}

TEST_F(TextFile, PathsAreInTheAnsiCodePage) {
    // The host names the file in its own form; the reader is given the CP932 one.
    write_host_file(m_dir.path(), u8"地図.txt", "a\n");
    // The same two characters as code page 932 writes them. Their second bytes, 6E and 7D, lie in
    // the ASCII range, so a conversion of the path has to go by whole characters.
    std::string ansi = m_dir.path() + "/\x92\x6e\x90\x7d.txt";
    qo_text_file file;
    ASSERT_EQ(file.open(ansi.c_str(), qo_text_file::RAW), 1);
    EXPECT_EQ(read_all(file), (line_list{"a", END}));
}

TEST_F(TextFile, OpenAgainStartsAfresh) {
    std::string first = make("a\rb\nrest of the first", "first.txt");
    std::string second = make("c\n", "second.txt");
    qo_text_file file;
    ASSERT_EQ(file.open(first.c_str(), qo_text_file::RAW), 1);
    EXPECT_STREQ(file.read_line(), "a");  // 'b' waits as the pushed-back character
    // Opening again must drop the character waiting from the first file; if it stayed, the first
    // line here would be "bc".
    ASSERT_EQ(file.open(second.c_str(), qo_text_file::RAW), 1);
    EXPECT_EQ(read_all(file), (line_list{"c", END}));
    // The same reader, now on the first file in another mode.
    ASSERT_EQ(file.open(first.c_str(), qo_text_file::UTF8), 1);
    EXPECT_EQ(read_all(file), (line_list{"a", "b", "rest of the first", END}));
    file.close();
    EXPECT_EQ(file.read_line(), nullptr);
}

TEST_F(TextFile, ReadsDoNotStopAtTheEndOnceOnly) {
    qo_text_file file;
    ASSERT_EQ(file.open(make("a").c_str(), qo_text_file::RAW), 1);
    EXPECT_STREQ(file.read_line(), "a");
    // Null at the end of the data is a lasting state: asking again gives null again, which callers
    // such as read_all rely on.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file.read_line(), nullptr);
    }
}

TEST_F(TextFile, UndefinedModesStayInsideTheirBuffers) {
    // Modes whose result is not fixed: only that they read every line and
    // nothing outside the buffers (the sanitizer build checks the latter).
    const int modes[] = {0,
                         qo_text_file::LOW_BYTE_FIRST,
                         qo_text_file::CHECK_BOM,
                         qo_text_file::WIDE_CHAR | qo_text_file::UTF8,
                         qo_text_file::WIDE_CHAR | qo_text_file::RAW,
                         qo_text_file::LOW_BYTE_FIRST | qo_text_file::RAW};
    // The data comes to 10 + 2048 + 4093 = 6151 bytes, an odd number, so the modes that read two
    // bytes at a time end on a lone byte. The long runs carry the lines across several 2048-byte
    // blocks.
    const std::string data = "abc\ndefg\r\n" + std::string(2047, 'h') + "\n" + std::string(4093, 'i');
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        qo_text_file file;
        ASSERT_EQ(file.open(make(data).c_str(), mode), 1);
        line_list got = read_all(file);
        ASSERT_FALSE(got.empty());
        // read_all returns normally only after a null, so this fails when the reader never settles
        // within its bound.
        EXPECT_EQ(got.back(), END);
    }
}

TEST(TextConversions, VariantToAnsi) {
    struct variant_case {
        const char* name;
        // The element type is WCHAR because that is what OLESTR literals are made of; its width
        // depends on the platform.
        std::basic_string<WCHAR> text;
        std::string expected;
    };
    const variant_case cases[] = {
        {"ASCII", OLESTR("abc"), "abc"},
        {"Japanese", OLESTR("\u3042\u8868"), "\x82\xa0\x95\x5c"},
        {"no CP932 form", OLESTR("a\uac00"), "a?"},
        {"empty", OLESTR(""), ""},
    };
    for (const variant_case& c : cases) {
        SCOPED_TRACE(c.name);
        qo_variant variant(c.text.c_str());
        // The result is copied into a std::string within the same statement, as the pointer is
        // good only until to_ansi is called again.
        EXPECT_EQ(std::string(variant.to_ansi()), c.expected);
        // A second call gives the same text again (and frees the first).
        EXPECT_EQ(std::string(variant.to_ansi()), c.expected);
    }
}

TEST(TextConversions, Utf8StringToAnsi) {
    // A default object, a null text and an empty text must each convert to an empty string whose
    // c_str() can be read, never to null.
    EXPECT_STREQ(qo_utf8_string().to_ansi().c_str(), "");
    EXPECT_STREQ(qo_utf8_string(static_cast<const char*>(nullptr)).to_ansi().c_str(), "");
    EXPECT_STREQ(qo_utf8_string("").to_ansi().c_str(), "");
    EXPECT_STREQ(qo_utf8_string("x\xe3\x81\x82").to_ansi().c_str(), "x\x82\xa0");
    // Copies share the text; each conversion is a handle of its own.
    qo_utf8_string text("\xe8\xa1\xa8");
    qo_utf8_string copy(text);
    qo_string first = text.to_ansi();
    qo_string second = copy.to_ansi();
    EXPECT_STREQ(first.c_str(), "\x95\x5c");
    EXPECT_STREQ(second.c_str(), "\x95\x5c");
    // Equal text at different addresses shows that a conversion builds a new string each time,
    // even when the sources share one text.
    EXPECT_NE(first.c_str(), second.c_str());
}

}  // namespace
