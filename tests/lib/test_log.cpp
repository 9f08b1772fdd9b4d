// The log file: its header, appending, rotation, and where it is put.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "daver32.h"
#include "log.h"
// After the base declarations, as the system's own header wants.
#include <shlobj.h>

#include "log_capture.h"
#include "log_writer.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

// Drives the log through its qo_log_* calls and its path chooser, then judges the outcome by what
// lies on disk. Most tests name a target through log_capture or qo_log_set_path, write reports,
// read the file back and split it into lines, where the first 19 characters are the stamp and the
// next one is the mark. The log settings and the environment are shared by the whole process, so
// tests change them through objects or fixtures that put them back. Others fork or start child
// processes to see the log at exit and under two writers. The path tests plant links, modes and
// variables before asking where the log would go.
bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing;
    // PlantedLinkIsLeftAlone depends on that.
    return lstat(path.c_str(), &st) == 0;
}

// Lists a folder without its two dot entries. A folder that cannot be opened gives the same empty
// list as an empty one.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.push_back(e->d_name);
            }
        }
        closedir(d);
    }
    // readdir promises no order, so the names are sorted to give the same list on each run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string module_path() {
    // The buffer is zeroed and one byte longer than the size passed on, so the text is terminated
    // even when the path fills MAX_PATH.
    char exe[MAX_PATH + 1] = {0};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return exe;
}

// The standard header after its stamp and mark.
std::string standard_header(int lognum, int size) {
    // Callers put the mark in front themselves: a blank for a first open, "-" after a rotation.
    // With lognum 2 and size 100000 the text ends in "(lognum:2,size:100000)".
    return "----- daver32 Ver 0.9.17 -----" + module_path() + "(lognum:" + std::to_string(lognum) +
           ",size:" + std::to_string(size) + ")";
}

TEST(LogFile, FirstReportWritesTheBlankMarkedHeader) {
    log_capture log;
    EXPECT_FALSE(exists(log.path()));  // opened by the first report, not before
    qo_log_error("first");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(log_line_has_stamp(lines[0]));
    // The stamp "yyyy.mm.dd hh:mm:ss" is 10 + 1 + 8 = 19 characters, so substr(19) starts at the
    // mark.
    EXPECT_EQ(lines[0].substr(19), " " + standard_header(2, 100000));
    // An error report carries the mark "*"; a trace report carries a blank, as the next test
    // shows.
    EXPECT_EQ(lines[1].substr(19), "*first");
    qo_log_error("second");
    EXPECT_EQ(log.lines().size(), 3u);  // one header per file
}

TEST(LogFile, AppendsAfterAnEarlierRun) {
    log_capture log;
    write_file(log.path(), "2011.06.01 09:15:02*earlier run\n");
    qo_log_trace("this run");
    auto lines = log.lines();
    // The earlier line, a header and the new report: the header is written on opening even when
    // the file already has content.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "2011.06.01 09:15:02*earlier run");
    EXPECT_EQ(lines[1].substr(19), " " + standard_header(2, 100000));
    EXPECT_EQ(lines[2].substr(19), " this run");
}

TEST(LogFile, OpenIsRetriedAndTheHeaderWaitsForIt) {
    temp_dir dir;
    log_capture log;
    std::string folder = dir.file("later");
    std::string path = folder + "/x.log";
    qo_log_set_path(path.c_str());
    // The folder does not exist yet, so the open fails. This report is lost, not queued, but the
    // log stays ready to try again.
    qo_log_error("dropped");
    EXPECT_FALSE(exists(path));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    qo_log_error("kept");
    auto lines = split_log_lines(read_file(path));
    // The failed open did not use up the header: it comes out with the first report that reaches
    // the file.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19), " " + standard_header(2, 100000));
    EXPECT_EQ(lines[1].substr(19), "*kept");
}

TEST(LogFile, RotatesOnlyOnceLongerThanTheSize) {
    log_capture log;
    qo_log_error("one");
    size_t first = log.text().size();
#ifdef _WIN32
    const size_t line_end = 2;  // CR LF from the text stream
#else
    const size_t line_end = 1;
#endif
    const size_t line = 19 + 1 + 3 + line_end;  // stamp, mark, "two", line end
    // On Linux a "two" line is 19 + 1 + 3 + 1 = 24 bytes. The limit is therefore exactly the
    // length after "two"; "six" finds the file at the limit and is appended, leaving it 24 bytes
    // over, and "new" finds it too long and rotates.
    int size = static_cast<int>(first + line);
    qo_log_set_size(size);
    qo_log_error("two");
    ASSERT_EQ(log.text().size(), static_cast<size_t>(size));  // exactly at the size
    qo_log_error("six");                                      // not longer before it: no rotation
    EXPECT_FALSE(exists(log.path() + ".1"));
    EXPECT_GT(log.text().size(), static_cast<size_t>(size));
    qo_log_error("new");  // rotates, and is the first line after the new header
    ASSERT_TRUE(exists(log.path() + ".1"));
    auto backup = split_log_lines(read_file(log.path() + ".1"));
    // The first header, then "one", "two" and "six": the whole file moved to the backup, with
    // nothing cut from it.
    ASSERT_EQ(backup.size(), 4u);
    EXPECT_EQ(backup[1].substr(19), "*one");
    EXPECT_EQ(backup[3].substr(19), "*six");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The header is built at the rotation, so it shows the size set since the first open and not
    // the 100000 of the old file.
    EXPECT_EQ(lines[0].substr(19), "-" + standard_header(2, size));
    // The "-" mark runs into the five dashes that open the standard header, which makes six.
    EXPECT_EQ(lines[0].substr(19, 6), "------");
    EXPECT_EQ(lines[1].substr(19), "*new");
    EXPECT_FALSE(exists(log.path() + ".2"));
}

