// The key syntax of --keys, --keys-file and saved drives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.h"

using orvik_run::key_run;
using orvik_run::parse_keys;

namespace {

// Writes runs as the tables below spell them: the letter and its count, with a star between them
// for a run that lasts until the robot stops. A pressed run of 40 reads R40, a starred one with
// limit 77 reads R*77.
std::string runs_text(const std::vector<key_run>& runs) {
    std::string out;
    for (const key_run& r : runs) {
        out += (out.empty() ? "" : " ") + std::string(1, r.letter) +
               (r.until_stop ? "*" + std::to_string(r.count) : std::to_string(r.count));
    }
    return out;
}

struct good_keys {
    const char* text;
    const char* runs;
};

TEST(Keys, AcceptALetterPerArrowWithAnOptionalCountOrAStar) {
    // The 77 given to parse_keys is the count a starred run carries. Small letters come out as
    // capitals, a missing count is 1, leading zeros do not make a number octal, and empty text
    // succeeds with no runs.
    const good_keys cases[] = {
        {"R40 U12 L D3", "R40 U12 L1 D3"}, {"rudl", "R1 U1 D1 L1"}, {"R2U3", "R2 U3"},
        {"  R\tD\r\nL  ", "R1 D1 L1"},     {"R* d*", "R*77 D*77"},  {"# a comment\nR5 # another\nU", "R5 U1"},
        {"R1000000000", "R1000000000"},    {"R007", "R7"},          {"", ""},
    };
    for (const good_keys& c : cases) {
        std::vector<key_run> runs;
        std::string error;
        ASSERT_EQ(1, parse_keys(c.text, 77, runs, error)) << c.text << ": " << error;
        EXPECT_EQ(c.runs, runs_text(runs)) << c.text;
    }
}

TEST(Keys, MergePressesOfOneLetterInARowAsTheyAreRead) {
    // Blanks, line ends and comments between two presses of a letter do not keep them apart, but a
    // starred run merges with nothing, not even another starred one. The limit of 1000000000 holds
    // for each count as written, not for the merged sum, which may reach 2000000000.
    const good_keys cases[] = {
        {"R R2", "R3"},          {"rRr", "R3"},
        {"R2 # note\nR3", "R5"}, {"R L R", "R1 L1 R1"},
        {"R2 R*", "R2 R*9"},     {"R* R*", "R*9 R*9"},
        {"R* R", "R*9 R1"},      {"R1000000000 R1000000000", "R2000000000"},
    };
    for (const good_keys& c : cases) {
        std::vector<key_run> runs;
        std::string error;
        ASSERT_EQ(1, parse_keys(c.text, 9, runs, error)) << c.text << ": " << error;
        EXPECT_EQ(c.runs, runs_text(runs)) << c.text;
    }
}

TEST(Keys, TextOfAGivenLengthTakesAZeroByteInACommentOnly) {
    std::vector<key_run> runs;
    std::string error;
    // The length 10 is spelled out because the constructor would otherwise stop at the zero. The
    // comment runs on past the zero to the line end, so b is skipped and L is read.
    const std::string comment("R2 # a\0b\nL", 10);
    ASSERT_EQ(1, parse_keys(comment.data(), comment.size(), 5, runs, error)) << error;
    EXPECT_EQ("R2 L1", runs_text(runs));
    const std::string bare("R2\0L", 4);
    runs.clear();
    EXPECT_EQ(0, parse_keys(bare.data(), bare.size(), 5, runs, error));
    EXPECT_EQ("bad key letter (byte 0x00) at character 3", error);
    // A count that the length cuts short ends there.
    runs.clear();
    // Only R and 1 are within the length of 2, so the 2 behind them must not be read.
    ASSERT_EQ(1, parse_keys("R12", 2, 5, runs, error)) << error;
    EXPECT_EQ("R1", runs_text(runs));
}

TEST(Keys, EachRunGoesToTheTakerOnceComplete) {
    std::vector<std::string> seen;
    std::string error;
    const char text[] = "R2 R U* L";
    // sizeof counts the ending zero, which would be refused as a key, hence the - 1. R2 and R
    // arrive as one R3, so a run is handed over only when a different one follows or the text
    // ends.
    ASSERT_EQ(1, parse_keys(
                     text, sizeof text - 1, 4,
                     [&](const key_run& r) { seen.push_back(runs_text(std::vector<key_run>{r})); }, error));
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<std::string>{"R3", "U*4", "L1"}), seen);
}

struct bad_keys {
    const char* text;
    const char* error;
};

TEST(Keys, RefuseOtherLettersAndCountsSayingWhere) {
    // Characters count from 1, and a bad count is placed at its first digit: 2 in R0. The
    // twenty-digit count must be refused, not wrapped into range. A star takes no count, so the 5
    // in R*5 is read as a key letter.
    const bad_keys cases[] = {
        {"R40 x", "bad key letter 'x' at character 5"},
        {"R0", "bad key count (1 to 1000000000) at character 2"},
        {"L1000000001", "bad key count (1 to 1000000000) at character 2"},
        {"R99999999999999999999", "bad key count (1 to 1000000000) at character 2"},
        {"R-1", "bad key letter '-' at character 2"},
        {"R*5", "bad key letter '5' at character 3"},
        {"R,U", "bad key letter ',' at character 2"},
        {"\x83\x41", "bad key letter (byte 0x83) at character 1"},
    };
    for (const bad_keys& c : cases) {
        std::vector<key_run> runs;
        std::string error;
        EXPECT_EQ(0, parse_keys(c.text, 10, runs, error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

}  // namespace
