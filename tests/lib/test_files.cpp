// File predicates, copy, move and delete, handles, and file information.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "daver32.h"
#include "file_info.h"
#include "linux_only.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

// Makes entries on disk, runs the qo_ predicates, copy, move, delete, handle calls and
// qo_file_info on them, and then looks at the disk itself instead of relying on return values
// alone. The copy, move and delete tables name start states by kind: make() creates the entry and
// path_of() turns the kind into the argument. Read-only cases go through ReadOnly::run, whose
// callback works as an ordinary user and answers with a number, 0 for success. This helper uses
// lstat, so a link counts as existing even when its target does not.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

#ifndef _WIN32  // Linux only: FIFOs, and dot names as hidden files
TEST(FilePredicates, DirectoriesAndRegularFiles) {
    temp_dir dir;
    write_file(dir.file("plain"), "x");
    write_file(dir.file(".hidden"), "x");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);

    // The predicates return attribute bits, not 0 or 1: 16 is the directory bit, 0x20 below is the
    // archive bit, and 0x22 adds the hidden bit for the name with a leading dot.
    EXPECT_EQ(qo_is_directory(dir.path().c_str()), 16);
    EXPECT_EQ(qo_is_directory(dir.file("sub").c_str()), 16);
    EXPECT_EQ(qo_is_directory(dir.file("plain").c_str()), 0);
    EXPECT_EQ(qo_is_directory(dir.file("missing").c_str()), 0);
    EXPECT_EQ(qo_is_directory(""), 0);
    EXPECT_EQ(qo_is_directory(nullptr), 0);

    EXPECT_EQ(qo_is_file(dir.file("plain").c_str()), 0x20);
    EXPECT_EQ(qo_is_file(dir.file(".hidden").c_str()), 0x22);
    EXPECT_EQ(qo_is_file(dir.file("sub").c_str()), 0);
    EXPECT_EQ(qo_is_file(dir.file("missing").c_str()), 0);
    EXPECT_EQ(qo_is_file(dir.file("fifo").c_str()), 0);  // only the system bit
    EXPECT_EQ(qo_is_file(""), 0);
    EXPECT_EQ(qo_is_file(nullptr), 0);
}
#endif

#ifndef _WIN32  // Linux only: FIFOs
TEST(FilePredicates, SystemOnlyEntriesAreRefusedEverywhere) {
    temp_dir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // A copy that simply opened the FIFO for reading would wait for a writer, so the refusal has
    // to come before any open.
    EXPECT_EQ(qo_copy_file(dir.file("fifo").c_str(), dir.file("copy").c_str()), 0);
    EXPECT_EQ(qo_move_file(dir.file("fifo").c_str(), dir.file("moved").c_str()), 0);
    EXPECT_EQ(qo_delete_file(dir.file("fifo").c_str()), 0);
    EXPECT_TRUE(exists(dir.file("fifo")));
    EXPECT_FALSE(exists(dir.file("copy")));
    EXPECT_FALSE(exists(dir.file("moved")));
}
#endif

// What a case starts from: a missing name, a regular file or a directory.
enum class kind { none, null_path, empty_path, missing, file, directory };