// Traced through: "b" moves a's file to .1; "c" moves that to .2 and b's file to .1; "d" pushes
// a's file out and leaves c in .1 and b in .2.
TEST(LogFile, TwoBackupsWithTheNewestFirst) {
    log_capture log;
    qo_log_set_size(1);  // every report after the first line rotates
    qo_log_error("a");
    qo_log_error("b");
    qo_log_error("c");
    qo_log_error("d");
    auto last = [](const std::string& path) { return split_log_lines(read_file(path)).back().substr(19); };
    EXPECT_EQ(last(log.path()), "*d");
    EXPECT_EQ(last(log.path() + ".1"), "*c");
    EXPECT_EQ(last(log.path() + ".2"), "*b");
    EXPECT_FALSE(exists(log.path() + ".3"));
    // Every file after a rotation begins with the "-" header.
    EXPECT_EQ(split_log_lines(read_file(log.path() + ".1"))[0].substr(19, 1), "-");
    // This holds because a's file, the one opened with a blank mark, has already been pushed out.
    EXPECT_EQ(split_log_lines(read_file(log.path() + ".2"))[0].substr(19, 1), "-");
}

// With a single backup, "b" puts a's file in .1 and "c" replaces it with b's file, so "a" is gone
// and no .2 ever appears.
TEST(LogFile, OneBackupOnlyCopies) {
    log_capture log;
    qo_log_set_lognum(1);
    qo_log_set_size(1);
    qo_log_error("a");
    qo_log_error("b");
    qo_log_error("c");
    EXPECT_EQ(split_log_lines(read_file(log.path() + ".1")).back().substr(19), "*b");
    EXPECT_FALSE(exists(log.path() + ".2"));
}

TEST(LogFile, TimeStampedBackup) {
    log_capture log;
    qo_log_set_time_stamped(1);
    qo_log_set_size(1);
    qo_log_error("a");
    qo_log_error("b");
    std::string dir = log.path().substr(0, log.path().rfind('/'));
    std::string base = log.path().substr(dir.size() + 1);
    std::vector<std::string> backups;
    // Anything in the folder other than the log itself is taken for a backup, so the capture's
    // folder must hold nothing else.
    for (const std::string& name : names_in(dir)) {
        if (name != base) {
            backups.push_back(name);
        }
    }
    ASSERT_EQ(backups.size(), 1u);
    const std::string& name = backups[0];
    // base + "-yyyymmdd-hhmmss"
    ASSERT_EQ(name.size(), base.size() + 16) << name;
    EXPECT_EQ(name.compare(0, base.size() + 1, base + "-"), 0);
    // The suffix is 1 + 8 + 1 + 6 = 16 characters: a dash at base.size(), eight date digits, and
    // the second dash at base.size() + 9.
    EXPECT_EQ(name[base.size() + 9], '-');
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        if (i != base.size() + 9) {
            EXPECT_TRUE(isdigit(static_cast<unsigned char>(name[i]))) << name;
        }
    }
    EXPECT_EQ(split_log_lines(read_file(dir + "/" + name)).back().substr(19), "*a");
    // The report that set off the rotation goes to the new file, not to the backup.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"*b"});
}

TEST(LogFile, TruncateAtFirstOpen) {
    log_capture log;
    write_file(log.path(), "old content\n");
    qo_log_set_truncate_at_first_open(1);
    qo_log_error("fresh");
    auto lines = log.lines();
    // A header and the report; the old content was cut away by the open.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(19), "*fresh");
    // Cleared by that open: a later reopen appends again.
    qo_log_set_path(log.path().c_str());
    qo_log_error("appended");
    // Setting the path again makes the next report reopen the file, which adds a second header: 2
    // + 2 = 4 lines. A second truncation would have left 2.
    EXPECT_EQ(log.lines().size(), 4u);
}

TEST(LogFile, HeaderTextAndNoHeader) {
    log_capture log;
    qo_log_set_header_text("custom header");
    qo_log_error("x");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The custom text replaces the whole standard header, program path and settings included, but
    // the stamp and the mark stay.
    EXPECT_EQ(lines[0].substr(19), " custom header");
    log.clear();
    qo_log_set_header_enabled(0);
    qo_log_error("y");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"*y"});
}

