// The real orvik-run, run as a user runs it: each output, the same bytes for
// the same input, each failure with its message and exit code.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host.h"
#include "run.h"
#include "run_fixture.h"
#include "temp_dir.h"

namespace {

// ORVIK_COURSES has to expand to a string literal, since it initialises a char array; it names the
// folder that holds loop.bmp.
const char kCourses[] = ORVIK_COURSES;

// Counts line feeds, so a last line without one is not counted and empty text gives 0.
int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) {
        n += c == '\n';
    }
    return n;
}

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 00 28 gives 40. The
// cast to unsigned char comes before the widening because a plain char may be signed, and a byte
// such as 0x89 would then fill the upper bits with ones. The caller makes sure that at + 3 lies
// inside the string.
uint32_t be32(const std::string& b, size_t at) {
    return (uint32_t((unsigned char)b[at]) << 24) | (uint32_t((unsigned char)b[at + 1]) << 16) |
           (uint32_t((unsigned char)b[at + 2]) << 8) | uint32_t((unsigned char)b[at + 3]);
}

// An empty part is found in any text, so an expected part must not be empty or the check passes
// whatever was printed.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives each test a folder with row.bmp already in it. Tests that compare listing() count on that
// file, so another file written in SetUp would have to be added to their expected lists.
class Program : public orvik_run_test {
protected:
    void SetUp() override {
        // 40 x 20: a road along row 10, columns 5 to 30.
        write_file(file("row.bmp"), road_bmp(40, 20, road_row(10, 5, 30)));
    }
};

