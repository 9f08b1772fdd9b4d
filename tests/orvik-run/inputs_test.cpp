// orvik-run's inputs as scripts hand them over: pipes and /dev/stdin read to
// their end, zero bytes, numbers of any length, byte-order marks, memory
// limits and courses refused from their headers.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../lib/test_bitmap_bytes.h"
#include "linux_only.h"
#include "run_fixture.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Bytes of a literal, embedded zeros included.
template <size_t N>
std::string B(const char (&text)[N]) {
    // N counts the zero that ends the literal, so N - 1 drops just that one. The length is passed
    // because building from a plain pointer would stop at the first embedded zero: B("R2\0L")
    // gives 4 bytes, not 2.
    return std::string(text, N - 1);
}

// A run-length file stating width x height pixels that holds only its end mark.
std::string claiming(int32_t width, int32_t height) {
    // The sizes go into the headers only. The pixel data is the two bytes 0 and 1, the
    // end-of-bitmap mark of RLE8, so the file stays tiny even for 16384 x 16384, and a refusal can
    // come only from what the headers state.
    bmp_bytes f;
    f.width = width;
    f.height = height;
    f.bits = 8;
    f.compression = 1;  // BI_RLE8
    f.clr_used = 1;
    f.colors = {0xFF0000};
    f.pixels = B("\0\1");
    return f.file();
}

// The count of keys in a JSON summary, -1 when there is none.
long long keys_in(const std::string& json) {
    // Finds the first place the label stands and lets atoll read digits up to the next other
    // character. The -1 keeps a run that printed no summary apart from one that counted 0 keys.
    const std::string label = "\"keys\": ";
    size_t at = json.find(label);
    return at == std::string::npos ? -1 : atoll(json.c_str() + at + label.size());
}

// Works as keys_in does. The -1 cannot be mistaken for a result here, as the values expected lie
// between 1 and 99.
long long inside_size_in(const std::string& json) {
    const std::string label = "\"inside_size\": ";
    size_t at = json.find(label);
    return at == std::string::npos ? -1 : atoll(json.c_str() + at + label.size());
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. The feature test
// sits in an #if of its own because a compiler without __has_feature could not parse the call,
// even behind a defined() on the same line.
const bool k_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool k_sanitized = true;
#else
const bool k_sanitized = false;
#endif
#else
const bool k_sanitized = false;
#endif

// Gives each test a fresh course named row.bmp. The tests start at (10, 10), on the road and away
// from both its ends, and judge a run by its exit code, its standard error and the key count in
// its JSON summary.
class Inputs : public orvik_run_test {
protected:
    void SetUp() override {
        // 40 x 20: a road along row 10, columns 5 to 30.
        write_file(file("row.bmp"), road_bmp(40, 20, road_row(10, 5, 30)));
    }

#ifndef _WIN32
    // Makes one shell word of any text. Nothing can be escaped inside single quotes, so a quote in
    // the text closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    static std::string quoted(const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out + "'";
    }
    // A bash command line run in the test's folder, "$RUN" being the program.
    program_result shell(const std::string& line) {
        // The line goes into a script file, so it needs no second round of quoting. A failed cd
        // exits with 99, which no test here expects, instead of running the line in the wrong
        // folder.
        write_file(file(".script"), "cd " + quoted(m_dir.path()) +
                                        " || exit 99\nRUN=" + quoted(ORVIK_RUN_EXE) + "\n" + line + "\n");
        // It has to be bash, as the <(...) used by the tests is not part of plain sh. Standard
        // input is empty unless the line pipes something in, so a run cannot sit waiting on a
        // terminal.
        std::string command = "bash " + quoted(file(".script")) + " >" + quoted(file(".out")) + " 2>" +
                              quoted(file(".err")) + " </dev/null";
        int status = system(command.c_str());
        program_result r;
        // The exit status is valid only if the shell ended normally. Otherwise -1 stands in, which
        // matches no expected code.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(file(".out"));
        r.err = read_file(file(".err"));
        return r;
    }
#endif
};

// ---- Read until the end, whatever the size says --------------------------

