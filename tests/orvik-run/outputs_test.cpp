// Where orvik-run's outputs go: never over one another or over an input,
// through links to their targets, directly into devices and FIFOs, under
// names of their own until the run is whole, and nowhere when it fails.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "output.h"
#include "run.h"
#include "run_fixture.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

#ifndef _WIN32
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}
#endif

class Outputs : public orvik_run_test {
protected:
    void SetUp() override {
        // 40 x 20: a road along row 10, columns 5 to 30.
        write_file(file("row.bmp"), road_bmp(40, 20, road_row(10, 5, 30)));
    }

    // Every file in the test's folder with its bytes, to show that nothing changed.
    std::vector<std::string> contents() const {
        std::vector<std::string> all;
        for (const std::string& name : listing()) {
            struct stat st;
            bool plain = stat(file(name).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
            all.push_back(name + ": " + (plain ? read_file(file(name)) : std::string("(not a file)")));
        }
        return all;
    }

#ifndef _WIN32
    // POSIX: `script` run by sh in the test's folder, with the program as
    // "$ORVIK_RUN"; its standard output and error as a run's. The script and
    // what it prints live outside the folder.
    program_result shell(const std::string& script, const std::string& wrapper = "") {
        write_file(m_scripts.file("script"), script);
        std::string command = "cd " + quoted(m_dir.path()) + " && ORVIK_RUN=" + quoted(ORVIK_RUN_EXE) + " " +
                              wrapper + " sh " + quoted(m_scripts.file("script")) + " >" +
                              quoted(m_scripts.file("out")) + " 2>" + quoted(m_scripts.file("err")) +
                              " </dev/null";
        program_result r;
        int status = system(command.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(m_scripts.file("out"));
        r.err = read_file(m_scripts.file("err"));
        return r;
    }

    // Whether this system lets us have a mount namespace of our own.
    static bool private_mounts() {
        return system("unshare -m true >/dev/null 2>&1") == 0;
    }

    // `script` in a private mount namespace: it starts only once it has
    // checked that its mounts are not the machine's.
    program_result in_private_mounts(const std::string& script) {
        char outer[128] = {0};
        ssize_t n = readlink("/proc/self/ns/mnt", outer, sizeof outer - 1);
        EXPECT_GT(n, 0);
        std::string guard = "set -e\n[ \"$(readlink /proc/self/ns/mnt)\" != " + quoted(outer) +
                            " ] || { echo 'not a private namespace' >&2; exit 99; }\n"
                            "mount --make-rprivate /\n";
        return shell(guard + script, "unshare -m");
    }

    temp_dir m_scripts;
#endif
};

// ---- Two outputs, or an output and an input, that are one file -----------

struct clash_case {
    const char* label;
    std::vector<std::string> args;
    const char* message;  // the start of standard error
};

class Clash : public Outputs, public ::testing::WithParamInterface<clash_case> {};

TEST_P(Clash, IsRefusedBeforeAnythingIsWritten) {
    write_file(file("x"), "old x\n");
    write_file(file("drive.txt"), "map, row.bmp\nstart, 10,10\nkeys, R4\n");
    write_file(file("run.conf"), "map, row.bmp\n");
    write_file(file("keys.txt"), "R2\n");
    std::vector<std::string> before = contents();
    program_result r = run(GetParam().args);
    EXPECT_EQ(orvik_run::EXIT_USAGE, r.code) << r.err;
    EXPECT_EQ(0u, r.err.find(GetParam().message)) << r.err;
    EXPECT_TRUE(contains(r.err, "Try 'orvik-run --help'.")) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(before, contents());
}

const clash_case kClashes[] = {
    {"TwoOutputsOneName",
     {"row.bmp", "--start", "10,10", "--csv", "x", "--json", "x"},
     "orvik-run: --csv and --json name the same file (x)"},
    {"TwoNamesOfOneFile",
     {"row.bmp", "--start", "10,10", "--csv", "x", "--json", "./x"},
     "orvik-run: --csv and --json name the same file (./x)"},
    {"TwoNamesOfANewFile",
     {"row.bmp", "--start", "10,10", "--png", "new", "--json", "./new"},
     "orvik-run: --png and --json name the same file (./new)"},
    {"AllThreeOnOneName",
     {"row.bmp", "--start", "10,10", "--csv", "n", "--png", "n", "--json", "n"},
     "orvik-run: --csv and --png name the same file (n)"},
    {"StandardOutputTwice",
     {"row.bmp", "--start", "10,10", "--csv", "-", "--json", "-"},
     "orvik-run: --csv and --json name the same file (-)"},
    {"TheDriveFile",
     {"--replay", "drive.txt", "--json", "drive.txt"},
     "orvik-run: --json names the --replay file (drive.txt)"},
    {"TheCourse",
     {"row.bmp", "--start", "10,10", "--png", "row.bmp"},
     "orvik-run: --png names the course (row.bmp)"},
    {"TheCourseOfAConfiguration",
     {"--conf", "run.conf", "--start", "10,10", "--csv", "./row.bmp"},
     "orvik-run: --csv names the course (./row.bmp)"},
    {"TheConfiguration",
     {"--conf", "run.conf", "--start", "10,10", "--json", "run.conf"},
     "orvik-run: --json names the --conf file (run.conf)"},
    {"TheKeysFile",
     {"row.bmp", "--start", "10,10", "--keys-file", "keys.txt", "--csv", "keys.txt"},
     "orvik-run: --csv names the --keys-file file (keys.txt)"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, Clash, ::testing::ValuesIn(kClashes),
                         [](const ::testing::TestParamInfo<clash_case>& info) { return info.param.label; });

// ---- A failed run leaves what was there -----------------------------------

TEST_F(Outputs, AFileThatMayNotBeReplacedFailsTheRunBeforeAnyOutputIsReplaced) {
    write_file(file("a.csv"), "old a\n");
    write_file(file("c.png"), "old c\n");
    write_file(file("b.json"), "old b\n");
    chmod(file("a.csv").c_str(), 0666);
    chmod(file("c.png").c_str(), 0666);
    chmod(file("b.json").c_str(), 0444);
    std::vector<std::string> before = contents();
    std::vector<std::string> args = {"row.bmp", "--start", "10,10",  "--csv", "a.csv",
                                     "--png",   "c.png",   "--json", "b.json"};
#ifdef _WIN32
    program_result r = run(args);
#else
    // The folder is anyone's, the old b.json no one's to write.
    make_world_accessible(m_dir.path());
    make_world_accessible(m_scripts.path());
    chmod(m_dir.path().c_str(), 0777);
    chmod(m_scripts.path().c_str(), 0777);
    std::string command = "\"$ORVIK_RUN\"";
    for (const std::string& a : args) {
        command += " " + quoted(a);
    }
    write_file(m_scripts.file("script"), command + "\n");
    std::string whole = "cd " + quoted(m_dir.path()) + " && ORVIK_RUN=" + quoted(ORVIK_RUN_EXE) + " sh " +
                        quoted(m_scripts.file("script")) + " >/dev/null 2>" + quoted(m_scripts.file("err"));
    program_result r;
    r.code = run_unprivileged([&] {
        int status = system(whole.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
    });
    r.err = read_file(m_scripts.file("err"));
#endif
    EXPECT_EQ(orvik_run::EXIT_OUTPUT_FAILED, r.code) << r.err;
    EXPECT_EQ("orvik-run: cannot write b.json\n", r.err);
    EXPECT_EQ(before, contents());
}

// A target that changes between the checks and the renames: the first
// output has its name already, and must give it back.
struct rollback_case {
    const char* label;
    bool first_was_there;
};

class Rollback : public orvik_run_test, public ::testing::WithParamInterface<rollback_case> {};

TEST_P(Rollback, PutsBackWhatWasThereWhenARenameFailsPartWay) {
    if (GetParam().first_was_there) {
        write_file(file("a.csv"), "old a\n");
    }
    orvik_run::output_file a;
    orvik_run::output_file b;
    ASSERT_EQ(1, a.open(file("a.csv").c_str()));
    ASSERT_EQ(1, b.open(file("b.json").c_str()));
    a.write("new a\n", 6);
    b.write("new b\n", 6);
    ASSERT_EQ(0, mkdir(file("b.json").c_str(), 0755));
    write_file(file("b.json/inside"), "in the way\n");

    orvik_run::output_file* const files[] = {&a, &b};
    size_t failed = 99;
    EXPECT_EQ(0, orvik_run::commit_outputs(files, 2, failed));
    EXPECT_EQ(1u, failed);
    // No temporary file and no kept copy is left either.
    if (GetParam().first_was_there) {
        EXPECT_EQ("old a\n", read_file(file("a.csv")));
        EXPECT_EQ((std::vector<std::string>{"a.csv", "b.json"}), listing());
    } else {
        EXPECT_EQ((std::vector<std::string>{"b.json"}), listing());
    }
    EXPECT_EQ("in the way\n", read_file(file("b.json/inside")));
}

const rollback_case kRollbacks[] = {{"AnOldFileComesBack", true}, {"ANewFileGoes", false}};

INSTANTIATE_TEST_SUITE_P(Outputs, Rollback, ::testing::ValuesIn(kRollbacks),
                         [](const ::testing::TestParamInfo<rollback_case>& info) {
                             return info.param.label;
                         });

// ---- Temporary names --------------------------------------------------------

TEST_F(Outputs, LeftoversOfEarlierRunsNeverBlockAName) {
    write_file(file("x.csv.part"), "left\n");
    for (int i = 1; i < 100; ++i) {
        write_file(file("x.csv.part" + std::to_string(i)), "left\n");
    }
    std::vector<std::string> before = listing();
    program_result r = run({"row.bmp", "--start", "10,10", "--keys", "R", "--csv", "x.csv"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(0u, read_file(file("x.csv")).find("step,key,"));
    before.push_back("x.csv");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(before, listing());
}

}  // namespace