TEST(LogFile, PathOf260BytesOrMoreIsNeverOpened) {
    temp_dir dir;
    log_capture log;
    std::string prefix = dir.path() + "/";
    // Keeps the two subtractions below from wrapping round, since the sizes are unsigned.
    ASSERT_LT(prefix.size(), 200u);
    // 259 characters and the terminating zero make 260 bytes, the longest path accepted; the other
    // path is one character longer.
    std::string fits = prefix + std::string(259 - prefix.size(), 'a');
    std::string too_long = prefix + std::string(260 - prefix.size(), 'b');
    qo_log_set_path(too_long.c_str());
    qo_log_error("dropped");
    EXPECT_FALSE(exists(too_long));
    qo_log_set_path(fits.c_str());
    qo_log_error("kept");
    EXPECT_TRUE(exists(fits));
}

TEST(LogFile, SetPathAndChosenPath) {
    char path[QO_LOG_PATH_SIZE];
    {
        // The inner scope matters: when the capture is destroyed the log goes back to the path
        // chosen at start-up, which is checked after it.
        log_capture log;
        qo_log_get_path(path);
        EXPECT_EQ(log.path(), path);
    }
    qo_log_get_path(path);
    EXPECT_STREQ(path, qo_log_chosen_path());
}

TEST(LogFile, ChosenAtStartUpFromTheExecutable) {
    // Beside this test program (its folder is writable in the build) or in the
    // temporary folder, always under the program's base name (without ".exe").
    std::string exe = module_path();
    // Either separator is accepted. Without one, find_last_of gives npos, and npos + 1 wraps to 0,
    // so the whole text is the base name.
    std::string base = exe.substr(exe.find_last_of("/\\") + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0)
        base.resize(base.size() - 4);
    std::string chosen = qo_log_chosen_path();
    // Five characters more than the base name are ".log" and a separator; the check also keeps the
    // index arithmetic below from wrapping.
    ASSERT_GT(chosen.size(), base.size() + 5);
    EXPECT_EQ(chosen.substr(chosen.size() - base.size() - 4), base + ".log");
    EXPECT_NE(std::string("/\\").find(chosen[chosen.size() - base.size() - 5]), std::string::npos) << chosen;
}

TEST(LogFile, PathInTheAnsiCodePageNamesTheHostFile) {
    temp_dir dir;
    log_capture log;
    // ログ.log: Shift-JIS here, the host's own form of the name there.
    std::string ansi = dir.path() + "/\x83\x8D\x83\x4F.log";
    qo_log_set_path(ansi.c_str());
    qo_log_error("named");
    // The file is looked up by its UTF-8 name through the host's own calls, so it is found only if
    // the log converted the name when creating it.
    std::vector<std::string> lines = split_log_lines(read_host_file(dir.path(), u8"ログ.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(19), "*named");
}

#ifndef _WIN32  // Linux only: needs file modes
TEST(LogFile, FailedReopenAfterRotationDropsReportsUntilAnOpenSucceeds) {
    temp_dir dir;
    log_capture log;
    std::string work = dir.file("work");
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    make_world_accessible(work);
    // Set by chmod because mkdir's mode is narrowed by the umask. The ordinary user must be able
    // to create both the log and its backup in this folder.
    ASSERT_EQ(chmod(work.c_str(), 01777), 0);
    std::string path = work + "/x.log";
    // Read-only files stop only an ordinary user: the steps run as one.
    int result = run_unprivileged([&path] {
        qo_log_set_path(path.c_str());
        qo_log_error("a");
        // The codes returned from here tell a failed preparation step apart from a log that
        // behaves wrongly.
        if (chmod(path.c_str(), 0444) != 0) {
            return 1;
        }
        qo_log_set_size(1);
        qo_log_error("b");  // rotates: the copy is made, the reopen fails
        qo_log_error("c");  // still closed: dropped
        if (chmod(path.c_str(), 0644) != 0) {
            return 2;
        }
        // With the size still at 1, "d" would rotate again instead of being appended.
        qo_log_set_size(100000);
        qo_log_error("d");  // opened again, appending
        return 0;
    });
    ASSERT_EQ(result, 0);
    auto lines = split_log_lines(read_file(path));
    // The header, "a" and "d". The failed reopen cut nothing from the file, "b" and "c" are lost,
    // and the later open adds no second header.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(log_line_is_header(lines[0]));
    EXPECT_EQ(lines[1].substr(19), "*a");
    EXPECT_EQ(lines[2].substr(19), "*d");
    auto backup = split_log_lines(read_file(path + ".1"));
    // The copy was complete before the reopen failed, so "a" is in both files.
    ASSERT_EQ(backup.size(), 2u);
    EXPECT_EQ(backup[1].substr(19), "*a");
}
#endif

TEST(LogFile, ObjectStartsWithTheStandardSettings) {
    // A separate object, not the log that the qo_log_* calls write to; making it opens no file.
    // Its lognum and size are the 2 and 100000 that the header tests expect.
    qo_log_file other;
    EXPECT_EQ(other.m_file, nullptr);
    EXPECT_EQ(other.m_enabled, 1);
    EXPECT_EQ(other.m_lognum, 2);
    EXPECT_EQ(other.m_size, 100000);
    EXPECT_EQ(other.m_time_stamped, 0);
    EXPECT_EQ(other.m_header_pending, 1);
    EXPECT_EQ(other.m_truncate_at_first_open, 0);
    EXPECT_EQ(other.m_header_enabled, 1);
    EXPECT_TRUE(other.m_header_text.is_empty());
    EXPECT_STREQ(other.m_path, qo_log_chosen_path());
}

#ifndef _WIN32  // Linux only: needs fork
TEST(LogFile, ProcessEndClosesTheLogCleanly) {
    temp_dir dir;
    std::string path = dir.file("end.log");
    // Text still buffered at the fork would be held by both processes and printed twice, since the
    // child's std::exit flushes its copy.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        qo_log_set_path(path.c_str());
        qo_log_error("last words");
        std::exit(7);  // static destruction: the log goes before the library strings
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A crash during static destruction would end the child by a signal and fail here; the code 7
    // then shows that the child got as far as its own exit call.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(split_log_lines(read_file(path)).back().substr(19), "*last words");
}

// A process whose other thread is still reporting while the log is
// destroyed at exit; returns the child's wait status.
int exit_while_reporting(const std::string& path, const char* filler) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        qo_log_set_path(path.c_str());
        // Large enough that no rotation happens, so each report of the run can be looked for in
        // one file.
        qo_log_set_size(100000000);
        // Static so that the lambda can use both without capturing them. Neither has a destructor
        // that does anything, so the thread may go on using them during exit. The parent never
        // runs these lines, so text is set afresh in each child.
        static std::atomic<int> written(0);
        static const char* text = filler;
        std::thread([] {
            for (;;) {
                qo_log_error("late %s", text);
                written.fetch_add(1);
            }
        }).detach();
        // Waits for 20 finished reports, which with the header gives the minimum of 21 lines that
        // the test asks for.
        while (written.load() < 20) {
            std::this_thread::yield();
        }
        std::exit(7);
    }
    int status = -1;
    // If the fork failed, status stays -1, which WIFEXITED does not take for a normal exit, so the
    // caller's check fails.
    if (pid > 0) {
        waitpid(pid, &status, 0);
    }
    return status;
}