// Returns the path for every kind but creates something only for file and directory; with the
// other kinds the name stays free. The mkdir check is an EXPECT because gtest's ASSERT macros need
// a function that returns void.
std::string make(const temp_dir& dir, const char* name, kind k, const char* content) {
    std::string path = dir.file(name);
    if (k == kind::file) {
        write_file(path, content);
    } else if (k == kind::directory) {
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    return path;
}

// Only null_path and empty_path change the argument; none and missing still pass the real path.
// The result may point into the string, so the caller has to keep that string alive during the
// call.
const char* path_of(kind k, const std::string& path) {
    return k == kind::null_path ? nullptr : k == kind::empty_path ? "" : path.c_str();
}

// One start state with the expected results of both operations, shared by CopyTable and MoveTable.
// The name serves only to label a failure.
struct copy_move_row {
    const char* name;
    kind from;
    kind to;
    int copy;
    int move;
};

// The last two columns are the copy and the move result. A regular file in the way is overwritten,
// while a directory in the way is a refusal: the source is not put inside it.
const copy_move_row copy_move_rows[] = {
    {"null source", kind::null_path, kind::none, 0, 0},
    {"empty source", kind::empty_path, kind::none, 0, 0},
    {"missing source", kind::missing, kind::missing, 0, 0},
    {"directory source", kind::directory, kind::missing, 0, 0},
    {"new target", kind::file, kind::missing, 1, 1},
    {"existing target", kind::file, kind::file, 1, 1},
    {"directory target", kind::file, kind::directory, 0, 0},
};

TEST(FileOperations, CopyTable) {
    for (const copy_move_row& r : copy_move_rows) {
        // A new folder for each row, so files left by one row cannot stand in for those of the
        // next.
        temp_dir dir;
        std::string from = make(dir, "from", r.from, "source bytes");
        std::string to = make(dir, "to", r.to, "old target");
        EXPECT_EQ(qo_copy_file(path_of(r.from, from), path_of(r.to, to)), r.copy) << r.name;
        if (r.copy) {
            EXPECT_EQ(read_file(to), "source bytes") << r.name;
            EXPECT_EQ(read_file(from), "source bytes") << r.name;
        } else if (r.to == kind::missing) {
            // A refused copy may not leave even an empty file under a target name that was free
            // before.
            EXPECT_FALSE(exists(to)) << r.name;
        } else if (r.to == kind::directory) {
            EXPECT_EQ(qo_is_directory(to.c_str()), 16) << r.name;
        }
    }
}

TEST(FileOperations, MoveTable) {
    for (const copy_move_row& r : copy_move_rows) {
        temp_dir dir;
        std::string from = make(dir, "from", r.from, "source bytes");
        std::string to = make(dir, "to", r.to, "old target");
        EXPECT_EQ(qo_move_file(path_of(r.from, from), path_of(r.to, to)), r.move) << r.name;
        if (r.move) {
            EXPECT_EQ(read_file(to), "source bytes") << r.name;
            // A successful move leaves one name: the bytes are at the target and the source is
            // gone, unlike after a copy.
            EXPECT_FALSE(exists(from)) << r.name;
        } else {
            // Matters for the directory target, the one row where a regular file is refused: its
            // bytes must still be under the old name.
            if (r.from == kind::file) {
                EXPECT_EQ(read_file(from), "source bytes") << r.name;
            }
            if (r.to == kind::missing) {
                EXPECT_FALSE(exists(to)) << r.name;
            }
        }
    }
}

TEST(FileOperations, MoveOntoItsOwnNameKeepsTheFile) {
    struct row {
        const char* name;
        const char* from;
        const char* to;
    };
    // Four spellings of one file. A move that cleared the target first and compared the names only
    // as text would delete the file itself in the last three rows; "sub/./keep" differs from
    // "sub/keep" as a string but not as a place.
    const row rows[] = {
        {"same name", "sub/keep", "sub/keep"},
        {"dot folder", "sub/keep", "sub/./keep"},
        {"backslash", "sub/keep", "sub\\keep"},
        {"parent folder", "sub/keep", "sub/../sub/keep"},
    };
    for (const row& r : rows) {
        temp_dir dir;
        ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
        write_file(dir.file("sub/keep"), "precious");
        // As the platform's own move: the file stays where it is, and that is a success.
        EXPECT_EQ(qo_move_file(dir.file(r.from).c_str(), dir.file(r.to).c_str()), 1) << r.name;
        EXPECT_EQ(read_file(dir.file("sub/keep")), "precious") << r.name;
    }
}

#ifndef _WIN32  // Linux only: FIFOs
TEST(FileOperations, MoveLeavesASystemOnlyTargetAlone) {
    temp_dir dir;
    write_file(dir.file("from"), "new");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(qo_move_file(dir.file("from").c_str(), dir.file("fifo").c_str()), 0);
    struct stat st;
    // lstat examines the entry without opening it; opening a FIFO would wait for the other end.
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(read_file(dir.file("from")), "new");
}
#endif

TEST(FileOperations, DeleteTable) {
    struct row {
        const char* name;
        kind path;
        int result;
    };
    // A null or empty path gives 1 and a named but missing file gives 0, so a result of 1 does not
    // prove that something was deleted.
    const row rows[] = {
        {"null path", kind::null_path, 1}, {"empty path", kind::empty_path, 1}, {"missing", kind::missing, 0},
        {"directory", kind::directory, 0}, {"regular file", kind::file, 1},
    };
    for (const row& r : rows) {
        temp_dir dir;
        std::string path = make(dir, "victim", r.path, "bytes");
        EXPECT_EQ(qo_delete_file(path_of(r.path, path)), r.result) << r.name;
        if (r.path == kind::file) {
            EXPECT_FALSE(exists(path)) << r.name;
        }
        if (r.path == kind::directory) {
            EXPECT_TRUE(exists(path)) << r.name;
        }
    }
}

// The read-only rows: as root every file is writable, so they run as an
// ordinary user in a folder of that user's own.
class ReadOnly : public ::testing::Test {
protected:
    // The mode is set again with chmod because mkdir's mode is cut by the umask. In 01777 the low
    // bits let every user create files here, and the sticky bit keeps ordinary users from removing
    // each other's.
    void SetUp() override {
        m_work = m_dir.file("work");
        ASSERT_EQ(mkdir(m_work.c_str(), 0700), 0);
        make_world_accessible(m_work);
        ASSERT_EQ(chmod(m_work.c_str(), 01777), 0);
    }
    // Runs `check` with `from` (writable) and `to` (read-only) made by the user that runs it.
    int run(int (*check)(const std::string& from, const std::string& to)) {
        std::string from = m_work + "/from";
        std::string to = m_work + "/to";
        // 90 and 91 mean that making `from` or `to` failed. They lie apart from the 1 to 3 that
        // the checks return, so the number in a failure message names the step.
        return run_unprivileged([&] {
            int fd = open(from.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || write(fd, "new", 3) != 3 || close(fd) != 0) {
                return 90;
            }
            // Mode 0444 binds later opens only. The descriptor that creates the file can still
            // write, which is how a read-only file gets its content.
            fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0 || write(fd, "kept", 4) != 4 || close(fd) != 0) {
                return 91;
            }
            return check(from, to);
        });
    }
    temp_dir m_dir;
    std::string m_work;
};