TEST_F(Inputs, PipesAndStandardInputAreReadToTheirEnd) {
    ORVIK_LINUX_ONLY("pipes named by the shell");
#ifndef _WIN32
    // The doubled backslashes leave \n in the script for the shell's printf to turn into line
    // ends. R2 L is 2 + 1 = 3 presses, the count expected wherever this text is replayed.
    const std::string drive = "map, row.bmp\\nstart, 10,10\\nkeys, R2 L\\n";
    const struct {
        const char* name;
        std::string line;
        long long keys;
    } cases[] = {
        {"keys file on standard input",
         "printf 'R3 L' | \"$RUN\" row.bmp --start 10,10 --keys-file /dev/stdin", 4},
        {"keys file from a process", "\"$RUN\" row.bmp --start 10,10 --keys-file <(printf 'R3 L')", 4},
        {"drive file on standard input", "printf '" + drive + "' | \"$RUN\" --replay /dev/stdin", 3},
        {"drive file with a UTF-8 mark from a process",
         "\"$RUN\" --replay <(printf '\\xef\\xbb\\xbf" + drive + "')", 3},
        {"configuration from a process",
         "\"$RUN\" --conf <(printf 'map, row.bmp\\n') --start 10,10 --keys R5", 5},
        {"course on standard input", "cat row.bmp | \"$RUN\" /dev/stdin --start 10,10 --keys R", 1},
        {"course from a process", "\"$RUN\" <(cat row.bmp) --start 10,10 --keys R2", 2},
    };
    for (const auto& c : cases) {
        // The key count shows that the input was read whole: R3 L must give 3 + 1 = 4, and a read
        // cut short would give fewer or fail.
        program_result r = shell(c.line);
        EXPECT_EQ(0, r.code) << c.name << ": " << r.err;
        EXPECT_EQ(c.keys, keys_in(r.out)) << c.name << ": " << r.out;
    }
#endif
}

// ---- Zero bytes -----------------------------------------------------------

TEST_F(Inputs, ZeroBytesArePassedOverInDriveAndConfigurationFiles) {
    // B keeps the zeros that a plain literal would end at. The counts tell whether reading went on
    // past them: R5, a zero, then U2 must give 5 + 2 = 7, where stopping at the zero would give 5.
    const struct {
        const char* name;
        const char* option;
        std::string bytes;
        long long keys;
    } cases[] = {
        {"drive: a zero byte before the keys", "--replay",
         B("map, row.bmp\nstart, 10,10\n\0inside_size, 1\nkeys, R2\n"), 2},
        {"drive: a zero byte among the keys", "--replay", B("map, row.bmp\nstart, 10,10\nkeys, R5 \0U2\n"),
         7},
        {"configuration: a zero byte first", "--conf", B("\0map, row.bmp\n"), 1},
    };
    for (const auto& c : cases) {
        write_file(file("input.txt"), c.bytes);
        std::vector<std::string> args = {c.option, "input.txt"};
        // The configuration names only the course, so the start and a single key come from the
        // command line. The drive files state all three themselves.
        if (std::string(c.option) == "--conf") {
            args.insert(args.end(), {"--start", "10,10", "--keys", "R"});
        }
        program_result r = run(args);
        EXPECT_EQ(0, r.code) << c.name << ": " << r.err;
        EXPECT_EQ(c.keys, keys_in(r.out)) << c.name << ": " << r.out;
    }
}

// ---- The keys file --------------------------------------------------------

