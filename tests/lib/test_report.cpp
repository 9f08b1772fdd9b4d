// Report lines, marks, the assertion check and the source base name.
#include <gtest/gtest.h>

#include <orvik_platform.h>

#include <string>
#include <thread>
#include <vector>

#include "daver32.h"
#include "log.h"
#include "log_capture.h"

namespace {

// Checks what a report leaves in the log: a 19-byte stamp, a one-byte mark chosen by level, the
// text, and a line end when the format needs one. A log_capture is set up before anything is
// reported and the log is read back through it, as whole lines or as messages with the stamp taken
// off. Further tests cover source base names and the assertion check, whose beep is caught by a
// counting handler. The last ones let threads compete for one log, without and with rotation, and
// share the same writer and checker.
void write_level(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    qo_log_write(level, format, args);
    va_end(args);
}

TEST(Report, MarksByLevel) {
    log_capture log;
    qo_log_trace("key %d", 37);
    qo_log_warning("k have no comma");
    qo_log_error("error %s", "text");
    write_level(3, "level three");
    write_level(7, "other level");
    write_level(-1, "negative level");
    // Trace gives a blank, warning "+", error "*" and level 3 ">". A level without a mark of its
    // own, negative ones included, falls back to "*".
    std::vector<std::string> expected = {" key 37",      "+k have no comma", "*error text",
                                         ">level three", "*other level",     "*negative level"};
    EXPECT_EQ(log.messages(), expected);
}

TEST(Report, LineEndOnlyWhenTheFormatLacksOne) {
    log_capture log;
    qo_log_error("ends in a line end\n");
    qo_log_error("%s", "argument ends in one\n");
    qo_log_error("plain");
    // The decision rests on the format, not on the finished text. "%s" has no line end, so one is
    // added after the argument's own, which shows up as the empty message.
    std::vector<std::string> expected = {"*ends in a line end", "*argument ends in one", "", "*plain"};
    EXPECT_EQ(log.messages(), expected);
}

TEST(Report, EmptyFormatContinuesOnTheSameLine) {
    log_capture log;
    qo_log_error("");
    qo_log_trace("next");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);  // header, then the two reports on one line
    const std::string& line = lines[1];
    ASSERT_TRUE(log_line_has_stamp(line)) << line;
    // Bytes 0 to 18 are the first stamp and 19 its mark; the second stamp fills 20 to 38, its
    // blank mark is at 39. The empty format got no line end, so both reports share the line.
    EXPECT_EQ(line.substr(19, 1), "*");
    EXPECT_TRUE(log_line_has_stamp(line.substr(20))) << line;
    EXPECT_EQ(line.substr(39), " next");
}

TEST(Report, StampIsTheLocalTimeBeforeTheMark) {
    log_capture log;
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    qo_log_warning("stamped");
    GetLocalTime(&after);
    // Zero-padded fields from year down to second make text order the same as time order.
    auto stamp = [](const SYSTEMTIME& t) {
        char text[64];
        snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
                 t.wMinute, t.wSecond);
        return std::string(text);
    };
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    std::string line = lines[1];
    // Stamp 19, mark 1, "stamped" 7: 27 bytes in all, with no blank between mark and text.
    ASSERT_EQ(line.size(), 19u + 1 + 7);
    std::string written = line.substr(0, 19);
    // The stamp sorts as text: it lies between the times read around the report.
    EXPECT_LE(stamp(before), written);
    EXPECT_GE(stamp(after), written);
    EXPECT_EQ(line.substr(19), "+stamped");
}

TEST(Report, LongMessagesHaveNoLimit) {
    log_capture log;
    // Far above the 50000 bytes of the message, so that the size of the log plays no part here.
    qo_log_set_size(10000000);
    std::string big(50000, 'x');
    qo_log_error("%s", big.c_str());
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "*" + big);
}

TEST(Report, DroppedWhenDisabledOrSizeZero) {
    log_capture log;
    qo_log_set_enabled(0);
    qo_log_error("dropped");
    // The log is wholly empty: a dropped report does not even bring out the header.
    EXPECT_EQ(log.text(), "");
    qo_log_set_enabled(1);
    qo_log_set_size(0);
    qo_log_error("dropped too");
    EXPECT_EQ(log.text(), "");
    qo_log_set_size(100000);
    qo_log_error("kept");
    // The dropped reports were not stored for later; once the size is positive again, just the new
    // one appears.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"*kept"});
}

