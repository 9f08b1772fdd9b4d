// The parts of a path and the same path with another extension.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "named_folder.h"
#include "path.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace {

// Checks how a path is split into its parts and how its extension is exchanged. A table is run
// through the split first; later tests pin down what a table of texts cannot show: that views
// point into the path's own storage, how null differs from no argument, and where long results are
// cut. A successful with_extension replaces the result of an earlier call, while a refused one
// leaves it readable, so the order of calls matters there.
struct parts_row {
    const char* path;
    const char* file_name;
    // Given without its dot; empty both when the name has no dot and when it ends in one.
    const char* extension;
    // Ends before the last dot of the file name, so "archive.tar.gz" gives "archive.tar" and
    // ".profile" gives an empty base.
    const char* base_name;
    // Counts bytes through the last separator, that one included: "C:\dir\" is 3 + 4 = 7. Zero
    // means the path has no directory part.
    int directory_length;
};

// The dot in "my.dir" belongs to a directory and must not start an extension. In the double-byte
// rows the length counts bytes: 3 for the drive, 2 for the character, 1 for the separator make 6.
const parts_row parts_rows[] = {
    {"C:\\dir\\prog.exe", "prog.exe", "exe", "prog", 7},
    {"C:/dir/prog.exe", "prog.exe", "exe", "prog", 7},
    {"prog.exe", "prog.exe", "exe", "prog", 0},
    {"C:\\dir\\archive.tar.gz", "archive.tar.gz", "gz", "archive.tar", 7},
    {"C:\\my.dir\\prog", "prog", "", "prog", 10},
    {"C:\\dir\\", "", "", "", 7},
    {"C:\\dir\\.profile", ".profile", "profile", "", 7},
    {"C:\\dir\\prog.", "prog.", "", "prog", 7},
    {"", "", "", "", 0},
    {"/usr/lib/orvik/Orvik", "Orvik", "", "Orvik", 15},
    {"C:\\dir/sub\\x.y", "x.y", "y", "x", 11},
    // 表 (0x95 0x5C) and ソ (0x83 0x5C) end in a backslash value but are no separator.
    {"C:\\\x95\x5C\\\x83\x5C.exe", "\x83\x5C.exe", "exe", "\x83\x5C", 6},
    {"\x95\x5C.txt", "\x95\x5C.txt", "txt", "\x95\x5C", 0},
};

TEST(Path, PartsTable) {
    for (const parts_row& r : parts_rows) {
        qo_path p(r.path);
        EXPECT_STREQ(p.path(), r.path);
        EXPECT_STREQ(p.file_name(), r.file_name) << r.path;
        EXPECT_STREQ(p.extension(), r.extension) << r.path;
        EXPECT_STREQ(p.base_name(), r.base_name) << r.path;
        EXPECT_EQ(p.directory_length(), r.directory_length) << r.path;
    }
}

TEST(Path, ViewsLieInsideThePath) {
    qo_path p("C:\\dir\\prog.exe");
    // Compares addresses, not text: the name starts after the 7 directory bytes, the extension
    // after 4 + 1 more. The base name cannot be such a view, because the path has no terminator
    // before the dot.
    EXPECT_EQ(p.file_name(), p.path() + 7);
    EXPECT_EQ(p.extension(), p.path() + 12);
}

TEST(Path, NullIsTheEmptyPath) {
    // An explicit null differs from the constructor without arguments, which takes the path of the
    // running program.
    qo_path p(nullptr);
    EXPECT_STREQ(p.path(), "");
    EXPECT_STREQ(p.file_name(), "");
    EXPECT_STREQ(p.extension(), "");
    EXPECT_STREQ(p.base_name(), "");
    EXPECT_EQ(p.directory_length(), 0);
    EXPECT_EQ(p.with_extension(".conf"), nullptr);
}

