// Shift-JIS characters and the C-string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "daver32.h"

namespace {

// 表 in Shift-JIS: its second byte is a backslash value.
const char kHyou[] = "\x95\x5C";

// The rows sit on both sides of each edge (0x80/0x81, 0x9F/0xA0, 0xDF/0xE0, 0xFC/0xFD), so a range
// that is off by one at either end fails a row.
TEST(LeadByte, Ranges) {
    struct row {
        int byte;
        int lead;
    };
    const row rows[] = {{0x00, 0}, {0x40, 0}, {0x5C, 0}, {0x7F, 0}, {0x80, 0}, {0x81, 1}, {0x9F, 1},
                        {0xA0, 0}, {0xA1, 0}, {0xDF, 0}, {0xE0, 1}, {0xFC, 1}, {0xFD, 0}, {0xFF, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(qo_is_lead_byte(r.byte), r.lead) << std::hex << r.byte;
    }
}

TEST(LeadByte, CountsOnlyTheLowEightBits) {
    // 0x181 keeps 0x81 in its low eight bits and counts as a lead byte; 0x141 keeps 0x41 and does
    // not.
    EXPECT_EQ(qo_is_lead_byte(0x181), 1);
    EXPECT_EQ(qo_is_lead_byte(0x141), 0);
    // Where char is signed this argument arrives as -126, whose low eight bits are still 0x82, so
    // callers can pass a plain char without a cast to unsigned.
    EXPECT_EQ(qo_is_lead_byte(static_cast<char>(0x82)), 1);
}

TEST(LeadByte, SixtyValuesInAll) {
    int n = 0;
    for (int b = 0; b < 256; ++b) {
        n += qo_is_lead_byte(b);
    }
    // 0x81 to 0x9F gives 31 values and 0xE0 to 0xFC gives 29. Together with the edges checked
    // above, the sum rules out a gap inside either range.
    EXPECT_EQ(n, 60);
}

TEST(MbChar, ReadsOneAndTwoByteCharacters) {
    const char text[] = "a\x82\xA0\xB1";
    const char* cursor = text;
    qo_mbchar ch(&cursor);
    EXPECT_EQ(ch.code(), 'a');
    EXPECT_EQ(ch.size(), 1);
    EXPECT_EQ(cursor, text + 1);
    ch.read(&cursor);
    EXPECT_EQ(ch.code(), 0x82A0);
    EXPECT_EQ(ch.size(), 2);
    EXPECT_EQ(cursor, text + 3);
    ch.read(&cursor);  // half-width katakana: one byte
    EXPECT_EQ(ch.code(), 0xB1);
    EXPECT_EQ(ch.size(), 1);
    // At the terminator a read gives size 0 and leaves the cursor on it, so a loop that reads once
    // too often does not run past the text.
    ch.read(&cursor);
    EXPECT_EQ(ch.code(), 0);
    EXPECT_EQ(ch.size(), 0);
    EXPECT_EQ(cursor, text + 4);
    ch.read(&cursor);  // stays at the end
    EXPECT_EQ(ch.size(), 0);
    EXPECT_EQ(cursor, text + 4);
}

// Pairing the lead byte with the terminator would carry the cursor beyond the end of the string.
// It is taken as a one-byte character instead, and the next read still finds the terminator at
// text + 1.
TEST(MbChar, LoneLeadByteBeforeTheEndIsOneByte) {
    const char text[] = "\x82";
    const char* cursor = text;
    qo_mbchar ch(&cursor);
    EXPECT_EQ(ch.code(), 0x82);
    EXPECT_EQ(ch.size(), 1);
    EXPECT_EQ(cursor, text + 1);
    ch.read(&cursor);
    EXPECT_EQ(ch.size(), 0);
    EXPECT_EQ(cursor, text + 1);
}

TEST(MbChar, NullTextGivesNothingAndKeepsTheCursor) {
    const char* cursor = nullptr;
    qo_mbchar ch(&cursor);
    EXPECT_EQ(ch.size(), 0);
    EXPECT_EQ(cursor, nullptr);
}

TEST(MbChar, SecondByteBackslashIsPartOfTheCharacter) {
    // The bytes are 95 5C 5C 78: three characters, of which only the middle one is a real
    // backslash. A reader going byte by byte would see two.
    std::string text = std::string(kHyou) + "\\x";
    const char* cursor = text.c_str();
    qo_mbchar ch(&cursor);
    EXPECT_EQ(ch.code(), 0x955C);
    ch.read(&cursor);
    EXPECT_EQ(ch.code(), '\\');
    ch.read(&cursor);
    EXPECT_EQ(ch.code(), 'x');
}

TEST(MbChar, WritePutsTheLeadByteFirst) {
    const char text[] = "\x88\x9F";
    const char* cursor = text;
    qo_mbchar ch(&cursor);
    // The filler shows which bytes a write has touched.
    char out[4] = {'?', '?', '?', '?'};
    char* p = out;
    ch.write(&p);
    EXPECT_EQ(p, out + 2);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x88);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x9F);
    EXPECT_EQ(out[2], '?');  // no terminator of its own

