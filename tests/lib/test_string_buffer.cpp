// The string buffer: growth policy, limits, whole characters and formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "string_buffer.h"

namespace {

// Adds 2 to length(), yet is stored or refused as one unit.
const char kA0[] = "\x82\xA0";  // a double-byte character

TEST(StringBuffer, FirstBlockAtOnce) {
    qo_string_buffer b(256, 1048576);
    EXPECT_EQ(b.capacity(), 256);
    EXPECT_EQ(b.length(), 0);
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_EQ(b.is_success(), 1);
    qo_string_buffer small(300, 100);
    EXPECT_EQ(small.capacity(), 100);  // min(initial, maximum)
}

TEST(StringBuffer, GrowsTo512For300Bytes) {
    qo_string_buffer b(256, 1048576);
    // 300 bytes do not fit in 256, and one doubling to 512 is enough.
    std::string text(300, 'x');
    EXPECT_EQ(b.append(text.c_str()), 1);
    EXPECT_EQ(b.capacity(), 512);
    EXPECT_EQ(b.length(), 300);
    EXPECT_EQ(b.c_str(), text);
}

// Capacities double up to 131072, then rise by 100000 a step, and the last step is cut to the
// maximum.
TEST(StringBuffer, GrowthSequence) {
    std::vector<int> expected;
    for (int c = 512; c <= 131072; c *= 2) {
        expected.push_back(c);
    }
    for (int c = 231072; c <= 1031072; c += 100000) {
        expected.push_back(c);
    }
    // One more full step from 1031072 would give 1131072, past the maximum of 1048576.
    expected.push_back(1048576);

    qo_string_buffer b(256, 1048576);
    std::vector<int> seen;
    int last = b.capacity();
    // One byte at a time: every growth step shows as a new capacity.
    for (int i = 0; i < 1048576; ++i) {
        // ASSERT ends the test at the first refusal instead of reporting it for each remaining
        // byte of the million.
        ASSERT_EQ(b.append("y"), 1) << i;
        if (b.capacity() != last) {
            last = b.capacity();
            seen.push_back(last);
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(b.length(), 1048576);
    EXPECT_EQ(b.append("z"), 0);  // a further step fails
    EXPECT_EQ(b.capacity(), 1048576);
    EXPECT_EQ(b.length(), 1048576);
}

TEST(StringBuffer, HalfStepsAboveAMillion) {
    // Beyond a million a step adds half the capacity, rounded down: 1000001 / 2 = 500000, giving
    // 1500001, still under the maximum.
    qo_string_buffer b(1000001, 4000000);
    std::string text(1000002, 'h');
    EXPECT_EQ(b.append(text.c_str()), 1);
    EXPECT_EQ(b.capacity(), 1000001 + 500000);
}

TEST(StringBuffer, FixedSizeNeverGrows) {
    // A maximum of 0 does not shrink the first block to nothing as min(initial, maximum) would; it
    // means that the block stays at its initial size.
    qo_string_buffer b(260, 0);
    EXPECT_EQ(b.capacity(), 260);
    // One byte too many: the first 260 are kept, the last is refused and the failure flag is set.
    std::string text(261, 'p');
    EXPECT_EQ(b.append(text.c_str()), 0);
    EXPECT_EQ(b.length(), 260);
    EXPECT_EQ(b.capacity(), 260);
    EXPECT_EQ(b.c_str(), text.substr(0, 260));
    EXPECT_EQ(b.is_success(), 0);
}

TEST(StringBuffer, DoubleByteCharacterRightAfterTheMaximum) {
    // The first 256 bytes fill the block. The double-byte character makes it grow to 257 and is
    // then stored whole, so length() ends at 258, one more than capacity(). Code that works with
    // both must not assume that length() stays within capacity().
    qo_string_buffer b(256, 257);
    ASSERT_EQ(b.append(std::string(256, 'a').c_str()), 1);
    EXPECT_EQ(b.append(kA0), 1);
    EXPECT_EQ(b.capacity(), 257);
    EXPECT_EQ(b.length(), 258);
    EXPECT_EQ(b.c_str(), std::string(256, 'a') + kA0);
    EXPECT_EQ(b.append("x"), 0);
    EXPECT_EQ(b.length(), 258);
    // The overload for single characters has to refuse as the one for texts does.
    const char* cursor = kA0;
    EXPECT_EQ(b.append(qo_mbchar(&cursor)), 0);
}

TEST(StringBuffer, NoSplitCharacterAtTheLimit) {
    qo_string_buffer b(4, 0);
    ASSERT_EQ(b.append("abc"), 1);
    EXPECT_EQ(b.append(kA0), 0);  // one byte of room left: the character is not cut
    EXPECT_EQ(b.c_str(), std::string("abc"));
    EXPECT_EQ(b.length(), 3);
}

TEST(StringBuffer, CountedAppendTakesWholeCharacters) {
    std::string text = std::string("a") + kA0 + "b";
    struct row {
        int n;
        std::string expected;
    };
    // A count of 2 ends between the two bytes of the character, so only "a" is taken, and that is
    // still a success. A count of 100 stops at the terminating zero, and a negative one takes
    // nothing.
    const row rows[] = {{0, ""},   {1, "a"},    {2, "a"}, {3, "a" + std::string(kA0)},
                        {4, text}, {100, text}, {-1, ""}};
    for (const row& r : rows) {
        qo_string_buffer b(256, 1048576);
        EXPECT_EQ(b.append(text.c_str(), r.n), 1) << r.n;
        EXPECT_EQ(b.c_str(), r.expected) << r.n;
        EXPECT_EQ(b.length(), static_cast<int>(r.expected.size())) << r.n;
    }
}

// A counted append where the buffer runs out: what fits is kept, and the
// character after the count still asks for room as every one before it.
TEST(StringBuffer, CountedAppendAtTheLimit) {
    struct row {
        int initial;
        int maximum;
        std::string before;  // appended first
        std::string text;
        int n;
        int result;
        std::string expected;
    };
    // With four bytes of room, "abcd" counted 4 succeeds because the text ends there, while
    // "abcdef" counted 4 stores the same bytes but returns 0: the "e" after the count finds no
    // room.
    const row rows[] = {
        {4, 0, "", "abcdefgh", 8, 0, "abcd"},
        {4, 0, "", "abcd", 4, 1, "abcd"},
        {4, 0, "", "abcdef", 4, 0, "abcd"},
        {4, 0, "", "abc", 4, 1, "abc"},
        {4, 0, "", "ab" + std::string(kA0), 4, 1, "ab" + std::string(kA0)},
        {4, 0, "", "abc" + std::string(kA0), 5, 0, "abc"},
        {2, 16, "", "abcdefghijklmnop", 16, 1, "abcdefghijklmnop"},
        {2, 16, "", "abcdefghijklmnopq", 17, 0, "abcdefghijklmnop"},
        {2, 0, "", "abcdefghij", 10, 0, "ab"},
        // The character before took the byte past the maximum.
        {2, 3, "a" + std::string(kA0), "bc", 2, 0, "a" + std::string(kA0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.before + r.text + " counted " + std::to_string(r.n) + " into " +
                     std::to_string(r.initial) + " to " + std::to_string(r.maximum));
        qo_string_buffer b(r.initial, r.maximum);
        // The result is not checked, since each of these texts is empty or fits; only the counted
        // call is under test.
        b.append(r.before.c_str());
        EXPECT_EQ(b.append(r.text.c_str(), r.n), r.result);
        EXPECT_EQ(b.c_str(), r.expected);
        EXPECT_EQ(b.length(), static_cast<int>(r.expected.size()));
    }
}

TEST(StringBuffer, LoneLeadByteAtTheEndIsOneByte) {
    qo_string_buffer b(256, 1048576);
    // The lead byte must not pair with the terminating zero behind it, which would make the length
    // 4 and carry the reading past the end of the text.
    EXPECT_EQ(b.append("ab\x82"), 1);
    EXPECT_EQ(b.length(), 3);
    EXPECT_EQ(b.c_str(), std::string("ab\x82"));
}

TEST(StringBuffer, BackslashSecondByteStaysWithItsLead) {
    // Three bytes hold "a" and the double-byte character, whose second byte has the value of a
    // backslash. The real backslash comes fourth and is refused.
    qo_string_buffer b(3, 0);
    EXPECT_EQ(b.append("a\x95\x5C\\"), 0);
    EXPECT_EQ(b.c_str(), std::string("a\x95\x5C"));
}

TEST(StringBuffer, NullTextAppendsNothing) {
    qo_string_buffer b(8, 0);
    EXPECT_EQ(b.append(static_cast<const char*>(nullptr)), 1);
    // Null counts as an empty text, not as a failure, and the count of 5 is not followed into it.
    EXPECT_EQ(b.append(nullptr, 5), 1);
    EXPECT_EQ(b.length(), 0);
}

TEST(StringBuffer, FailureStaysUntilClear) {
    qo_string_buffer b(4, 0);
    ASSERT_EQ(b.append("abc"), 1);
    EXPECT_EQ(b.append(kA0), 0);
    EXPECT_EQ(b.append("d"), 0);  // fits and is written, but the flag stays
    EXPECT_EQ(b.c_str(), std::string("abcd"));
    EXPECT_EQ(b.is_success(), 0);
    // Clearing drops the text and the failure flag but keeps the block, so all four bytes can be
    // filled again.
    b.clear();
    EXPECT_EQ(b.is_success(), 1);
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 4);
    EXPECT_EQ(b.append("wxyz"), 1);
    EXPECT_EQ(b.append("!"), 0);
    EXPECT_EQ(b.c_str(), std::string("wxyz"));
}

TEST(StringBuffer, SingleCharacters) {
    qo_string_buffer b(2, 0);
    const char text[] = "\x82\xA0z";
    const char* cursor = text;
    // The constructor reads the first character and moves the cursor past both its bytes, so the
    // later read() gets "z".
    qo_mbchar ch(&cursor);
    EXPECT_EQ(b.append(ch), 1);
    EXPECT_EQ(b.length(), 2);
    ch.read(&cursor);
    EXPECT_EQ(b.append(ch), 0);  // no room
    EXPECT_EQ(b.c_str(), std::string(kA0));
    EXPECT_EQ(b.is_success(), 0);
}

TEST(StringBuffer, WithoutABlockEverythingFails) {
    qo_string_buffer b(0, 0);
    EXPECT_EQ(b.capacity(), 0);
    // Even with no block c_str() gives an empty text, never null, so callers can print it
    // unchecked.
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_EQ(b.append("a"), 0);
    const char* cursor = "b";
    EXPECT_EQ(b.append(qo_mbchar(&cursor)), 0);
    EXPECT_EQ(b.format("%d", 1), 0);
    b.clear();
    EXPECT_STREQ(b.c_str(), "");
}

TEST(StringBuffer, FormatAppends) {
    qo_string_buffer b(256, 1048576);
    b.append("ab");
    EXPECT_EQ(b.format("%d", 5), 1);
    EXPECT_STREQ(b.c_str(), "ab5");
    EXPECT_EQ(b.format(" %s(%d)", "x", -2), 1);
    EXPECT_STREQ(b.c_str(), "ab5 x(-2)");
}

TEST(StringBuffer, FormatAroundTheFirstArea) {
    // Formatting needs one byte more than the text for the terminating zero: 2047 characters fill
    // 2048 bytes, and 2048 no longer fit. The lengths lie on both sides of that step and of the
    // one at 4096.
    for (int n : {2046, 2047, 2048, 2049, 4095, 4096, 10000}) {
        qo_string_buffer b(256, 1048576);
        std::string text(static_cast<size_t>(n), 'f');
        EXPECT_EQ(b.format("%s", text.c_str()), 1) << n;
        EXPECT_EQ(b.c_str(), text) << n;
    }
}

TEST(StringBuffer, FormatUsesItsArgumentsForEachAttempt) {
    qo_string_buffer b(256, 1048576);
    std::string big(3000, 'g');
    // An argument list that one attempt has read cannot simply be read again by the next. The
    // number and the last text follow the long one, so a list in the wrong position would show in
    // them.
    EXPECT_EQ(b.format("[%s|%d|%s]", big.c_str(), 42, "tail"), 1);
    EXPECT_EQ(b.c_str(), "[" + big + "|42|tail]");
}

TEST(StringBuffer, FormatRespectsTheMaximum) {
    qo_string_buffer b(256, 0);
    EXPECT_EQ(b.format("%s", std::string(300, 'm').c_str()), 0);
    EXPECT_EQ(b.length(), 256);
}

TEST(StringBuffer, FormatErrorStopsAtOnce) {
    // No locale writes a lone surrogate: the formatting fails, which is no shortage of room.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    qo_string_buffer b(256, 1048576);
    b.append("kept");
    EXPECT_EQ(b.format("%ls", bad), 0);
    EXPECT_EQ(b.is_success(), 0);
    EXPECT_STREQ(b.c_str(), "kept");
    EXPECT_EQ(b.format_area(), 0);  // no larger area was tried
}

TEST(StringBuffer, FormatGrowsNoFurtherThanTheMaximumNeeds) {
    struct row {
        int maximum;
        int held;
        size_t text;
    };
    // Each text is longer than the room left, so every row must fail with the buffer full. In the
    // last row no room is left at all.
    const row rows[] = {{4096, 0, 100000}, {4096, 3000, 5000}, {10000, 0, 1 << 20}, {2048, 2048, 3000}};
    for (const row& r : rows) {
        qo_string_buffer b(256, r.maximum);
        b.append(std::string(static_cast<size_t>(r.held), 'h').c_str());
        std::string text(r.text, 't');
        EXPECT_EQ(b.format("%s", text.c_str()), 0) << r.maximum << " " << r.text;
        // What did fit is there, as a whole append would have left it.
        EXPECT_EQ(b.length(), r.maximum) << r.maximum << " " << r.text;
        // Different letters show where the held text ends and the formatted one begins.
        EXPECT_EQ(std::string(b.c_str()), std::string(static_cast<size_t>(r.held), 'h') +
                                              std::string(static_cast<size_t>(r.maximum - r.held), 't'));
        // The bound follows the room left plus a terminating zero, not the length of the text:
        // with 3000 of 4096 bytes held it is 2 * 1097 = 2194, and for the text of 1 << 20 bytes it
        // is 20002.
        EXPECT_LE(b.format_area(), 2 * (r.maximum - r.held + 1)) << r.maximum << " " << r.text;
    }
}

}  // namespace