// Gives "<missing>" when the file cannot be opened, a text no check expects as content. The loop
// ends at 0 for the end of the file and at -1 for an error, so a read error yields the bytes
// collected so far.
std::string contents(const std::string& path) {
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return "<missing>";
    }
    char chunk[64];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

TEST_F(ReadOnly, AttributeIsSeen) {
    // run takes a plain function pointer, so the lambdas passed to it may capture nothing; both
    // paths arrive as arguments.
    EXPECT_EQ(run([](const std::string&, const std::string& to) {
                  // The archive bit 0x20 together with the read-only bit 0x01 makes 0x21 for the
                  // file of mode 0444.
                  return qo_is_file(to.c_str()) == (0x20 | 0x01) ? 0 : 1;
              }),
              0);
}

TEST_F(ReadOnly, CopyRefusesToOverwrite) {
    ORVIK_LINUX_ONLY("Wine run as root overwrites a read-only target");
    // 1 means that the copy was not refused, 2 that it was refused but the target changed all the
    // same.
    EXPECT_EQ(run([](const std::string& from, const std::string& to) {
                  if (qo_copy_file(from.c_str(), to.c_str()) != 0) {
                      return 1;
                  }
                  return contents(to) == "kept" ? 0 : 2;
              }),
              0);
}

TEST_F(ReadOnly, MoveLeavesBothFiles) {
    EXPECT_EQ(run([](const std::string& from, const std::string& to) {
                  if (qo_move_file(from.c_str(), to.c_str()) != 0) {
                      return 1;
                  }
                  if (contents(to) != "kept") {
                      return 2;
                  }
                  return contents(from) == "new" ? 0 : 3;
              }),
              0);
}

TEST_F(ReadOnly, DeleteRefuses) {
    // POSIX lets a user unlink an own file in this folder whatever the file's mode, so there the
    // refusal has to come from looking at the read-only attribute first.
    EXPECT_EQ(run([](const std::string&, const std::string& to) {
                  if (qo_delete_file(to.c_str()) != 0) {
                      return 1;
                  }
                  return contents(to) == "kept" ? 0 : 2;
              }),
              0);
}