TEST_F(Inputs, KeysFileTakesAMarkAZeroInACommentAndTellsOtherBytes) {
    // Positions in the messages count bytes from 1, so the zero after R2 is character 3. Of the
    // two bytes of an accented letter, the first, 0xC3, is the one told. A refused file prints no
    // summary, hence -1 keys.
    const struct {
        const char* name;
        std::string bytes;
        int code;
        long long keys;
        const char* err;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFR3 L\n", 0, 4, ""},
        {"zero byte in a comment", B("R2 # a\0b\nL\n"), 0, 3, ""},
        {"zero byte among the keys", B("R2\0L"), 3, -1,
         "orvik-run: the keys file: bad key letter (byte 0x00) at character 3\n"},
        {"a letter outside ASCII", "R\xC3\xA9", 3, -1,
         "orvik-run: the keys file: bad key letter (byte 0xC3) at character 2\n"},
    };
    for (const auto& c : cases) {
        write_file(file("keys.txt"), c.bytes);
        program_result r = run({"row.bmp", "--start", "10,10", "--keys-file", "keys.txt"});
        EXPECT_EQ(c.code, r.code) << c.name << ": " << r.err;
        EXPECT_EQ(c.keys, keys_in(r.out)) << c.name;
        EXPECT_EQ(c.err, r.err) << c.name;
    }
}

TEST_F(Inputs, KeyLettersOutsideAsciiAreToldByTheirBytes) {
    ORVIK_LINUX_ONLY("the command line is the system's bytes there; Windows hands over ANSI text");
    program_result r = run({"row.bmp", "--start", "10,10", "--keys", "R\xC3\xA9"});
    EXPECT_EQ(3, r.code);
    // The message is the one the keys file gives for the same bytes, with the option's name in
    // front instead.
    EXPECT_EQ("orvik-run: --keys: bad key letter (byte 0xC3) at character 2\n", r.err);
}

TEST_F(Inputs, DriveFileStartMayEndInBlanks) {
    // The blanks are a space or a tab after the second number, and spaces around both numbers. The
    // single key shows that the line after the start was read as well.
    for (const char* start : {"10,10 ", "10,10\t", " 10, 10  "}) {
        write_file(file("drive.txt"), std::string("map, row.bmp\nstart, ") + start + "\nkeys, R\n");
        program_result r = run({"--replay", "drive.txt"});
        EXPECT_EQ(0, r.code) << "[" << start << "] " << r.err;
        EXPECT_EQ(1, keys_in(r.out)) << start;
    }
}

// ---- inside_size ----------------------------------------------------------

TEST_F(Inputs, InsideSizeIsHeldAtItsEndsForAnyDigits) {
    // Values outside 1 to 99 are moved to the nearer end, not refused. 4294967298 is 2^32 + 2 and
    // would turn into 2 if it wrapped at 32 bits; the twenty-digit values do not fit in 64 bits
    // either. The 7 shows that a value within the range is left alone.
    const struct {
        const char* value;
        long long inside_size;
    } cases[] = {
        {"150", 99}, {"4294967298", 99}, {"99999999999999999999", 99}, {"-99999999999999999999", 1}, {"7", 7},
    };
    for (const auto& c : cases) {
        write_file(file("drive.txt"),
                   std::string("map, row.bmp\ninside_size, ") + c.value + "\nstart, 10,10\nkeys, R\n");
        program_result r = run({"--replay", "drive.txt"});
        EXPECT_EQ(0, r.code) << c.value << ": " << r.err;
        EXPECT_EQ(c.inside_size, inside_size_in(r.out)) << c.value;
    }
}

// ---- Course limits ----------------------------------------------------------

TEST_F(Inputs, CoursePastTheLimitsIsToldFromItsHeaders) {
    // One case is too wide, one too tall, and 1025 x 1024 is over by a single column, which pins
    // the limit at exactly 1024.
    const struct {
        const char* name;
        int32_t width;
        int32_t height;
        const char* err;
    } cases[] = {
        {"wide", 20000, 1, u8"Bitmapが大きすぎます(20000,1), Max(1024,1024)\n"},
        {"tall", 1, 2000000000, u8"Bitmapが大きすぎます(1,2000000000), Max(1024,1024)\n"},
        {"just past", 1025, 1024, u8"Bitmapが大きすぎます(1025,1024), Max(1024,1024)\n"},
    };
    for (const auto& c : cases) {
        write_file(file("big.bmp"), claiming(c.width, c.height));
        program_result r = run({"big.bmp", "--start", "0,0"});
        EXPECT_EQ(5, r.code) << c.name;
        EXPECT_EQ(c.err, r.err) << c.name;
    }
}