    // A character that was never read has size 0, yet writing it stores one zero byte and moves
    // the pointer on by one. Writing the end character therefore terminates the output, and the
    // destination needs room for it.
    qo_mbchar none;
    p = out;
    none.write(&p);
    EXPECT_EQ(p, out + 1);
    EXPECT_EQ(out[0], '\0');
}

TEST(MbChar, ComparesCodesAndClears) {
    const char a[] = "\x82\xA0";
    const char b[] = "\x82\xA1";
    const char* ca = a;
    const char* cb = b;
    qo_mbchar x(&ca), y(&cb), end;
    // The codes 0x82A0 and 0x82A1 share their lead byte, so the comparison has to cover both
    // bytes.
    EXPECT_TRUE(x != y);
    EXPECT_FALSE(x == y);
    x.clear();
    EXPECT_TRUE(x == end);
}

// The maximum counts bytes without the terminator, so the destination needs maximum + 1. With a
// maximum of 2, 'a' takes one byte, the next character needs two and only one is left, so the copy
// stops at "a". A negative maximum acts like 0 and still yields an empty, terminated string.
TEST(MbsCopy, CutsOnlyBetweenCharacters) {
    struct row {
        const char* name;
        const char* source;
        int maximum;
        const char* expected;
    };
    const row rows[] = {
        {"one and two double, max 3", "a\x82\xA0\x82\xA2", 3, "a\x82\xA0"},
        {"one and two double, max 2", "a\x82\xA0\x82\xA2", 2, "a"},
        {"one and two double, max 5", "a\x82\xA0\x82\xA2", 5, "a\x82\xA0\x82\xA2"},
        {"room to spare", "abc", 10, "abc"},
        {"exact", "abc", 3, "abc"},
        {"max 0", "abc", 0, ""},
        {"negative max", "abc", -4, ""},
        {"lone lead byte at the end", "ab\x82", 10, "ab\x82"},
        {"backslash second byte", "\x95\x5C\\", 2, "\x95\x5C"},
        {"double byte needs two", "\x95\x5C", 1, ""},
        {"empty", "", 5, ""},
    };
    for (const row& r : rows) {
        char out[16];
        // Filling the buffer keeps a chance zero on the stack from standing in for the terminator
        // that the copy must write.
        std::memset(out, 'Z', sizeof out);
        int n = qo_mbs_copy(out, r.source, r.maximum);
        EXPECT_STREQ(out, r.expected) << r.name;
        EXPECT_EQ(n, static_cast<int>(std::strlen(r.expected))) << r.name;
    }
}

// CR and LF are stripped in any mixture, going back from the end until another byte is met:
// "abc\n\r\n\r" loses four bytes, while "a\rb\n" loses only the last. A blank before the line end
// stays.
TEST(Chomp, RemovesEveryLineEndAtTheEnd) {
    struct row {
        const char* text;
        const char* expected;
    };
    const row rows[] = {{"\r\n\r\n", ""},   {"abc\n", "abc"}, {"abc\n\r\n\r", "abc"},
                        {"a\rb\n", "a\rb"}, {"abc", "abc"},   {"", ""},
                        {"\rx", "\rx"},     {"x \n", "x "},   {"\n\nx\n", "\n\nx"}};
    for (const row& r : rows) {
        char buffer[16];
        // The text is cut in place and the same pointer returned, so each literal is first copied
        // into a writable buffer.
        std::strcpy(buffer, r.text);
        EXPECT_EQ(qo_chomp(buffer), buffer);
        EXPECT_STREQ(buffer, r.expected);
    }
    EXPECT_EQ(qo_chomp(nullptr), nullptr);
}

