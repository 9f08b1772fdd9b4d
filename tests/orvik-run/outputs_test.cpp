// Where orvik-run's outputs go: never over one another or over an input,
// through links to their targets, directly into devices and FIFOs, under
// names of their own until the run is whole, and nowhere when it fails.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include <process.h>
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
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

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

    // Every file in the test's folder with its bytes (the size of a large one),
    // to show that nothing changed.
    std::vector<std::string> contents() const {
        std::vector<std::string> all;
        for (const std::string& name : listing()) {
            struct stat st;
            bool plain = stat(file(name).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
            std::string bytes = plain ? read_file(file(name)) : std::string();
            all.push_back(name + ": " +
                          (!plain               ? std::string("(not a file)")
                           : bytes.size() < 100 ? bytes
                                                : std::to_string(bytes.size()) + " bytes"));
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

#ifndef _WIN32
// POSIX only: a name of up to 255 bytes in a folder of any length; Windows
// limits the whole path to 260 characters.
TEST_F(Outputs, TakesATargetNameOfUpTo255Bytes) {
    for (size_t length : {251u, 255u}) {
        std::string name = std::string(length - 5, 'n') + ".json";
        program_result r = run({"row.bmp", "--start", "10,10", "--json", name});
        ASSERT_EQ(0, r.code) << length << ": " << r.err;
        EXPECT_EQ('{', read_file(file(name))[0]);
        EXPECT_EQ((std::vector<std::string>{name, "row.bmp"}), listing());
        remove_tree(file(name));
    }
}

// POSIX only: a signal, and a FIFO to hold the run up with. The CSV goes
// into the FIFO, which is opened first; once its rows come, the other
// outputs have their temporary files, and the run waits for us to read on.
struct signal_case {
    const char* label;
    int number;
};

class Interrupted : public Outputs, public ::testing::WithParamInterface<signal_case> {};

TEST_P(Interrupted, LeavesNoTemporaryFile) {
    ASSERT_EQ(0, mkfifo(file("rows").c_str(), 0600));
    int reader = open(file("rows").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<std::string> before = listing();

    std::string exe = ORVIK_RUN_EXE;
    std::vector<std::string> words = {exe,      file("row.bmp"), "--start", "10,10",
                                      "--keys", "R1000000",      "--csv",   file("rows"),
                                      "--png",  file("a.png"),   "--json",  file("a.json")};
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(&w[0]);
    }
    argv.push_back(nullptr);
    // Whatever this process ignores, the program starts with every signal's default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv.data(), environ));
    posix_spawnattr_destroy(&attr);

    // The first rows; the program is past every open then.
    bool rows_came = false;
    int status = 0;
    while (!rows_came) {
        pollfd p = {reader, POLLIN, 0};
        if (poll(&p, 1, 200) > 0 && (p.revents & POLLIN) != 0) {
            char some[64];
            rows_came = read(reader, some, sizeof some) > 0;
        } else if (waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
    }
    ASSERT_TRUE(rows_came) << "the program ended first, status " << status;
    EXPECT_EQ(before.size() + 2, listing().size()) << "the two temporary files are there";
    ASSERT_EQ(0, kill(pid, GetParam().number));
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    close(reader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().number) << status;
    EXPECT_EQ(before, listing());
}

const signal_case kSignals[] = {{"Interrupt", SIGINT}, {"Terminate", SIGTERM}};

INSTANTIATE_TEST_SUITE_P(Outputs, Interrupted, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<signal_case>& info) { return info.param.label; });

// ---- Links, devices and FIFOs (POSIX only: links, FIFOs, device nodes) ----

struct link_case {
    const char* label;
    const char* old_target;  // null: the link points where nothing is yet
};

class ThroughALink : public Outputs, public ::testing::WithParamInterface<link_case> {};

TEST_P(ThroughALink, WritesTheTargetAndKeepsTheLink) {
    ASSERT_EQ(0, mkdir(file("sub").c_str(), 0755));
    if (GetParam().old_target != nullptr) {
        write_file(file("sub/target.json"), GetParam().old_target);
    }
    ASSERT_EQ(0, symlink("sub/target.json", file("out.json").c_str()));
    program_result r = run({"row.bmp", "--start", "10,10", "--json", "out.json"});
    ASSERT_EQ(0, r.code) << r.err;
    struct stat st;
    ASSERT_EQ(0, lstat(file("out.json").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still a link";
    EXPECT_TRUE(contains(read_file(file("sub/target.json")), "\"end\": {\"x\": 10, \"y\": 10}"));
    EXPECT_EQ((std::vector<std::string>{"out.json", "row.bmp", "sub"}), listing());
    EXPECT_EQ((std::vector<std::string>{"target.json"}), names_in(file("sub")));
}

const link_case kLinks[] = {{"ToAFile", "old\n"}, {"ToNothingYet", nullptr}};

INSTANTIATE_TEST_SUITE_P(Outputs, ThroughALink, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<link_case>& info) { return info.param.label; });

TEST_F(Outputs, WritesIntoAFifoDirectly) {
    ASSERT_EQ(0, mkfifo(file("summary").c_str(), 0600));
    // Open for reading first, so that the program's open does not wait; the
    // summary is far smaller than what the FIFO holds.
    int reader = open(file("summary").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    program_result r =
        run({"row.bmp", "--start", "10,10", "--keys", "R2", "--csv", "a.csv", "--json", "summary"});
    std::string got;
    char chunk[4096];
    ssize_t n;
    while ((n = read(reader, chunk, sizeof chunk)) > 0) {
        got.append(chunk, (size_t)n);
    }
    close(reader);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(got, "\"end\": {\"x\": 12, \"y\": 10}")) << got;
    struct stat st;
    ASSERT_EQ(0, lstat(file("summary").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ((std::vector<std::string>{"a.csv", "row.bmp", "summary"}), listing());
}

// Only ever inside a mount namespace of the test's own with its own /dev:
// on the machine's, a fault here would replace its /dev/null.
TEST_F(Outputs, WritesDevicesAndStandardOutputByNameDirectly) {
    if (!private_mounts()) {
        GTEST_SKIP() << "this system does not let us have a private mount namespace (unshare -m)";
    }
    program_result r = in_private_mounts(
        "mount -t tmpfs -o size=64k,mode=755 none /dev\n"
        "mknod -m 666 /dev/null c 1 3\n"
        "ln -s /proc/self/fd/1 /dev/stdout\n"
        "code=0\n"
        "\"$ORVIK_RUN\" row.bmp --start 10,10 --keys R3 --csv /dev/null --json /dev/stdout >got.json || "
        "code=$?\n"
        "echo \"exit $code\"\n"
        "\"$ORVIK_RUN\" row.bmp --start 10,10 --csv /dev/null --png /dev/null || code=$?\n"
        "echo \"both into /dev/null: exit $code\"\n"
        "test -c /dev/null && echo 'null: a device'\n"
        "test -L /dev/stdout && echo 'stdout: a link'\n"
        "ls -A /dev\n");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("exit 0\nboth into /dev/null: exit 0\nnull: a device\nstdout: a link\nnull\nstdout\n", r.out)
        << r.err;
    EXPECT_TRUE(contains(read_file(file("got.json")), "\"end\": {\"x\": 13, \"y\": 10}"));
    EXPECT_EQ((std::vector<std::string>{"got.json", "row.bmp"}), listing());
}

// ---- More than the disk holds (POSIX only: file size limits, mounts) ------

TEST_F(Outputs, ARunLargerThanTheFileSizeLimitEndsAsForAFullDisk) {
    write_file(file("big.csv"), "old\n");
    std::vector<std::string> before = contents();
    // 100 blocks: a few thousand rows of the thousand million asked for.
    program_result r = shell(
        "ulimit -f 100\n"
        "exec \"$ORVIK_RUN\" row.bmp --start 10,10 --keys R1000000000 --csv big.csv --json s.json\n");
    EXPECT_EQ(orvik_run::EXIT_OUTPUT_FAILED, r.code) << r.err;
    EXPECT_EQ("orvik-run: cannot write big.csv\n", r.err);
    EXPECT_EQ(before, contents());
}

TEST_F(Outputs, ARunLargerThanTheDiskEndsWithNoOutput) {
    if (!private_mounts()) {
        GTEST_SKIP() << "this system does not let us have a private mount namespace (unshare -m)";
    }
    ASSERT_EQ(0, mkdir(file("small").c_str(), 0755));
    program_result r = in_private_mounts(
        "mount -t tmpfs -o size=256k none small\n"
        "echo old >small/big.csv\n"
        "code=0\n"
        "\"$ORVIK_RUN\" row.bmp --start 10,10 --keys R1000000000 --csv small/big.csv --json small/s.json || "
        "code=$?\n"
        "echo \"exit $code\"\n"
        "ls -A small\n"
        "cat small/big.csv\n");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("exit 8\nbig.csv\nold\n", r.out) << r.err;
    EXPECT_TRUE(contains(r.err, "orvik-run: cannot write small/big.csv\n")) << r.err;
}

// ---- Names as the system's bytes (POSIX only: there a name is bytes; on
// Windows one the code page cannot spell is refused) ------------------------

struct byte_name_case {
    const char* label;
    const char* course;   // written as row.bmp is
    const char* output;   // --json
    const char* in_json;  // the course's name in the summary
};

class ByteNames : public Outputs, public ::testing::WithParamInterface<byte_name_case> {};

TEST_P(ByteNames, AreUsedAsTheyAreNeverWithStandIns) {
    const byte_name_case& c = GetParam();
    write_file(file(c.course), road_bmp(40, 20, road_row(10, 5, 30)));
    write_file(file("r?sum?.json"), "keep\n");
    program_result r = run({c.course, "--start", "10,10", "--json", c.output});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(read_file(file(c.output)), std::string("\"file\": \"") + c.in_json + "\""))
        << read_file(file(c.output));
    EXPECT_EQ("keep\n", read_file(file("r?sum?.json")));
    std::vector<std::string> expected = {c.course, c.output, "r?sum?.json", "row.bmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, listing());
}

const byte_name_case kByteNames[] = {
    {"Accented", u8"café.bmp", u8"résumé.json", u8"café.bmp"},
    {"Japanese", u8"コース.bmp", u8"結果.json", u8"コース.bmp"},
    {"NotUtf8", "caf\xE9.bmp", "r\xE9sum\xE9.json", u8"caf\uFFFD.bmp"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, ByteNames, ::testing::ValuesIn(kByteNames),
                         [](const ::testing::TestParamInfo<byte_name_case>& info) {
                             return info.param.label;
                         });

TEST_F(Outputs, ReadsInputsUnderNamesTheCodePageCannotSpell) {
    write_file(file(u8"clés.txt"), "R2\n");
    write_file(file(u8"réglages.conf"), "map, row.bmp\n");
    write_file(file(u8"trajet-é.txt"), "map, row.bmp\nstart, 10,10\nkeys, R4\n");
    program_result keys = run({"row.bmp", "--start", "10,10", "--keys-file", u8"clés.txt"});
    ASSERT_EQ(0, keys.code) << keys.err;
    EXPECT_TRUE(contains(keys.out, "\"end\": {\"x\": 12, \"y\": 10}")) << keys.out;
    program_result conf = run({"--conf", u8"réglages.conf", "--start", "10,10", "--keys", "R"});
    ASSERT_EQ(0, conf.code) << conf.err;
    EXPECT_TRUE(contains(conf.out, "\"end\": {\"x\": 11, \"y\": 10}")) << conf.out;
    program_result replay = run({"--replay", u8"trajet-é.txt"});
    ASSERT_EQ(0, replay.code) << replay.err;
    EXPECT_TRUE(contains(replay.out, "\"end\": {\"x\": 14, \"y\": 10}")) << replay.out;
    program_result missing = run({u8"ñ.bmp", "--start", "1,1"});
    EXPECT_EQ(orvik_run::EXIT_COURSE_UNREADABLE, missing.code);
    // Compared out of the macro, whose text of its arguments is in code page 932.
    const std::string message = u8"Bitmapファイルを(ñ.bmp)を読めません)\n";
    EXPECT_EQ(message, missing.err);
}
#endif

#ifdef _WIN32
// Windows only: the wide command line holds what the ANSI one cannot. The
// letter is in neither code page 932 nor 1252.
TEST_F(Outputs, RefusesANameTheCodePageCannotSpellNeverUsingAStandIn) {
    auto wide = [](const std::string& utf8) {
        std::wstring out(utf8.size() + 1, L'\0');
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], (int)out.size());
        out.resize(n > 0 ? (size_t)n - 1 : 0);
        return out;
    };
    temp_dir elsewhere;
    std::vector<std::string> before = listing();
    std::wstring command = L"cd /d \"" + wide(m_dir.path()) + L"\" && \"" + wide(build_path(ORVIK_RUN_EXE)) +
                           L"\" row.bmp --start 10,10 --json r\u0151.json >NUL 2>\"" +
                           wide(elsewhere.file("err")) + L"\"";
    int code = _wsystem(command.c_str());
    std::string err = console_text(read_file(elsewhere.file("err")));
    EXPECT_EQ(orvik_run::EXIT_USAGE, code) << err;
    EXPECT_EQ(0u, err.find("orvik-run: argument 5 has characters that this system's code page")) << err;
    EXPECT_EQ(before, listing());
}
#endif

}  // namespace