// R3 goes from x = 10 to 13, L returns to 12, and U is blocked because the road is one pixel high.
// The blocked key still gets a CSV row, with the position unchanged, moved 0 and last_vertical
// still "-", as that column follows moves and not presses.
TEST_F(Program, WritesOneCsvRowPerKeyAPictureOfTheCourseAndASummary) {
    program_result r = run({"row.bmp", "--start", "10,10", "--keys", "R3 L U", "--csv", "a.csv", "--png",
                            "a.png", "--json", "a.json"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(
        "step,key,x,y,moved,move,last_vertical,last_horizontal\n"
        "1,R,11,10,1,straight,-,R\n"
        "2,R,12,10,1,straight,-,R\n"
        "3,R,13,10,1,straight,-,R\n"
        "4,L,12,10,1,straight,-,L\n"
        "5,U,12,10,0,blocked,-,L\n",
        read_file(file("a.csv")));

    std::string png = read_file(file("a.png"));
    // 33 bytes are the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // checksum). This is an ASSERT because the reads below go up to byte 23 without checking the
    // size.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    EXPECT_EQ("IHDR", png.substr(12, 4));
    // The data of IHDR starts at byte 16, after the signature, the chunk length and the chunk
    // type: first the width, then the height.
    EXPECT_EQ(40u, be32(png, 16));
    EXPECT_EQ(20u, be32(png, 20));

    std::string json = read_file(file("a.json"));
    // The five keys are four moves and one blocked press. The bounding box reaches x = 13 although
    // the drive ends at 12, because it covers each position passed and not just the two ends.
    for (const char* part :
         {"\"file\": \"row.bmp\", \"width\": 40, \"height\": 20", "\"inside_size\": 1,",
          "\"start\": {\"x\": 10, \"y\": 10}", "\"end\": {\"x\": 12, \"y\": 10}", "\"keys\": 5,",
          "\"moves\": 4,", "\"blocked\": 1,", "\"straight\": 4,", "\"distance\": 4.000,",
          "\"bounding_box\": {\"left\": 10, \"top\": 10, \"right\": 13, \"bottom\": 10}", "\"forks\": 0,",
          "\"lap\": false,", "\"lap_key\": null"}) {
        EXPECT_TRUE(contains(json, part)) << part << " not in\n" << json;
    }
    // Compares the whole folder, so a temporary file left behind by the run would fail here too.
    EXPECT_EQ((std::vector<std::string>{"a.csv", "a.json", "a.png", "row.bmp"}), listing());
}

// Runs the same drive twice and compares all three reports byte by byte. A time stamp, an unset
// byte or an unstable order in a report would make the two sets differ.
TEST_F(Program, GivesTheSameBytesForTheSameInput) {
    std::string course = build_path(std::string(kCourses) + "/loop.bmp");
    std::vector<std::string> outputs[2];
    for (int i = 0; i < 2; ++i) {
        // Each run writes under its own number, so the second cannot overwrite the first, and a
        // report that contained its own file name would break the equality.
        std::string n = std::to_string(i);
        program_result r = run({course, "--start", "100,30", "--keys", "R* D* L* U* R80", "--csv", n + ".csv",
                                "--png", n + ".png", "--json", n + ".json"});
        ASSERT_EQ(0, r.code) << r.err;
        for (const char* ext : {".csv", ".png", ".json"}) {
            outputs[i].push_back(read_file(file(n + ext)));
        }
    }
    // Two empty or cut-off files would also be equal, so the size of the CSV and the finished lap
    // show that the drive really took place.
    EXPECT_GT(outputs[0][0].size(), 1000u);
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_TRUE(contains(outputs[0][2], "\"lap\": true,")) << outputs[0][2];
}

TEST_F(Program, WritesToStandardOutputForADashAndTheSummaryWhenNoOutputIsNamed) {
    program_result csv = run({"row.bmp", "--start", "10,10", "--keys", "R", "--csv", "-"});
    ASSERT_EQ(0, csv.code) << csv.err;
    EXPECT_EQ("step,key,x,y,moved,move,last_vertical,last_horizontal\n1,R,11,10,1,straight,-,R\n", csv.out);
    program_result none = run({"row.bmp", "--start", "10,10", "--keys", "R"});
    ASSERT_EQ(0, none.code) << none.err;
    EXPECT_TRUE(contains(none.out, "\"end\": {\"x\": 11, \"y\": 10}")) << none.out;
    // Neither run may leave a file: the dash is not taken as a file name, and the summary went to
    // standard output.
    EXPECT_EQ((std::vector<std::string>{"row.bmp"}), listing());
}

TEST_F(Program, ReplacesAnOutputThatIsThereAlready) {
    // The old content is far longer than the new summary, so writing over it without cutting the
    // file would leave a tail of x.
    write_file(file("a.json"), std::string(10000, 'x'));
    ASSERT_EQ(0, run({"row.bmp", "--start", "10,10", "--json", "a.json"}).code);
    std::string json = read_file(file("a.json"));
    EXPECT_EQ('{', json[0]);
    // Searches for two x in a row because the summary itself has a single one in its "x" keys.
    EXPECT_EQ(std::string::npos, json.find("xx"));
}

TEST_F(Program, HoldsAKeyUntilTheRobotStopsOrTheMaximumIsReached) {
    // The key is given in lower case here and must work like R. From x = 10 to the road's last
    // column, 30, is 20 moves; the 21st press stays in place, ends the hold and still counts as a
    // key.
    program_result r = run({"row.bmp", "--start", "10,10", "--hold", "r"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(r.out, "\"end\": {\"x\": 30, \"y\": 10}")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"keys\": 21,")) << "20 moves and the press that stayed";
    r = run({"row.bmp", "--start", "10,10", "--hold", "R", "--max", "5"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(r.out, "\"keys\": 5,")) << r.out;
    // The maximum limits the starred key and not the whole drive: R* stops after 3 presses at x =
    // 13, then L2 still runs and ends at 11. A limit on the total would end at 13.
    r = run({"row.bmp", "--start", "10,10", "--keys", "R* L2", "--max", "3"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(r.out, "\"end\": {\"x\": 11, \"y\": 10}")) << r.out;
}

TEST_F(Program, ReadsKeysFromAFile) {
    // Mixes a comment line, a comment after a key, and both line ends. R5 reaches x = 15 and L2
    // goes back to 13; a comment read as keys would be an error or change the end.
    write_file(file("keys.txt"), "# out and back\nR5\r\nL2 # two back\n");
    program_result r = run({"row.bmp", "--start", "10,10", "--keys-file", "keys.txt"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(r.out, "\"end\": {\"x\": 13, \"y\": 10}")) << r.out;
}

// With 3 ahead, the robot stops at x = 28 because 31 is no longer road. A value of 0, one that is
// no number and a missing one all behave as 1 and end at 30, where the command line refuses
// --inside-size 0 with a usage error. The names are also matched in either case and with spaces
// before the comma.
TEST_F(Program, TakesTheCourseAndTheLookAheadFromAConfigurationAsTheLoadButtonDoes) {
    struct conf_case {
        const char* inside;
        const char* end;
    };
    // Looking 3 ahead, the robot stops where the road ends 2 pixels on.
    for (const conf_case& c :
         {conf_case{"INSIDE_SIZE , 3", "\"end\": {\"x\": 28"},
          conf_case{"inside_size, 0", "\"end\": {\"x\": 30"},
          conf_case{"inside_size, abc", "\"end\": {\"x\": 30"}, conf_case{"# none", "\"end\": {\"x\": 30"}}) {
        write_file(file("run.conf"), std::string("; a course\nMap , row.bmp\n") + c.inside + "\n");
        program_result r = run({"--conf", "run.conf", "--start", "10,10", "--hold", "R"});
        ASSERT_EQ(0, r.code) << r.err;
        EXPECT_TRUE(contains(r.out, c.end)) << c.inside << "\n" << r.out;
    }
}

TEST_F(Program, ReplaysASavedDrive) {
    // The value of start has a comma of its own, so a line is divided into name and value at the
    // first comma.
    write_file(file("drive.txt"), "# a drive\nmap, row.bmp\ninside_size, 1\nstart, 10,10\nkeys, R4 L\n");
    program_result replay = run({"--replay", "drive.txt", "--csv", "-"});
    program_result keys = run({"row.bmp", "--start", "10,10", "--keys", "R4 L", "--csv", "-"});
    ASSERT_EQ(0, replay.code) << replay.err;
    EXPECT_EQ(keys.out, replay.out);
    // The header and five keys make six lines; without this, two empty outputs would count as
    // equal.
    EXPECT_EQ(6, count_lines(replay.out));
}

// A relative map is looked for from the current folder first, then beside
// the file that names it, so that a saved drive replays from anywhere; either
// line end.
TEST_F(Program, FindsARelativeMapFromTheCurrentFolderThenBesideTheFileNamingIt) {
    ASSERT_EQ(0, mkdir(file("saved").c_str(), 0700));
    ASSERT_EQ(0, mkdir(file("saved/sub").c_str(), 0700));
    write_file(file("saved/sub/wide.bmp"), road_bmp(60, 20, road_row(10, 5, 50)));
    // Beside the file, but row.bmp of the current folder (40 wide) comes first.
    write_file(file("saved/row.bmp"), road_bmp(50, 20, road_row(10, 5, 30)));
    // The width in the summary tells which file was opened: 40 is row.bmp in the current folder,
    // 50 the one beside the naming file, and 60 is wide.bmp, which exists only beside it.
    struct map_case {
        const char* name;
        const char* option;
        const char* text;
        int code;
        const char* expected;
    };
    const char* drive = "inside_size, 1\nstart, 10,10\nkeys, R\n";
    // In the last row neither place has the map, and the message shows the path as the drive wrote
    // it, not one of the places tried.
    const map_case cases[] = {
        {"drive, beside it", "--replay", "map, sub/wide.bmp\n", 0, "\"width\": 60"},
        {"drive, current folder first", "--replay", "map, row.bmp\n", 0, "\"width\": 40"},
        {"drive with CR LF, beside it", "--replay",
         "map, sub/wide.bmp\r\ninside_size, 1\r\nstart, 10,10\r\nkeys, R\r\n", 0, "\"width\": 60"},
        {"configuration, beside it", "--conf", "map, sub/wide.bmp\n", 0, "\"width\": 60"},
        {"configuration with CR LF, current folder first", "--conf", "map, row.bmp\r\n", 0, "\"width\": 40"},
        {"nowhere", "--replay", "map, sub/none.bmp\n", 4, u8"Bitmapファイルを(sub/none.bmp)を読めません)"},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // A text that has its own start line is left alone, so the CR LF drive keeps one kind of
        // line end throughout.
        if (std::string(c.option) == "--replay" && text.find("start") == std::string::npos) {
            text += drive;
        }
        write_file(file("saved/named.txt"), text);
        std::vector<std::string> args = {c.option, "saved/named.txt"};
        // The start comes from the option for a configuration, while a replay takes it from the
        // drive and would refuse further keys.
        if (std::string(c.option) == "--conf") {
            args.insert(args.end(), {"--start", "10,10"});
        }
        program_result r = run(args);
        ASSERT_EQ(c.code, r.code) << r.err;
        // No output is named, so a success puts the summary on standard output; a failure is
        // looked for on standard error.
        EXPECT_TRUE(contains(c.code == 0 ? r.out : r.err, c.expected)) << r.out << r.err;
    }
}

#ifndef _WIN32
// On Linux the names are the system's bytes: a folder in UTF-8 whose last byte
// before the '/' would be a lead byte in code page 932 (ト is E3 83 88) still
// ends at that '/'.
TEST_F(Program, FindsARelativeMapBesideADriveInAFolderNamedInUtf8) {
    const std::string folder = file("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0700));
    write_file(folder + "/sub/wide.bmp", road_bmp(60, 20, road_row(10, 5, 50)));
    // The map exists only inside this folder, so finding a width of 60 means the folder part of
    // the drive's path was cut at the right '/'.
    write_file(folder + "/named.txt", "map, sub/wide.bmp\ninside_size, 1\nstart, 10,10\nkeys, R\n");
    program_result r = run({"--replay", folder + "/named.txt"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(r.out, "\"width\": 60")) << r.out;
}
#endif

// Saved by Notepad as UTF-8 without the mark: the course's Japanese name is
// read as UTF-8, not as Shift-JIS.
TEST_F(Program, ReplaysADriveSavedAsUtf8WithoutTheMark) {
    write_host_file(m_dir.path(), u8"周回コース.bmp", road_bmp(40, 20, road_row(10, 5, 30)));
    // This drive has no inside_size line and must still run; R3 from x = 10 ends at 13.
    write_file(file("drive.txt"), u8"map, 周回コース.bmp\r\nstart, 10,10\r\nkeys, R3\r\n");
    program_result r = run({"--replay", "drive.txt"});
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(contains(r.out, "\"end\": {\"x\": 13, \"y\": 10}")) << r.out;
}

TEST_F(Program, TakesFileNamesInTheUsersTextAndShowsThemSo) {
    write_host_file(m_dir.path(), u8"コース.bmp", road_bmp(40, 20, road_row(10, 5, 30)));
    program_result r = run({u8"コース.bmp", "--start", "10,10", "--json", u8"結果.json"});
    ASSERT_EQ(0, r.code) << r.err;
    // The Japanese name must come back unchanged in three places: the name of the file written,
    // the text inside the summary and, below, the error message.
    EXPECT_TRUE(contains(read_host_file(m_dir.path(), u8"結果.json"), u8"\"file\": \"コース.bmp\""));
    r = run({u8"ない.bmp", "--start", "1,1"});
    EXPECT_EQ(orvik_run::EXIT_COURSE_UNREADABLE, r.code);
    EXPECT_EQ(u8"Bitmapファイルを(ない.bmp)を読めません)\n", r.err);
}

struct failure_case {
    const char* label;
    std::vector<std::string> args;
    int code;
    const char* message;  // the whole of standard error, or its start for usage errors
    // When false, the test adds three outputs to the arguments. It is true for rows that name
    // their own outputs, and for MissingValue, where an added --csv would be taken as the value of
    // --start.
    bool own_outputs = false;
};

class Failure : public Program, public ::testing::WithParamInterface<failure_case> {};

// Each row runs in a folder with the same set of good and broken inputs, so its arguments can name
// any of them. A new row that needs another input file must have it created here, before listing()
// is taken.
TEST_P(Failure, ExitsWithItsCodeAndMessageAndLeavesNoOutput) {
    // 1025 is one pixel over the largest width allowed; tall.bmp does the same for the height, so
    // each limit is met on its own.
    write_file(file("big.bmp"), road_bmp(1025, 10, road_row(5, 0, 1024)));
    write_file(file("text.bmp"), "not a picture\n");
    write_file(file("nostart.txt"), "map, row.bmp\nkeys, R\n");
    write_file(file("nomap.conf"), "inside_size, 2\n");
    write_file(file("tall.bmp"), road_bmp(10, 1025, road_row(5, 0, 9)));
    // A 24-bit bitmap that says it is run-length encoded, which only 4- and
    // 8-bit ones can be; and one with the old 12-byte header.
    std::string rle = road_bmp(40, 20, road_row(10, 5, 30));
    // Byte 30 is the lowest byte of the compression field: 14 bytes of file header, then 16 into
    // the information header. Byte 14, changed below, is the lowest byte of that header's size.
    rle[30] = 1;
    write_file(file("rle.bmp"), rle);
    std::string core = road_bmp(40, 20, road_row(10, 5, 30));
    core[14] = 12;
    write_file(file("core.bmp"), core);
    // A folder standing where an output file should go makes writing that output fail.
    std::filesystem::create_directory(file("folder"));
    const failure_case& c = GetParam();
    std::vector<std::string> args = c.args;
    if (!c.own_outputs) {
        for (const char* out : {"--csv", "out.csv", "--png", "out.png", "--json", "out.json"}) {
            args.push_back(out);
        }
    }
    // Taken after the inputs are written, so that the comparison at the end shows just what the
    // run itself added or removed.
    std::vector<std::string> before = listing();
    program_result r = run(args);
    EXPECT_EQ(c.code, r.code) << r.err;
    if (c.code == orvik_run::EXIT_USAGE) {
        // Position 0 means that the message begins standard error; usage errors go on with the
        // hint checked next. The other failures must match in full, line feed included.
        EXPECT_EQ(0u, r.err.find(c.message)) << r.err;
        EXPECT_TRUE(contains(r.err, "Try 'orvik-run --help'.")) << r.err;
    } else {
        EXPECT_EQ(c.message, r.err);
    }
    EXPECT_EQ("", r.out);
    EXPECT_EQ(before, listing()) << "a failed run leaves no file";
}

// The codes are written as numbers, so renumbering the constants in the program fails here.
// Positions in key messages count from 1: in "R2 Q" the Q is character 4, and in "R0" the count is
// character 2. A start of -1,10 is well formed, so it fails as a position off the road (6) and not
// as a usage error (2).
const failure_case kFailures[] = {
    {"NoArguments", {}, 2, "orvik-run: no course: give a course file, --conf or --replay"},
    {"UnknownOption", {"row.bmp", "--start", "10,10", "--fast"}, 2, "orvik-run: unknown option --fast"},
    {"NoStart", {"row.bmp"}, 2, "orvik-run: --start X,Y is missing"},
    {"BadStart", {"row.bmp", "--start", "10;10"}, 2, "orvik-run: --start takes X,Y"},
    {"InsideSizeZero",
     {"row.bmp", "--start", "10,10", "--inside-size", "0"},
     2,
     "orvik-run: --inside-size takes"},
    {"InsideSizeTooLarge",
     {"row.bmp", "--start", "10,10", "--inside-size=100"},
     2,
     "orvik-run: --inside-size takes"},
    {"TwoKeySources",
     {"row.bmp", "--start", "10,10", "--keys", "R", "--hold", "R"},
     2,
     "orvik-run: give only one"},
    {"BadHoldKey", {"row.bmp", "--start", "10,10", "--hold", "X"}, 2, "orvik-run: --hold takes"},
    {"ReplayWithKeys", {"--replay", "d.txt", "--keys", "R"}, 2, "orvik-run: --replay takes"},
    {"TwoCourses", {"row.bmp", "--conf", "nomap.conf", "--start", "1,1"}, 2, "orvik-run: give only one"},
    {"MissingValue", {"row.bmp", "--start"}, 2, "orvik-run: --start needs a value", true},
    {"BadKeyLetter",
     {"row.bmp", "--start", "10,10", "--keys", "R2 Q"},
     3,
     "orvik-run: --keys: bad key letter 'Q' at character 4\n"},
    {"BadKeyCount",
     {"row.bmp", "--start", "10,10", "--keys", "R0"},
     3,
     "orvik-run: --keys: bad key count (1 to 1000000000) at character 2\n"},
    {"MissingCourse", {"missing.bmp", "--start", "1,1"}, 4, u8"Bitmapファイルを(missing.bmp)を読めません)\n"},
    {"NotABitmap", {"text.bmp", "--start", "1,1"}, 4, u8"Bitmapファイルを(text.bmp)を読めません)\n"},
    {"NoMapInConfiguration",
     {"--conf", "nomap.conf", "--start", "1,1"},
     4,
     u8"Bitmapファイルを((map が設定されていません))を読めません)\n"},
    {"UnsupportedBitmap", {"rle.bmp", "--start", "10,10"}, 4, u8"Bitmapファイルを(rle.bmp)を読めません)\n"},
    {"OldStyleBitmap", {"core.bmp", "--start", "10,10"}, 4, u8"Bitmapファイルを(core.bmp)を読めません)\n"},
    {"CourseTooWide", {"big.bmp", "--start", "5,5"}, 5, u8"Bitmapが大きすぎます(1025,10), Max(1024,1024)\n"},
    {"CourseTooTall", {"tall.bmp", "--start", "5,5"}, 5, u8"Bitmapが大きすぎます(10,1025), Max(1024,1024)\n"},
    {"StartOffTheRoad", {"row.bmp", "--start", "10,11"}, 6, u8"この位置は道路ではありません\n"},
    {"StartOffTheCourse", {"row.bmp", "--start", "-1,10"}, 6, u8"この位置は道路ではありません\n"},
    {"MissingKeysFile",
     {"row.bmp", "--start", "10,10", "--keys-file", "none.txt"},
     7,
     "orvik-run: cannot read none.txt\n"},
    {"MissingConfiguration",
     {"--conf", "none.conf", "--start", "1,1"},
     7,
     "orvik-run: cannot read none.conf\n"},
    {"DriveWithoutStart",
     {"--replay", "nostart.txt"},
     7,
     "orvik-run: nostart.txt is not a saved drive (no start X,Y)\n"},
    {"OutputInAMissingFolder",
     {"row.bmp", "--start", "10,10", "--csv", "ok.csv", "--png", "no/such/folder.png", "--json", "ok.json"},
     8,
     "orvik-run: cannot write no/such/folder.png\n",
     true},
    // Found only when the reports are made: the ones before it must go too.
    {"LastOutputIsAFolder",
     {"row.bmp", "--start", "10,10", "--csv", "ok.csv", "--png", "ok.png", "--json", "folder"},
     8,
     "orvik-run: cannot write folder\n",
     true},
};

#ifndef _WIN32
// POSIX only: a device that refuses every write.
TEST_F(Program, AFullStandardOutputFailsTheRunAndTakesTheFilesWithIt) {
    // The second argument sends standard output to /dev/full, where each write fails for lack of
    // space. The summary goes there, so the CSV, though its own path is writable, must not remain.
    program_result r =
        run({"row.bmp", "--start", "10,10", "--keys", "R", "--csv", "a.csv", "--json", "-"}, "/dev/full");
    EXPECT_EQ(orvik_run::EXIT_OUTPUT_FAILED, r.code);
    EXPECT_EQ("orvik-run: cannot write -\n", r.err);
    EXPECT_EQ((std::vector<std::string>{"row.bmp"}), listing());
}
#endif

TEST_F(Program, ListsEachExitCodeInItsHelp) {
    program_result r = run({"--help"});
    ASSERT_EQ(0, r.code);
    // The pattern needs a code at the start of a line, indented by two spaces and followed by two,
    // so a digit elsewhere in the help does not count.
    for (int code = 2; code <= 9; ++code) {
        EXPECT_TRUE(contains(r.out, "\n  " + std::to_string(code) + "  ")) << code;
    }
    EXPECT_EQ(orvik_run::host_text(orvik_run::k_usage), console_text(r.out));
}

// The label becomes the end of the test's name, so labels must be unique and hold only letters,
// digits and underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Run, Failure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<failure_case>& info) { return info.param.label; });

}  // namespace