TEST(LogFile, ReporterStillRunningAtProcessEndIsDropped) {
    // A plain array: static destruction must leave the reporting thread's text alone.
    static char filler[4097];
    // Fills 4096 characters; the last byte keeps the zero of static storage and ends the text.
    std::memset(filler, 'z', sizeof filler - 1);
    // The moment of the exit falls anywhere in a report: several runs make
    // it likely that one falls between two of the report's writes.
    for (int run = 0; run < 30; ++run) {
        temp_dir dir;
        std::string path = dir.file("late.log");
        int status = exit_while_reporting(path, filler);
        ASSERT_TRUE(WIFEXITED(status))
            << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 7);
        // The report under way when the log closed was finished first; none after it began.
        std::string all = read_file(path);
        ASSERT_FALSE(all.empty());
        // A report cut off part way would leave the file without its final line end.
        EXPECT_EQ(all.back(), '\n') << "run " << run;
        auto lines = split_log_lines(all);
        ASSERT_GE(lines.size(), 21u);
        EXPECT_TRUE(log_line_is_header(lines[0])) << lines[0];
        for (size_t i = 1; i < lines.size(); ++i) {
            // Each line is compared whole, 19 + 6 + 4096 = 4121 characters, so a gap or a mixed-in
            // piece anywhere in it shows.
            ASSERT_EQ(lines[i].substr(19), "*late " + std::string(filler))
                << "run " << run << ", line " << i << " of " << lines.size();
        }
    }
}
#endif

// ---- Two processes, one log -------------------------------------------------

// Starts two processes that each write `count` numbered reports into the log
// at `path` together; true when both ran to their end.
#ifdef _WIN32
std::string handle_text(HANDLE h) {
    // An inherited handle has the same value in the child, so its number can travel on the command
    // line. Windows handles carry 32 significant bits, so unsigned long loses nothing.
    return std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
}