TEST(SkipBlanks, StopsAtTheFirstOtherByte) {
    char text[] = " \t \tkey ";
    EXPECT_EQ(qo_skip_blanks(text), text + 4);
    char blanks[] = " \t\t ";
    char* end = qo_skip_blanks(blanks);
    EXPECT_EQ(end, blanks + 4);
    EXPECT_EQ(*end, '\0');
    char none[] = "x";
    EXPECT_EQ(qo_skip_blanks(none), none);
    // A line end is not a blank here, so skipping never crosses into the next line.
    char newline[] = "\nx";
    EXPECT_EQ(qo_skip_blanks(newline), newline);
    EXPECT_EQ(qo_skip_blanks(nullptr), nullptr);
}

TEST(Strdup, CopiesAndFrees) {
    const char source[] = "map,\x95\x5C.bmp";
    char* copy = qo_strdup(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_STREQ(copy, source);
    // The pointer is passed by address so that the caller's own copy becomes null; a repeated call
    // then sees null, not freed memory.
    qo_free_and_null(&copy);
    EXPECT_EQ(copy, nullptr);
    qo_free_and_null(&copy);  // a null text is allowed
    EXPECT_EQ(copy, nullptr);
    // Null gives null, but an empty text gives an allocation of its own, which has to be freed
    // like the others.
    EXPECT_EQ(qo_strdup(nullptr), nullptr);
    char* empty = qo_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    qo_free_and_null(&empty);
}

TEST(Strcpy, ReturnsThePositionOfTheTerminator) {
    char buffer[16];
    char* end = qo_strcpy(buffer, "abc");
    EXPECT_EQ(end, buffer + 3);
    EXPECT_STREQ(buffer, "abc");
    // Starting at the returned position overwrites the old terminator, so pieces are appended
    // without searching for the end again.
    end = qo_strcpy(end, "de");  // chains
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(qo_strcpy(buffer, ""), buffer);
}

TEST(Atoi, NullIsZeroOtherwiseTheRuntimes) {
    EXPECT_EQ(qo_atoi(nullptr), 0);
    EXPECT_EQ(qo_atoi("12"), 12);
    EXPECT_EQ(qo_atoi("  -7x"), -7);
    EXPECT_EQ(qo_atoi("x"), 0);
}

// Past the ends of int the runtime's atoi is undefined: the number is held there.
TEST(Atoi, NumbersOfAnyLengthStopAtTheEndsOfInt) {
    // 4294967298 is 2^32 + 2, which would come out as 2 if it wrapped at 32 bits. The lower end is
    // written as -2147483647 - 1 because 2147483648 does not fit in a 32-bit int before the minus
    // is applied.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"4294967298", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"\t\n +42", 42},
        {"- 4", 0},
        {"+", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qo_atoi(c.text), c.value) << c.text;
    }
}

TEST(EqualNocase, AsciiLettersOnly) {
    EXPECT_EQ(qo_equal_nocase("Map", "mAP"), 1);
    EXPECT_EQ(qo_equal_nocase("inside_size", "INSIDE_SIZE"), 1);
    EXPECT_EQ(qo_equal_nocase("map", "maps"), 0);
    EXPECT_EQ(qo_equal_nocase("", ""), 1);
    // Bytes above 0x7F are compared as they are.
    EXPECT_EQ(qo_equal_nocase("\x82\xA0", "\x82\xA0"), 1);
    // The second bytes 0x60 and 0x80 differ by 0x20, the distance between ASCII cases, but neither
    // is a letter.
    EXPECT_EQ(qo_equal_nocase("\x82\x60", "\x82\x80"), 0);
}

// The comparison has to step by whole characters: taken alone, 0x41 and 0x61 would fold together
// and make two different characters equal. The rows written as escapes fix the bytes regardless of
// the character set the compiler uses for literals.
TEST(EqualNocase, SecondBytesAreNeverFolded) {
    struct row {
        const char* a;
        const char* b;
        int equal;
    };
    const row rows[] = {
        {"ア", "ヂ", 0},  // 83 41 and 83 61: second bytes 'A' and 'a'
        {"\x83\x41", "\x83\x61", 0},
        {"\x81\x5A", "\x81\x7A", 0},  // second bytes 'Z' and 'z'
        {"MAPア", "mapア", 1},        // letters around them still fold
        {"Aア", "aヂ", 0},
        {"ア", "A", 0},       // a double-byte character is not its lead byte
        {"\x83", "\x83", 1},  // a lone lead byte at the end is one character
        {"X\x83", "x\x83", 1},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qo_equal_nocase(r.a, r.b), r.equal) << r.a << " / " << r.b;
        // The swapped order puts the double-byte character on the other side, so the result cannot
        // depend on which argument steers the walk.
        EXPECT_EQ(qo_equal_nocase(r.b, r.a), r.equal) << r.b << " / " << r.a;
    }
}

}  // namespace