TEST(SourceBaseName, Table) {
    struct row {
        const char* path;
        const char* expected;
    };
    // Both kinds of separator count, also mixed in one path, and the last one decides. A path
    // ending in a separator has an empty name.
    const row rows[] = {
        {"", ""},
        {"daver32.h", "daver32.h"},
        {"C:\\src\\lib\\daver32.h", "daver32.h"},
        {"/src/lib/daver32.cpp", "daver32.cpp"},
        {"C:\\src/lib\\x.cpp", "x.cpp"},
        {"C:/src\\lib/y.cpp", "y.cpp"},
        {"dir\\", ""},
        // A double-byte character whose second byte is 0x5C is no separator.
        {"C:\\\x95\x5C.cpp", "\x95\x5C.cpp"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(qo_source_base_name(r.path), r.expected) << r.path;
    }
    EXPECT_STREQ(qo_source_base_name(nullptr), "");
}

// The handler is a plain function with no object to count in, so the counts are global and SetUp
// clears them before each test.
int g_beeps;
UINT g_beep_type;
void count_beep(UINT type) {
    ++g_beeps;
    g_beep_type = type;
}

// Replaces the beep handler for the length of one test and puts the former one back in TearDown,
// so that later tests are not counted here. The captured log is a member and therefore exists
// before SetUp runs and outlives TearDown.
class Assert : public ::testing::Test {
protected:
    void SetUp() override {
        g_beeps = 0;
        g_beep_type = 0;
        m_previous = orvik_set_beep_handler(count_beep);
    }
    void TearDown() override { orvik_set_beep_handler(m_previous); }
    log_capture m_log;
    orvik_beep_handler m_previous = nullptr;
};

TEST_F(Assert, FailedCheckBeepsReportsAndGoesOn) {
    // The check must stay on the line directly after the one that computes its number: even a
    // comment put between them makes the expected text wrong.
    int x = -1;
    // clang-format off
    int line = __LINE__ + 1;
    qo_assert(x >= 0 && x< 10);
    // clang-format on
    int after = 1;  // reached
    EXPECT_EQ(after, 1);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(g_beep_type, static_cast<UINT>(MB_ICONERROR));
    // The report quotes the condition exactly as written, uneven spacing included, and names the
    // source file without its directory.
    std::vector<std::string> expected = {"*assert(x >= 0 && x< 10)@test_report.cpp(" + std::to_string(line) +
                                         ")"};
    EXPECT_EQ(m_log.messages(), expected);
}

TEST_F(Assert, PassingCheckDoesNothing) {
    int x = 3;
    qo_assert(x == 3);
    EXPECT_EQ(g_beeps, 0);
    EXPECT_EQ(m_log.text(), "");
}

// A condition with side effects must behave as in plain code, so the macro may not evaluate it
// again to build the report.
TEST_F(Assert, ConditionIsEvaluatedOnce) {
    int calls = 0;
    auto failing = [&calls] {
        ++calls;
        return false;
    };
    qo_assert(failing());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_beeps, 1);
}

TEST_F(Assert, UnwritableLogOnlyBeeps) {
    qo_log_set_path("");
    qo_assert(1 == 2);
    // The beep does not depend on the report getting written.
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(m_log.text(), "");
}

// Together 1600 lines, the total that the checker expects.
const int report_threads = 8;
const int reports_per_thread = 200;

// Every thread reports its numbered lines at once, each line longer than a
// few words so that a torn write would show.
void report_from_threads(const std::string& filler) {
    std::vector<std::thread> workers;
    for (int t = 0; t < report_threads; ++t) {
        // The thread number is copied because the loop goes on changing t. The filler can be taken
        // by reference, since the function joins its workers before it returns.
        workers.emplace_back([t, &filler] {
            for (int i = 0; i < reports_per_thread; ++i) {
                qo_log_error("thread %d line %d %s end", t, i, filler.c_str());
            }
        });
    }
    // Destroying a thread that is still joinable would end the program; joining also makes sure
    // that all reports are made before the log is read.
    for (auto& w : workers) {
        w.join();
    }
}