bool two_writers(const std::string& path, int count) {
    // The TRUE makes both handles inheritable; without it the numbers passed to the writers would
    // mean nothing there.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Starts at 0 with room for 2, one count for each writer that reports itself ready.
    HANDLE ready = CreateSemaphoreA(&inherit, 0, 2, nullptr);
    // Manual reset and not yet set: one SetEvent releases both writers, also one that starts
    // waiting later. An automatic reset would let just one through.
    HANDLE go = CreateEventA(&inherit, TRUE, FALSE, nullptr);
    if (ready == nullptr || go == nullptr) {
        return false;
    }
    std::string program = ORVIK_LOG_WRITER_EXE;
    std::replace(program.begin(), program.end(), '/', '\\');
    // Zeroed, so that a null hProcess marks a writer that was never started.
    PROCESS_INFORMATION processes[2] = {};
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        std::string command = "\"" + program + "\" \"" + path + "\" " + (i == 0 ? "A" : "B") + " " +
                              std::to_string(count) + " " + handle_text(ready) + " " + handle_text(go);
        STARTUPINFOA info;
        ZeroMemory(&info, sizeof info);
        info.cb = sizeof info;
        // CreateProcess may write into the command line, so it gets the string's own buffer and
        // not c_str(). The TRUE passes on the inheritable handles.
        ok = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &info,
                            &processes[i]) != 0;
    }
    // Both started (a program under Wine takes a while to), then both begin at once.
    for (int i = 0; i < 2 && ok; ++i) {
        ok = WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;
    }
    // Done even after a failure, so that a writer already started is let go and the endless wait
    // below can finish.
    SetEvent(go);
    for (PROCESS_INFORMATION& p : processes) {
        if (p.hProcess == nullptr) {
            continue;
        }
        DWORD code = 1;
        // The earlier result is tested last, so that each started process is waited for even when
        // something has already failed.
        ok = WaitForSingleObject(p.hProcess, INFINITE) == WAIT_OBJECT_0 &&
             GetExitCodeProcess(p.hProcess, &code) && code == 0 && ok;
        CloseHandle(p.hProcess);
        CloseHandle(p.hThread);
    }
    CloseHandle(go);
    CloseHandle(ready);
    return ok;
}
#else
bool two_writers(const std::string& path, int count) {
    int go[2];
    if (pipe(go) != 0) {
        return false;
    }
    std::fflush(nullptr);
    pid_t children[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            // With its own copy of the write end closed, a child sees the end of the pipe and
            // leaves with 3 if the parent goes away, instead of waiting forever.
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 1) {
                _exit(3);
            }
            write_numbered_reports(path, i == 0 ? "A" : "B", count);
            // Leaves at once, without running the exit handlers and static destructors inherited
            // from the test program.
            _exit(0);
        }
    }
    close(go[0]);
    bool ok = children[0] > 0 && children[1] > 0;
    // The write comes before the test of ok, so a lone child still gets its byte when the other
    // fork failed. One byte is meant for each reader.
    ok = write(go[1], "gg", 2) == 2 && ok;  // both begin at once
    close(go[1]);
    for (pid_t child : children) {
        int status = -1;
        if (child > 0) {
            // waitpid comes first in the chain for the same reason: both children are collected
            // whatever the result so far.
            ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
        }
    }
    return ok;
}
#endif

TEST(SharedLog, TwoProcessesWriteThroughRotationsWithoutLosingALine) {
    temp_dir dir;
    std::string path = dir.file("shared.log");
    const int count = 1000;
    ASSERT_TRUE(two_writers(path, count));

    // Counts each message, mark included and stamp removed, over the live log and its backups
    // together.
    std::map<std::string, int> seen;
    int backups = 0;
    for (int n = 0; n <= k_shared_log_backups; ++n) {
        std::string name = n == 0 ? path : path + "." + std::to_string(n);
        // How many backups exist depends on how the run went, so a missing number is skipped and
        // not failed.
        if (!exists(name)) {
            continue;
        }
        backups += n > 0;
        std::string text = read_file(name);
        // A write placed beyond the end of a file that was just cut short leaves a gap, and such a
        // gap reads as zero bytes.
        EXPECT_EQ(text.find('\0'), std::string::npos) << name << " holds a zero byte";
        if (text.empty()) {
            ADD_FAILURE() << name << " is empty";
            continue;
        }
        EXPECT_EQ(text.back(), '\n') << name;
        auto lines = split_log_lines(text);
        if (n > 0) {
            // Each backup was a whole log, begun by the header of a rotation or of the first open.
            EXPECT_TRUE(log_line_is_header(lines[0])) << name << ": " << lines[0];
        }
        for (const std::string& line : lines) {
            if (log_line_is_header(line)) {
                continue;
            }
            if (!log_line_has_stamp(line)) {
                ADD_FAILURE() << name << ": a broken line: " << line;
                continue;
            }
            ++seen[line.substr(19)];
        }
    }
    EXPECT_GE(backups, 10);                    // rotated many times while both wrote
    // Had the limit been reached, old files might have been dropped in the normal way, and a
    // missing line would prove nothing.
    EXPECT_LT(backups, k_shared_log_backups);  // and none was dropped
    for (const char* writer : {"A", "B"}) {
        for (int i = 0; i < count; ++i) {
            std::string message = "*" + numbered_report(writer, i);
            // 0 means a lost line and 2 a doubled one. Erasing what was expected leaves only
            // strangers for the last loop.
            EXPECT_EQ(seen[message], 1) << message;
            seen.erase(message);
        }
    }
    for (const auto& rest : seen) {
        ADD_FAILURE() << "a line neither process wrote: " << rest.first;
    }
}

// ---- Path choice ---------------------------------------------------------

TEST(LogPath, BesideAWritableExecutableFolder) {
    temp_dir dir;
    struct row {
        const char* exe;
        const char* log;
    };
    // Only the last suffix is replaced, so "sim.v2.bin" keeps its ".v2"; a name without a suffix
    // simply gains ".log".
    const row rows[] = {{"Orvik", "Orvik.log"}, {"Orvik.exe", "Orvik.log"}, {"sim.v2.bin", "sim.v2.log"}};
    for (const row& r : rows) {
        std::string exe = dir.file(r.exe);
        char out[QO_LOG_PATH_SIZE];
        // The result is 1 when the log goes beside the executable and 0 otherwise. The executable
        // itself need not exist.
        EXPECT_EQ(qo_log_choose_path_for(exe.c_str(), out), 1) << r.exe;
        EXPECT_EQ(std::string(out), dir.file(r.log)) << r.exe;
    }
    EXPECT_TRUE(names_in(dir.path()).empty());  // the probe file is gone
}