TEST(Path, WithExtensionTable) {
    struct row {
        const char* path;
        const char* ext;
        const char* expected;  // null: no result
    };
    // A leading dot in the extension stands for the dot already there, and a missing one is
    // supplied. Just one is absorbed this way, so "..x" gives "prog..x". A null or empty extension
    // is refused, and so is an empty path.
    const row rows[] = {
        {"C:\\dir\\prog.exe", ".conf", "C:\\dir\\prog.conf"},
        {"C:\\dir\\prog.exe", ".ini", "C:\\dir\\prog.ini"},
        {"C:\\dir\\prog.exe", "ini", "C:\\dir\\prog.ini"},
        {"C:\\dir\\prog.exe", ".", "C:\\dir\\prog."},
        {"C:\\dir\\prog.exe", "..x", "C:\\dir\\prog..x"},
        {"C:\\dir\\archive.tar.gz", ".ini", "C:\\dir\\archive.tar.ini"},
        {"C:\\dir\\.profile", ".conf", "C:\\dir\\.conf"},
        {"C:\\dir\\prog.", ".conf", "C:\\dir\\prog.conf"},
        // Without a dot in the file name one is put in.
        {"/opt/orvik/Orvik", ".conf", "/opt/orvik/Orvik.conf"},
        {"C:\\my.dir\\prog", "ini", "C:\\my.dir\\prog.ini"},
        {"C:\\dir\\", ".conf", "C:\\dir\\.conf"},
        {"C:\\\x95\x5C\\prog.exe", ".conf", "C:\\\x95\x5C\\prog.conf"},
        {"C:\\dir\\prog.exe", "", nullptr},
        {"C:\\dir\\prog.exe", nullptr, nullptr},
        {"", ".conf", nullptr},
    };
    for (const row& r : rows) {
        qo_path p(r.path);
        const char* result = p.with_extension(r.ext);
        if (r.expected == nullptr) {
            // One row has a null extension, and a null char pointer must not be streamed into the
            // message.
            EXPECT_EQ(result, nullptr) << r.path << " " << (r.ext ? r.ext : "(null)");
        } else {
            ASSERT_NE(result, nullptr) << r.path;
            EXPECT_STREQ(result, r.expected) << r.path << " " << r.ext;
        }
        EXPECT_STREQ(p.path(), r.path);  // the path itself never changes
    }
}

TEST(Path, WithExtensionKeepsOrReplacesItsResult) {
    qo_path p("C:\\dir\\prog.exe");
    const char* conf = p.with_extension(".conf");
    ASSERT_NE(conf, nullptr);
    // conf is held across the two refused calls and read once more before the next successful
    // call, not after it.
    EXPECT_EQ(p.with_extension(nullptr), nullptr);
    EXPECT_EQ(p.with_extension(""), nullptr);
    // A refused call leaves the previous result in place.
    EXPECT_STREQ(conf, "C:\\dir\\prog.conf");
    EXPECT_STREQ(p.with_extension(".ini"), "C:\\dir\\prog.ini");
}

TEST(Path, WithExtensionIsCutAtWholeCharacters) {
    // The directory takes 3 + 31995 + 1 = 31999 bytes, so the full result would have 32005. The
    // cut at 32000 keeps just the "p" of the name: dot and extension are lost, and the call still
    // succeeds.
    std::string path = "C:\\" + std::string(31995, 'd') + "\\p.exe";
    qo_path p(path.c_str());
    const char* result = p.with_extension(".conf");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::strlen(result), 32000u);
    EXPECT_EQ(std::string(result), (path.substr(0, path.size() - 3) + "conf").substr(0, 32000));

    // A double-byte character across the limit is left out whole, never split.
    std::string folder = "C:\\" + std::string(31996, 'd');
    // The folder text is 31999 bytes long, so the first byte of the character would be byte 32000
    // and its second 32001. Dropping both leaves exactly the folder text.
    qo_path q((folder + "\x82\xA0\\p.exe").c_str());
    result = q.with_extension(".conf");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), folder);
}

TEST(Path, BaseNameIsAtMost260Bytes) {
    std::string name(300, 'n');
    qo_path p((name + ".exe").c_str());
    EXPECT_EQ(std::string(p.base_name()), name.substr(0, 260));
    std::string wide;
    for (int i = 0; i < 150; ++i) {
        wide += "\x82\xA0";
    }
    // The single "x" makes the offsets odd. Without it 130 characters would fill the 260 bytes
    // exactly, and the cut would never meet a half character.
    qo_path q(("x" + wide + ".exe").c_str());
    // 1 + 129 * 2 = 259 bytes: the next character would go past 260.
    EXPECT_EQ(std::strlen(q.base_name()), 259u);
}

TEST(Path, ModuleFileNameIsThisProgram) {
    qo_string exe = qo_module_file_name();
    ASSERT_FALSE(exe.is_empty());
    EXPECT_LT(std::strlen(exe.c_str()), static_cast<size_t>(MAX_PATH));
    // Without an argument the path is that of the running program, the same text as
    // qo_module_file_name gives.
    qo_path p;
    EXPECT_STREQ(p.path(), exe.c_str());
#ifdef _WIN32
    const std::string extension = ".exe";
#else
    const std::string extension;
#endif
    // Ties the test to the name of the built program: renaming the test binary means changing it
    // here and in the next check.
    EXPECT_EQ(std::string(p.file_name()), "test_lib" + extension);
    EXPECT_STREQ(p.base_name(), "test_lib");
    EXPECT_GT(p.directory_length(), 0);
    std::string full = exe.c_str();
    // Where programs have no extension nothing is stripped, and ".conf" is simply appended to the
    // full name.
    std::string conf = full.substr(0, full.size() - extension.size()) + ".conf";
    EXPECT_STREQ(p.with_extension(".conf"), conf.c_str());
}