// The messages hold every thread's lines whole, each exactly once and in its
// thread's own order.
void expect_every_line_whole(const std::vector<std::string>& messages, const std::string& filler) {
    ASSERT_EQ(messages.size(), static_cast<size_t>(report_threads * reports_per_thread));
    // Holds the line number due next from each thread. Lines of different threads may come in any
    // order; those of one thread may not.
    std::vector<int> next(report_threads, 0);
    for (const std::string& m : messages) {
        int t = -1, i = -1;
        char tail[512] = {0};
        // The width 511 leaves room for the terminator in tail. "%s" stops at a blank, so this
        // just picks out the numbers; the whole line is compared below.
        ASSERT_EQ(sscanf(m.c_str(), "*thread %d line %d %511s", &t, &i, tail), 3) << m;
        // The range must be certain before t is used as an index into next.
        ASSERT_GE(t, 0);
        ASSERT_LT(t, report_threads);
        EXPECT_EQ(i, next[t]) << m;
        // Set from the number read rather than counted up, so one missing line gives one failure
        // and not one for each line after it.
        next[t] = i + 1;
        EXPECT_EQ(m, "*thread " + std::to_string(t) + " line " + std::to_string(i) + " " + filler + " end");
    }
}

TEST(Report, ThreadsNeverInterleaveWithinALine) {
    log_capture log;
    // The lines come to less than 400000 bytes, so no rotation takes place and one file holds them
    // all.
    qo_log_set_size(100000000);
    const std::string filler(200, '.');
    report_from_threads(filler);
    expect_every_line_whole(log.messages(), filler);
}

TEST(Report, NoLineIsLostOrTornAcrossRotations) {
    log_capture log;
    // About twenty rotations while the threads compete, and backups enough to keep them all.
    const int lognum = 64;
    // With stamp, mark, filler and line end a line takes about 241 to 243 bytes. 1600 of them make
    // some 387000, which at 20000 a file gives the rotations wanted.
    qo_log_set_size(20000);
    qo_log_set_lognum(lognum);
    const std::string filler(200, '.');
    report_from_threads(filler);

    // Oldest backup first, the log itself last: the order the lines were written in.
    std::vector<std::string> files;
    // The highest number is the oldest backup. Numbers that yield no text are skipped, as fewer
    // than 64 are expected.
    for (int n = lognum; n >= 1; --n) {
        std::string backup = log.path() + "." + std::to_string(n);
        std::string text = read_log_file(backup);
        if (!text.empty()) {
            files.push_back(text);
        }
    }
    // Proves that rotation really happened; otherwise the test could pass without trying it. The
    // current log is added afterwards, so both bounds count backups alone.
    ASSERT_GE(files.size(), 10u);
    ASSERT_LT(files.size(), static_cast<size_t>(lognum));  // none was dropped off the end
    files.push_back(log.text());

    std::vector<std::string> messages;
    for (size_t f = 0; f < files.size(); ++f) {
        std::vector<std::string> lines = split_log_lines(files[f]);
        ASSERT_FALSE(lines.empty());
        // Each file begins with its header: blank-marked first, "-" after a rotation.
        ASSERT_TRUE(log_line_is_header(lines[0])) << lines[0];
        EXPECT_EQ(lines[0][19], f == 0 ? ' ' : '-') << lines[0];
        // Starts after the header, which is not a report and would upset the count of 1600.
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_TRUE(log_line_has_stamp(lines[i])) << lines[i];
            EXPECT_FALSE(log_line_is_header(lines[i])) << lines[i];
            // Takes off the 19-byte stamp and keeps the mark, the form that the checker's
            // "*thread" pattern needs.
            messages.push_back(lines[i].substr(19));
        }
        // Only the last line may cross the size, and it ends whole.
        EXPECT_EQ(files[f].back(), '\n');
    }
    // Run over the joined files, so a line lost, repeated or moved at the border between two files
    // shows as a wrong number or total.
    expect_every_line_whole(messages, filler);
}

}  // namespace