TEST(LogPath, UnknownExecutablePathLeavesTheLogClosed) {
    for (const char* exe : {static_cast<const char*>(nullptr), ""}) {
        char out[QO_LOG_PATH_SIZE];
        // Filled beforehand to show that the function empties the buffer itself and does not leave
        // it as it was.
        std::strcpy(out, "unchanged");
        EXPECT_EQ(qo_log_choose_path_for(exe, out), 0);
        EXPECT_STREQ(out, "");
    }
}

TEST(LogPath, ExistingProbeNamedFileIsReplacedAndRemoved) {
    temp_dir dir;
    // The write probe is the base name followed by "._W_"; a leftover of that name must neither
    // block the folder nor survive.
    write_file(dir.file("Orvik._W_"), "left by a crash");
    char out[QO_LOG_PATH_SIZE];
    EXPECT_EQ(qo_log_choose_path_for(dir.file("Orvik").c_str(), out), 1);
    EXPECT_TRUE(names_in(dir.path()).empty());
}

#ifndef _WIN32  // Linux only: the private per-user folder under TMPDIR, links and modes
// Gives the folder with its closing separator, so callers append a file name directly; empty when
// there is no usable folder.
std::string temp_folder() {
    char temp[MAX_PATH + 2] = {0};
    DWORD n = GetTempPathA(MAX_PATH + 1, temp);
    return n == 0 ? std::string() : std::string(temp);
}