TEST_F(Inputs, CourseLargerThanAnySizeAFileStates) {
    ORVIK_LINUX_ONLY("a sparse file of 8 GB");
#ifndef _WIN32
    // 1 x 2000000000 at one bit: 4 bytes a row, 8 GB in all, with none of it on disk.
    bmp_bytes f;
    // No pixels are set, so f.file() gives just what comes before them; the length is added by
    // truncate below.
    f.width = 1;
    f.height = 2000000000;
    f.bits = 1;
    f.colors = {0xFFFFFF, 0xFF0000};
    std::string head = f.file();
    write_file(file("tall.bmp"), head);
    // Growing a file with truncate leaves a hole that reads as zeros. The LL suffixes matter: 4 x
    // 2000000000 is 8000000000, which overflows a 32-bit int and is also more than the 32-bit size
    // field of a bitmap header can state.
    ASSERT_EQ(0, truncate(file("tall.bmp").c_str(), (off_t)head.size() + 4LL * 2000000000LL));
    program_result r = run({"tall.bmp", "--start", "0,0"});
    EXPECT_EQ(5, r.code);
    EXPECT_EQ(u8"Bitmapが大きすぎます(1,2000000000), Max(1024,1024)\n", r.err);
#endif
}

// ---- Memory ---------------------------------------------------------------

TEST_F(Inputs, MemoryStaysNearTheSizeOfTheInput) {
    ORVIK_LINUX_ONLY("an address-space limit set by the shell");
#ifndef _WIN32
    if (k_sanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    }
    // 8 MB of keys that merge into no run: a list of runs would take 24 times that.
    std::string keys;
    // 8 << 20 is 8388608 bytes. R and L take turns, so no two neighbours merge and each byte is a
    // run of its own.
    keys.reserve(8 << 20);
    while (keys.size() < (8u << 20)) {
        keys += "RL";
    }
    write_file(file("keys.txt"), keys);
    // ulimit -v counts in units of 1024 bytes, so 98304 is 96 MB, and the program inherits it from
    // the shell. The 8 MB text fits, while a list at 24 times its size, 192 MB, would not.
    program_result r = shell("ulimit -v 98304; \"$RUN\" row.bmp --start 10,10 --keys-file keys.txt");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ((long long)keys.size(), keys_in(r.out));
    // Presses of one letter in a row are one run, however many there are.
    std::string same(8 << 20, 'R');
    write_file(file("keys.txt"), same);
    r = shell("ulimit -v 98304; \"$RUN\" row.bmp --start 10,10 --keys-file keys.txt");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ((long long)same.size(), keys_in(r.out));
#endif
}

TEST_F(Inputs, MemoryRunningOutIsItsOwnExitCode) {
    ORVIK_LINUX_ONLY("an address-space limit set by the shell");
#ifndef _WIN32
    if (k_sanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    }
    // 128 MB of text is more than the 96 MB of address space allowed, so holding the file in
    // memory must fail, though its keys are all one run.
    write_file(file("keys.txt"), std::string(128 << 20, 'R'));
    program_result r =
        shell("ulimit -v 98304; \"$RUN\" row.bmp --start 10,10 --keys-file keys.txt --json out.json");
    EXPECT_EQ(9, r.code) << r.err;
    EXPECT_EQ("orvik-run: out of memory\n", r.err);
    // The summary was asked for by name, so this checks that a run out of memory leaves no output
    // file behind.
    EXPECT_FALSE(exists("out.json"));
    // A course that states a gigabyte of pixels is refused from its headers,
    // not left to run out of memory.
    write_file(file("big.bmp"), claiming(16384, 16384));
    // 16384 x 16384 is 268435456 pixels, a gigabyte at 4 bytes each. Exit code 5 instead of 9
    // shows that the size is checked before memory for the pixels is asked for.
    r = shell("ulimit -v 98304; \"$RUN\" big.bmp --start 0,0");
    EXPECT_EQ(5, r.code) << r.err;
    EXPECT_EQ(u8"Bitmapが大きすぎます(16384,16384), Max(1024,1024)\n", r.err);
#endif
}

}  // namespace