TEST(Handles, InvalidHandles) {
    // Both values count as invalid because Win32 calls differ in how they fail: CreateFile gives
    // INVALID_HANDLE_VALUE, others such as CreateEvent give null.
    EXPECT_EQ(qo_is_invalid_handle(nullptr), 1);
    EXPECT_EQ(qo_is_invalid_handle(INVALID_HANDLE_VALUE), 1);

    HANDLE h = INVALID_HANDLE_VALUE;
    // Closing sets the caller's variable to null, so a second close finds nothing to do and still
    // returns 1.
    EXPECT_EQ(qo_close_handle(&h), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(qo_close_handle(&h), 1);
    EXPECT_EQ(h, nullptr);
}

TEST(Handles, CloseAnOpenHandle) {
    temp_dir dir;
    write_file(dir.file("f"), "abc");
    HANDLE h = CreateFileA(dir.file("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(qo_is_invalid_handle(h), 0);
    // A real close is only asked for a nonzero result, since the Win32 convention for success
    // promises no particular value.
    EXPECT_NE(qo_close_handle(&h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(qo_close_handle(&h), 1);
}

TEST(FileInfo, MissingNullAndEmpty) {
    temp_dir dir;
    // The cast gives the list a single element type, const char*; a bare nullptr has a type of its
    // own and the loop would not compile.
    for (const char* path : {static_cast<const char*>(nullptr), "", "/nonexistent-orvik-path/x"}) {
        qo_file_info info(path);
        EXPECT_EQ(info.exists(), 0);
        EXPECT_EQ(info.size(), 0);
    }
    qo_file_info missing(dir.file("missing").c_str());
    EXPECT_EQ(missing.exists(), 0);
    EXPECT_EQ(missing.size(), 0);
    EXPECT_STREQ(missing.path(), dir.file("missing").c_str());
}

TEST(FileInfo, SizesAndTimes) {
    temp_dir dir;
    write_file(dir.file("empty"), "");
    write_file(dir.file("ten"), "0123456789");
    // An empty file and a missing one both report size 0, so only exists() separates them.
    qo_file_info empty(dir.file("empty").c_str());
    EXPECT_EQ(empty.exists(), 1);
    EXPECT_EQ(empty.size(), 0);
    qo_file_info ten(dir.file("ten").c_str());
    EXPECT_EQ(ten.exists(), 1);
    EXPECT_EQ(ten.size(), 10);
    // FILETIME counts 100 ns steps from the year 1601, so a present-day time has a nonzero high
    // half; zero would mean that the field was not filled in.
    EXPECT_NE(ten.write_time().dwHighDateTime, 0u);
    EXPECT_NE(ten.access_time().dwHighDateTime, 0u);
    EXPECT_NE(ten.creation_time().dwHighDateTime, 0u);
}

TEST(FileInfo, DirectoriesCanBeExamined) {
    temp_dir dir;
    qo_file_info info(dir.path().c_str());
    EXPECT_EQ(info.exists(), 1);
}

// Sets the size without writing: a sparse file where the file system allows it.
bool set_size(const std::string& path, long long size) {
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    // Moving the pointer past the end does not change the file; SetEndOfFile makes the new length
    // real, and it is skipped when the move fails.
    bool done = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
#else
    return truncate(path.c_str(), static_cast<off_t>(size)) == 0;
#endif
}

TEST(FileInfo, SizesFrom2GiBAreRefused) {
    temp_dir dir;
    struct row {
        long long size;
        int exists;
        int reported;
    };
    // 0x7FFFFFFF is the largest size a 32-bit int holds. 0x80000000 would turn negative and
    // 0x100000010 would be cut to 16, a believable but wrong size, so both are reported as not
    // existing, with size 0.
    const row rows[] = {{0x7FFFFFFFLL, 1, 0x7FFFFFFF}, {0x80000000LL, 0, 0}, {0x100000010LL, 0, 0}};
    for (const row& r : rows) {
        std::string path = dir.file("sparse");
        // set_size only changes a file that is already there, so an empty one is made first.
        write_file(path, "");
        ASSERT_TRUE(set_size(path, r.size));
        qo_file_info info(path.c_str());
        EXPECT_EQ(info.exists(), r.exists) << r.size;
        EXPECT_EQ(info.size(), r.reported) << r.size;
        unlink(path.c_str());
    }
}

}  // namespace