// The folders users unpack the program into, whatever the ANSI code page can
// spell: a name that comes back from qo_ansi_path opens the very file; where
// no form of it exists (here on Linux, whose ANSI code page 932 has no é, and
// whose volumes keep no short names) there is none rather than a stand-in.
TEST(Path, AnsiPathOpensTheFileOrThereIsNone) {
    struct folder_row {
        const char* name;  // UTF-8
        bool linux_spells_it;
    };
    const folder_row rows[] = {
        {"plain", true},
        {u8"ユーザー テスト", true},
        {u8"Café Müller", false},
    };
    temp_dir dir;
    for (const folder_row& row : rows) {
        SCOPED_TRACE(row.name);
        named_folder folder(dir.path(), row.name);
        folder.write("Orvik.conf", "map, x.bmp\n");
        qo_string ansi("unchanged");
        int found = qo_ansi_path(folder.file("Orvik.conf").c_str(), ansi);
#ifdef _WIN32
        const bool expected = true;
#else
        const bool expected = row.linux_spells_it;
#endif
        ASSERT_EQ(expected ? 1 : 0, found) << ansi.c_str();
        if (!found) {
            EXPECT_STREQ("", ansi.c_str());
            continue;
        }
        EXPECT_EQ(nullptr, std::strchr(ansi.c_str(), '?')) << ansi.c_str();
        EXPECT_TRUE(qo_is_file(ansi.c_str())) << ansi.c_str();
        FILE* f = fopen(ansi.c_str(), "rb");
        ASSERT_NE(nullptr, f) << ansi.c_str();
        char text[32] = {0};
        size_t n = fread(text, 1, sizeof text - 1, f);
        fclose(f);
        EXPECT_EQ("map, x.bmp\n", std::string(text, n));
    }
    qo_string none("unchanged");
    EXPECT_EQ(0, qo_ansi_path(nullptr, none));
    EXPECT_STREQ("", none.c_str());
}

// A relative name from the current folder first, then from the folder of the
// file that names it.
TEST(Path, FindBesideTable) {
    temp_dir dir;
    ASSERT_EQ(0, mkdir(dir.file("work").c_str(), 0700));
    ASSERT_EQ(0, mkdir(dir.file("conf").c_str(), 0700));
    ASSERT_EQ(0, mkdir(dir.file("conf/courses").c_str(), 0700));
    write_file(dir.file("conf/courses/loop.bmp"), "beside");
    write_file(dir.file("conf/both.bmp"), "beside");
    write_file(dir.file("work/both.bmp"), "here");
    const std::string conf = dir.file("conf") + "/";
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    ASSERT_EQ(0, chdir(dir.file("work").c_str()));
    struct beside_row {
        const char* what;
        std::string path;
        std::string beside;
        std::string expected;
    };
    const beside_row rows[] = {
        {"beside it", "courses/loop.bmp", conf + "Orvik.conf", conf + "courses/loop.bmp"},
        {"backslashes", "courses\\loop.bmp", conf + "Orvik.conf", conf + "courses\\loop.bmp"},
        {"the current folder first", "both.bmp", conf + "Orvik.conf", "both.bmp"},
        {"nowhere", "courses/none.bmp", conf + "Orvik.conf", "courses/none.bmp"},
        {"absolute", dir.file("conf/none.bmp"), conf + "Orvik.conf", dir.file("conf/none.bmp")},
        {"a drive letter", "C:courses/loop.bmp", conf + "Orvik.conf", "C:courses/loop.bmp"},
        {"a file with no folder", "courses/loop.bmp", "Orvik.conf", "courses/loop.bmp"},
        {"empty", "", conf + "Orvik.conf", ""},
        // The second byte of 表 is 0x5C: the folder ends at the real separator.
        {"a name ending in 0x5C", "courses/loop.bmp", conf + "表.txt", conf + "courses/loop.bmp"},
    };
    for (const beside_row& row : rows) {
        if (row.beside.find("表") != std::string::npos && GetACP() != 932) {
            continue;  // 表 is two characters of another code page
        }
        qo_string found = qo_find_beside(row.path.c_str(), row.beside.c_str());
        EXPECT_EQ(row.expected, std::string(found.c_str())) << row.what;
    }
    EXPECT_TRUE(qo_find_beside(nullptr, conf.c_str()).is_empty());
    ASSERT_EQ(0, chdir(previous));
}

}  // namespace