// Sets an environment variable for the life of the object.
class scoped_env {
public:
    // A null value unsets the variable for the object's life, which differs from setting it to an
    // empty text.
    scoped_env(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        // Kept apart from the value, because a variable that was unset must be unset again and not
        // restored as empty.
        m_had_old = old != nullptr;
        m_old = old != nullptr ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~scoped_env() {
        if (m_had_old) {
            setenv(m_name.c_str(), m_old.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had_old = false;
};

// Points the temporary folder into the test's own folder for its duration,
// open to the unprivileged user so that its private folder can be made there;
// the user's own folder for the log is where none can be made (a file).
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_tmp = m_dir.file("tmp");
        ASSERT_EQ(mkdir(m_tmp.c_str(), 0700), 0);
        make_world_accessible(m_tmp);
        // The sticky, world-writable mode of a usual temporary folder, set by chmod because the
        // umask would strip bits from mkdir's mode.
        ASSERT_EQ(chmod(m_tmp.c_str(), 01777), 0);
        m_tmp_env.reset(new scoped_env("TMPDIR", m_tmp.c_str()));
        write_file(m_dir.file("no-state"), "");
        m_state_env.reset(new scoped_env("XDG_STATE_HOME", m_dir.file("no-state").c_str()));
    }
    void TearDown() override {
        m_state_env.reset();
        m_tmp_env.reset();
    }
    temp_dir m_dir;
    std::string m_tmp;
    // Held by pointer because the values depend on paths that exist only once SetUp has run.
    std::unique_ptr<scoped_env> m_tmp_env;
    std::unique_ptr<scoped_env> m_state_env;
};

TEST_F(TempFolder, UnwritableFolderSendsTheLogToTheTemporaryFolder) {
    std::string exe_dir = m_dir.file("bin");
    ASSERT_EQ(mkdir(exe_dir.c_str(), 0755), 0);
    make_world_accessible(exe_dir);
    // Takes the write permission away from the owner too. Root would ignore that, which is why the
    // choice is made as an ordinary user.
    ASSERT_EQ(chmod(exe_dir.c_str(), 0555), 0);
    std::string exe = exe_dir + "/Orvik";
    std::string tmp = m_tmp;
    int result = run_unprivileged([&exe, &exe_dir, &tmp] {
        char out[QO_LOG_PATH_SIZE];
        if (qo_log_choose_path_for(exe.c_str(), out) != 0) {
            return 1;
        }
        std::string temp = temp_folder();
        // The slash is part of the comparison, so a neighbouring folder whose name merely begins
        // the same does not match.
        if (temp.empty() || temp.compare(0, tmp.size() + 1, tmp + "/") != 0) {
            return 2;
        }
        if (std::string(out) != temp + "Orvik.log") {
            return 3;
        }
        return names_in(exe_dir).empty() ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(TempFolder, PlantedLinkIsLeftAlone) {
    std::string victim = m_dir.file("victim");
    write_file(victim, "precious");
    std::string exe_dir = m_dir.file("bin");
    ASSERT_EQ(mkdir(exe_dir.c_str(), 0700), 0);
    // Two links stand where the probes would go: this one leads to an existing file, the next to a
    // name that does not exist. Writing through the first would destroy the file; through the
    // second it would create one.
    ASSERT_EQ(symlink(victim.c_str(), (exe_dir + "/Orvik._W_").c_str()), 0);
    ASSERT_EQ(symlink(m_dir.file("created").c_str(), (exe_dir + "/Other._W_").c_str()), 0);

    char out[QO_LOG_PATH_SIZE];
    EXPECT_EQ(qo_log_choose_path_for((exe_dir + "/Orvik").c_str(), out), 0);
    std::string temp = temp_folder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(std::string(out), temp + "Orvik.log");
    EXPECT_EQ(read_file(victim), "precious");
    struct stat st;
    ASSERT_EQ(lstat((exe_dir + "/Orvik._W_").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A dangling link creates nothing at its target.
    EXPECT_EQ(qo_log_choose_path_for((exe_dir + "/Other.exe").c_str(), out), 0);
    EXPECT_FALSE(exists(m_dir.file("created")));
    EXPECT_TRUE(exists(exe_dir + "/Other._W_"));
}

TEST_F(TempFolder, LongExecutablePathIsHandledWhole) {
    std::string exe = m_dir.path();
    // 300 times "/d" adds 600 characters, far beyond MAX_PATH, so a path cut to a fixed buffer
    // would lose the base name at its end.
    for (int i = 0; i < 300; ++i) {
        exe += "/d";  // no such folders: the probe fails
    }
    exe += "/Orvik";
    char out[QO_LOG_PATH_SIZE];
    EXPECT_EQ(qo_log_choose_path_for(exe.c_str(), out), 0);
    EXPECT_EQ(std::string(out), temp_folder() + "Orvik.log");
}

TEST_F(TempFolder, TheTemporaryFolderIsPrivate) {
    std::string temp = temp_folder();
    ASSERT_FALSE(temp.empty());
    ASSERT_EQ(temp.compare(0, m_tmp.size() + 1, m_tmp + "/"), 0) << temp;
    struct stat st;
    // The closing separator is removed because lstat would follow a link named with a slash after
    // it.
    ASSERT_EQ(lstat(temp.substr(0, temp.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    // Masks the permission bits of group and others: none may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(TempFolder, NoSafeTemporaryFolderLeavesTheLogClosed) {
    // Another user's link in place of our private folder: refused.
    std::string elsewhere = m_dir.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // The private folder is named after the user id, so for id 1000 the link is "orvik-1000".
    ASSERT_EQ(symlink(elsewhere.c_str(), (m_tmp + "/orvik-" + std::to_string(geteuid())).c_str()), 0);
    std::string exe_dir = m_dir.file("bin");
    ASSERT_EQ(mkdir(exe_dir.c_str(), 0700), 0);
    // Blocks the place beside the executable as well. The fixture already rules out the user's
    // state folder, so no candidate remains.
    ASSERT_EQ(symlink(m_dir.file("nowhere").c_str(), (exe_dir + "/Orvik._W_").c_str()), 0);
    char out[QO_LOG_PATH_SIZE];
    strcpy(out, "unchanged");
    EXPECT_EQ(qo_log_choose_path_for((exe_dir + "/Orvik").c_str(), out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(names_in(elsewhere).empty());
    log_capture log;
    // An empty path keeps the log closed: the report is dropped and no file appears in either
    // folder.
    qo_log_set_path(out);
    qo_log_error("dropped");
    EXPECT_TRUE(names_in(elsewhere).empty());
    EXPECT_TRUE(names_in(exe_dir).size() == 1);
}

// The user's own folder for the log: the state folder of the desktop's
// base-folder rules, here inside the test's temporary folder.
class UserFolder : public TempFolder {
protected:
    void SetUp() override {
        // The base fixture must run first: it creates m_tmp and saves the old value of the
        // variable overwritten below.
        TempFolder::SetUp();
        // Named but not created, so the chooser has to make this folder and the one inside it.
        m_state = m_tmp + "/state";
        // The fixture's own setting puts the value from before back at the end.
        setenv("XDG_STATE_HOME", m_state.c_str(), 1);
    }
    std::string m_state;
};

TEST_F(UserFolder, UnwritableFolderSendsTheLogToTheUsersStateFolder) {
    std::string exe_dir = m_dir.file("bin");
    ASSERT_EQ(mkdir(exe_dir.c_str(), 0755), 0);
    make_world_accessible(exe_dir);
    ASSERT_EQ(chmod(exe_dir.c_str(), 0555), 0);
    std::string exe = exe_dir + "/Orvik";
    std::string state = m_state;
    int result = run_unprivileged([&exe, &exe_dir, &state] {
        char out[QO_LOG_PATH_SIZE];
        if (qo_log_choose_path_for(exe.c_str(), out) != 0) {
            return 1;
        }
        if (std::string(out) != state + "/orvik/Orvik.log") {
            return 2;
        }
        // Made for the user alone, the folders above it too.
        struct stat st;
        for (const std::string& folder : {state, state + "/orvik"}) {
            if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
                (st.st_mode & 077) != 0) {
                return 3;
            }
        }
        return names_in(exe_dir).empty() ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(UserFolder, InstalledProgramLogsInTheUsersStateFolderAndProbesNothing) {
    // Under /usr, whoever may write there (root may): the package's folder is the system's.
    const std::string base = "Orvik-" + std::to_string(getpid());
    for (const char* folder : {"/usr/lib/orvik", "/usr/bin", "/usr/local/bin"}) {
        std::string exe = std::string(folder) + "/" + base;
        char out[QO_LOG_PATH_SIZE];
        EXPECT_EQ(qo_log_choose_path_for(exe.c_str(), out), 0) << exe;
        EXPECT_EQ(std::string(out), m_state + "/orvik/" + base + ".log") << exe;
        // The process id in the base name keeps a file that happens to exist in these system
        // folders from being mistaken for a probe.
        EXPECT_FALSE(exists(exe + "._W_")) << exe;
    }
}

TEST_F(UserFolder, WithoutTheSettingTheStateFolderIsInTheHomeFolder) {
    std::string home = m_tmp + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    scoped_env home_env("HOME", home.c_str());
    // Unset, relative and empty all count as no setting and lead to the home folder. The cast
    // gives the list one element type.
    for (const char* setting : {static_cast<const char*>(nullptr), "relative/state", ""}) {
        scoped_env state_env("XDG_STATE_HOME", setting);
        char out[QO_LOG_PATH_SIZE];
        EXPECT_EQ(qo_log_choose_path_for("/usr/bin/Orvik", out), 0);
        EXPECT_EQ(std::string(out), home + "/.local/state/orvik/Orvik.log") << (setting ? setting : "unset");
    }
}

TEST_F(UserFolder, PlantedLinkOrForeignFolderFallsBackToTheTemporaryFolder) {
    ASSERT_EQ(mkdir(m_state.c_str(), 0700), 0);
    make_world_accessible(m_state);
    ASSERT_EQ(chmod(m_state.c_str(), 01777), 0);
    std::string elsewhere = m_dir.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // The state folder itself is usable here; only the "orvik" entry in it is a link, and the
    // chooser must not follow it.
    ASSERT_EQ(symlink(elsewhere.c_str(), (m_state + "/orvik").c_str()), 0);
    char out[QO_LOG_PATH_SIZE];
    EXPECT_EQ(qo_log_choose_path_for("/usr/bin/Orvik", out), 0);
    EXPECT_EQ(std::string(out), temp_folder() + "Orvik.log");
    EXPECT_TRUE(names_in(elsewhere).empty());

    // A folder of root's, seen by another user; or one that others may enter.
    ASSERT_EQ(unlink((m_state + "/orvik").c_str()), 0);
    ASSERT_EQ(mkdir((m_state + "/orvik").c_str(), 0700), 0);
    // Only root can take on another user for the check; otherwise this part is skipped.
    if (running_as_root()) {
        int result = run_unprivileged([] {
            char theirs[QO_LOG_PATH_SIZE];
            qo_log_choose_path_for("/usr/bin/Orvik", theirs);
            return std::string(theirs) == temp_folder() + "Orvik.log" ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    }
    // Now the folder belongs to the caller, but others may enter it, which is enough to refuse it.
    ASSERT_EQ(chmod((m_state + "/orvik").c_str(), 0755), 0);
    EXPECT_EQ(qo_log_choose_path_for("/usr/bin/Orvik", out), 0);
    EXPECT_EQ(std::string(out), temp_folder() + "Orvik.log");
}

#endif

TEST(LogPath, InsideTheProgramFilesFolderTheLogGoesToTheUsersFolder) {
#ifndef _WIN32
    temp_dir state;
    // Declared after the folder, so the variable is restored before the folder it names is
    // removed.
    scoped_env state_env("XDG_STATE_HOME", state.path().c_str());
#endif
    char programs[MAX_PATH + 1] = {0};
    char local[MAX_PATH + 1] = {0};
    ASSERT_TRUE(
        SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programs)));
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathAndSubDirA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                                    SHGFP_TYPE_CURRENT, nullptr, local)));
    std::string folder = std::string(programs) + "\\Orvik-test-" + std::to_string(getpid());
#ifdef _WIN32
    // A folder there that this user may write to (an administrator's, or any under Wine).
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const char* own = "\\Orvik\\";
#else
    const char* own = "/orvik/";
#endif
    char out[QO_LOG_PATH_SIZE];
    // The result is 0 although the folder may well be writable: lying under the program files
    // folder decides it.
    EXPECT_EQ(qo_log_choose_path_for((folder + "\\Orvik.exe").c_str(), out), 0);
    EXPECT_EQ(std::string(out), std::string(local) + own + "Orvik.log");
#ifdef _WIN32
    // No probe file may be left there; RemoveDirectory also needs the folder to be empty.
    EXPECT_EQ(GetFileAttributesA((folder + "\\Orvik._W_").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA(folder.c_str());
#endif
}

TEST(LogPath, TooLongForThePathFieldIsNeverOpened) {
    temp_dir dir;
    // The name stays within the usual 255-byte limit for one file name even with a four-character
    // suffix (254), so it is the whole path that gets too long.
    std::string exe = dir.path() + "/" + std::string(250, 'p');
    char out[QO_LOG_PATH_SIZE];
    qo_log_choose_path_for(exe.c_str(), out);
    EXPECT_LT(std::strlen(out), static_cast<size_t>(QO_LOG_PATH_SIZE));
    // The chosen path is written out whole, past the 259 characters the log accepts, and it is the
    // later open that refuses it.
    EXPECT_GE(std::strlen(out), static_cast<size_t>(MAX_PATH));
    log_capture log;
    qo_log_set_path(out);
    qo_log_error("dropped");
    EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
