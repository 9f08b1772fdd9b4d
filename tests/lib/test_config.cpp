// The settings store: line rules, key case, merging and the executable's own file.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "text_file.h"
#include "log.h"
#include "log_capture.h"
#include "linux_only.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace {

// N counts the literal's closing zero, so N - 1 keeps the text and any zero bytes inside it.
// Building the string from a bare pointer would stop at the first zero: "\0map,x\nkey,y\n" would
// become an empty string and its test case would no longer test a zero byte.
template <size_t N>
std::string B(const char (&text)[N]) {
    return std::string(text, N - 1);
}

using entry_list = std::vector<std::pair<std::string, std::string>>;

// The list from the newest entry to the oldest.
entry_list entries(const qo_config& config) {
    // Both texts are copied out, so the result can be compared without regard to the store's
    // lifetime. The comparison is exact, which lets a test see the spelling a key was stored under
    // even though lookups ignore case.
    entry_list out;
    for (const qo_config_entry* e = config.head(); e != nullptr; e = e->m_next) {
        out.emplace_back(e->m_key.c_str(), e->m_value.c_str());
    }
    return out;
}

// The expected warning for a line whose key is not followed by a comma. The path appears as it was
// passed to the reader, and the key is the text the reader had taken before it gave up, so "map =
// x" is reported as "map".
std::string no_comma(const std::string& path, const std::string& key) {
    return "+qo_config::read_config_file(" + path + "): " + key + " have no comma";
}

class Config : public ::testing::Test {
protected:
    // Calls that leave out the name share one path, so a test that needs two files at once has to
    // name them, as the merging test does.
    std::string make(const std::string& bytes, const std::string& name = "test.conf") {
        std::string path = m_dir.file(name);
        write_file(path, bytes);
        return path;
    }

    temp_dir m_dir;
};

// Runs each line behind a fixed good line. The good line shows that a rejected or skipped line
// leaves earlier entries alone, and that the file as a whole still counts as read.
TEST_F(Config, LineRules) {
    struct line_case {
        const char* name;
        std::string line;
        entry_list expected;
        const char* warning_key;  // null: no warning
    };
    // A blank ends the key, and the next character that is not blank must then be a comma. So "map
    // x # note" is rejected with the key "map", while "map=x,y" has no blank before its comma and
    // yields the key "map=x". Comment marks count at the start of a line, after optional blanks,
    // and nowhere else.
    const line_case cases[] = {
        {"blank before the comma", "map , C:\\course.bmp", {{"map", "C:\\course.bmp"}}, nullptr},
        {"leading blanks", "  map,C:\\course.bmp", {{"map", "C:\\course.bmp"}}, nullptr},
        {"tabs around the comma, trailing blanks kept", "map\t,\ta b  ", {{"map", "a b  "}}, nullptr},
        {"empty value", "map,", {{"map", ""}}, nullptr},
        {"blanks only after the comma", "map,  \t", {{"map", ""}}, nullptr},
        {"empty key", ",x", {{"", "x"}}, nullptr},
        {"empty key after blanks", " \t,x", {{"", "x"}}, nullptr},
        {"further commas in the value", "a,b,c", {{"a", "b,c"}}, nullptr},
        {"comment marks in the value", "map, #x;y ", {{"map", "#x;y "}}, nullptr},
        {"equals sign is part of the key", "map=x,y", {{"map=x", "y"}}, nullptr},
        {"mixed blanks before the comma", "\tkey \t ,\t value", {{"key", "value"}}, nullptr},
        {"equals sign instead of a comma", "map = x", {}, "map"},
        {"key alone", "map", {}, "map"},
        {"key and blank", "map ", {}, "map"},
        {"key, value, comment", "map x # note", {}, "map"},
        {"hash comment", "# map,x", {}, nullptr},
        {"semicolon comment after blanks", "  ; map,x", {}, nullptr},
        {"hash directly after the key is part of it", "map#,x", {{"map#", "x"}}, nullptr},
        {"empty line", "", {}, nullptr},
        {"blanks and tabs only", " \t \t", {}, nullptr},
        // A lead byte takes the next byte with it, even a blank or a comma.
        {"lead byte before a blank", "\x82 A,v", {{"\x82 A", "v"}}, nullptr},
        {"lead byte before a comma", "\x82,x,v", {{"\x82,x", "v"}}, nullptr},
        {"second byte 0x5c", "\x95\x5c,\x92\x6c", {{"\x95\x5c", "\x92\x6c"}}, nullptr},
        {"lead byte before the end", "\x82", {}, "\x82"},
        {"half-width katakana key", "\xb1\xb2 ,v", {{"\xb1\xb2", "v"}}, nullptr},
    };
    for (const line_case& c : cases) {
        // The last choice is the empty string: the file then stops right after the tested line,
        // which must be handled like a line that was ended.
        for (const char* end : {"\r\n", "\n", "\r", ""}) {
            SCOPED_TRACE(std::string(c.name) + ", line end " + std::to_string(std::string(end).size()));
            std::string path = make("first,1\n" + c.line + end);
            log_capture log;
            qo_config config;
            // The result is 1 even for the cases that warn, since a bad line is dropped without
            // failing the file.
            EXPECT_EQ(config.read_config_file(path.c_str()), 1);
            // The list runs from newest to oldest, so the case's own entry comes before "first",
            // which was read earlier.
            entry_list expected = c.expected;
            expected.emplace_back("first", "1");
            EXPECT_EQ(entries(config), expected);
            std::vector<std::string> warnings;
            if (c.warning_key != nullptr) {
                warnings.push_back(no_comma(path, c.warning_key));
            }
            // The whole message list is compared, so a case without a warning key also fails if
            // anything at all is logged.
            EXPECT_EQ(log.messages(), warnings);
        }
    }
}

// A key is scanned a word at a time while its bytes are ASCII and by whole
// characters once a byte above 0x7F comes: the same tails behind ASCII of
// every length up to past two words, read as Shift-JIS.
TEST_F(Config, KeysAreScannedByWholeCharactersAtEveryOffset) {
    struct tail_case {
        const char* name;
        std::string tail;   // the line after the ASCII
        std::string key;    // the key after the ASCII
        const char* value;  // null: the line has no comma
        std::string other;  // another spelling of the tail of the key, or empty
        std::string apart;  // a tail of another key, or empty
    };
    const tail_case cases[] = {
        {"second byte a comma", "\x82,x,v", "\x82,x", "v", "\x82,X", ""},
        {"second byte a blank", "\x82 y ,v", "\x82 y", "v", "\x82 Y", ""},
        {"second byte a tab", "\x82\tz\t,v", "\x82\tz", "v", "\x82\tZ", ""},
        {"second byte a blank before the comma", "\x82 ,v", "\x82 ", "v", "", ""},
        {"second byte a capital", "\x83\x41Q,v", "\x83\x41Q", "v", "\x83\x41q", "\x83\x61Q"},
        {"letters after two-byte characters",
         "\x88\x9f\x88\xa0"
         "AbCdEfGhIj,v",
         "\x88\x9f\x88\xa0"
         "AbCdEfGhIj",
         "v",
         "\x88\x9f\x88\xa0"
         "aBcDeFgHiJ",
         ""},
        {"one-byte katakana before a comma", "\xb1,v", "\xb1", "v", "", ""},
        {"lead byte last on the line", "\x82", "\x82", nullptr, "", ""},
        {"one-byte katakana, a blank, no comma", "\xb1 x", "\xb1", nullptr, "", ""},
        {"lead byte and a blank, no comma", "\x82 \x82", "\x82 \x82", nullptr, "", ""},
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (const tail_case& c : cases) {
        for (size_t n = 0; n <= 17; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(n) + " ASCII bytes");
            const std::string ascii = letters.substr(0, n);
            std::string upper = ascii;
            for (char& ch : upper) {
                ch = (char)(ch - 'a' + 'A');
            }
            const std::string line = ascii + c.tail;
            log_capture log;
            qo_config config;
            ASSERT_EQ(config.read_config_memory(line.data(), line.size(), "offsets.conf"), 1);
            if (c.value == nullptr) {
                EXPECT_EQ(config.head(), nullptr);
                EXPECT_EQ(log.messages(), std::vector<std::string>{no_comma("offsets.conf", ascii + c.key)});
                continue;
            }
            EXPECT_EQ(entries(config), (entry_list{{ascii + c.key, c.value}}));
            EXPECT_TRUE(log.messages().empty());
            // The key in capitals, and its letters after the high bytes in
            // the other case, is the same key; its value is replaced.
            const std::string again = upper + (c.other.empty() ? c.key : c.other) + ",w\n";
            ASSERT_EQ(config.read_config_memory(again.data(), again.size(), "offsets.conf"), 1);
            EXPECT_EQ(entries(config), (entry_list{{ascii + c.key, "w"}}));
            // A second byte is never folded, though it has a letter's value.
            if (!c.apart.empty()) {
                const std::string other = upper + c.apart + ",u\n";
                ASSERT_EQ(config.read_config_memory(other.data(), other.size(), "offsets.conf"), 1);
                EXPECT_EQ(entries(config), (entry_list{{upper + c.apart, "u"}, {ascii + c.key, "w"}}));
            }
        }
    }
}

// Letters fold in every byte of the words a key is folded in, and only
// letters: the neighbours of 'A' and 'Z' stay apart from those of 'a' and 'z'.
TEST_F(Config, KeysFoldInEveryPlaceOfAWord) {
    struct byte_case {
        char stored;
        char asked;
        bool same;
    };
    const byte_case cases[] = {
        {'A', 'a', true},  {'Z', 'z', true},       {'q', 'Q', true}, {'@', '`', false},    {'[', '{', false},
        {'a', 'b', false}, {'\x7f', '\x7f', true}, {'0', '0', true}, {'_', '\x7f', false},
    };
    // Behind nothing, a two-byte character whose second byte is 'A' (never
    // folded), and a one-byte katakana: the words start at other places.
    const std::string before[] = {"", "\x83\x41", "\xb1"};
    for (const std::string& lead : before) {
        for (const byte_case& c : cases) {
            for (size_t length = 1; length <= 17; ++length) {
                for (size_t at = 0; at < length; ++at) {
                    std::string stored = lead + std::string(length, 'm');
                    std::string asked = lead + std::string(length, 'M');
                    stored[lead.size() + at] = c.stored;
                    asked[lead.size() + at] = c.asked;
                    qo_config config;
                    config.set(qo_string(stored.c_str()), qo_string("1"));
                    ASSERT_EQ(config.find(asked.c_str()) != nullptr, c.same)
                        << "stored \"" << stored << "\", asked \"" << asked << "\"";
                }
            }
        }
    }
}

// Keys beyond the blocks the index keeps its folded keys in, among short
// ones, are each found again in capitals.
TEST_F(Config, LongAndShortKeysAreFoundAgain) {
    std::string text;
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back(i % 3 == 0 ? std::string(5000 + i, 'x') + "_" + std::to_string(i)
                                  : "k" + std::to_string(i));
        text += keys.back() + "," + std::to_string(i) + "\n";
    }
    qo_config config;
    ASSERT_EQ(config.read_config_memory(text.data(), text.size(), "long.conf"), 1);
    EXPECT_EQ(entries(config).size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string upper = keys[i];
        for (char& ch : upper) {
            ch = ch >= 'a' && ch <= 'z' ? (char)(ch - 'a' + 'A') : ch;
        }
        SCOPED_TRACE(upper.substr(0, 8) + "... of " + std::to_string(upper.size()));
        ASSERT_NE(config.get_value(upper.c_str()), nullptr);
        EXPECT_EQ(std::string(config.get_value(upper.c_str())), std::to_string(i));
    }
    EXPECT_EQ(config.find(std::string(5000, 'x').c_str()), nullptr);
}

// The second line meets the entry made by the first and replaces its value, so one entry is left
// with the first spelling and the last value.
TEST_F(Config, KeysIgnoreAsciiCase) {
    std::string path = make("map,2\nMAP,1\n");
    qo_config config;
    ASSERT_EQ(config.read_config_file(path.c_str()), 1);
    EXPECT_EQ(entries(config), (entry_list{{"map", "1"}}));
    EXPECT_STREQ(config.get_value("map"), "1");
    EXPECT_STREQ(config.get_value("MAP"), "1");
    EXPECT_STREQ(config.get_value("Map"), "1");
    // A lookup takes its key as given. Blanks are dropped while a file is read, not here, so "map
    // " finds nothing, and a mere prefix such as "ma" does not match either.
    EXPECT_EQ(config.get_value("map "), nullptr);
    EXPECT_EQ(config.get_value("ma"), nullptr);
}

// An overwritten key keeps its place. After three lines the list is c, b, a; "B,4" then changes
// b's value to 4 without moving it to the front.
TEST_F(Config, NewestKeyFirst) {
    std::string path = make("a,1\r\nb,2\r\nc,3\r\nB,4\r\n");
    qo_config config;
    ASSERT_EQ(config.read_config_file(path.c_str()), 1);
    EXPECT_EQ(entries(config), (entry_list{{"c", "3"}, {"b", "4"}, {"a", "1"}}));
}

// A second read adds to the store instead of clearing it. "map" is the oldest entry and stays last
// with its new value, "inside_size" is untouched, and "extra" goes to the front.
TEST_F(Config, FilesMergeAndTheLaterWins) {
    std::string first = make("map,one.bmp\ninside_size,3\n", "first.conf");
    std::string second = make("MAP,two.bmp\nextra,x\n", "second.conf");
    qo_config config;
    ASSERT_EQ(config.read_config_file(first.c_str()), 1);
    ASSERT_EQ(config.read_config_file(second.c_str()), 1);
    EXPECT_EQ(entries(config), (entry_list{{"extra", "x"}, {"inside_size", "3"}, {"map", "two.bmp"}}));
}

TEST_F(Config, FilesThatYieldNothing) {
    struct file_case {
        const char* name;
        std::string bytes;
    };
    const file_case cases[] = {
        {"empty", ""},
        {"comments only", "# one\n; two\n   # three\r\n\t;four"},
        {"zero bytes only", B("\0\0\0")},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        qo_config config;
        EXPECT_EQ(config.read_config_file(make(c.bytes).c_str()), 1);
        EXPECT_EQ(config.head(), nullptr);
        EXPECT_TRUE(log.messages().empty());
    }
}

// A zero byte is passed over, from a file and from memory alike: the
// entries behind it are read, and a value it stands in keeps its text.
TEST_F(Config, ZeroBytesArePassedOver) {
    struct file_case {
        const char* name;
        std::string bytes;
        entry_list expected;
    };
    const file_case cases[] = {
        {"zero byte first", B("\0map,x\nkey,y\n"), {{"key", "y"}, {"map", "x"}}},
        {"after comments", B("# c\n\0map,x\n"), {{"map", "x"}}},
        {"at the start of a later line", B("a,1\n\0b,2\n"), {{"b", "2"}, {"a", "1"}}},
        {"inside a value", B("keys, R5 \0U2\n"), {{"keys", "R5 U2"}}},
        {"inside a key", B("ma\0p,x\n"), {{"map", "x"}}},
        {"right after the UTF-8 mark", B("\xEF\xBB\xBF\0map,x\n\0b,y\n"), {{"b", "y"}, {"map", "x"}}},
        {"padding the end", B("map,x\n\0\0\0\0"), {{"map", "x"}}},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        qo_config from_file;
        EXPECT_EQ(from_file.read_config_file(make(c.bytes).c_str()), 1);
        EXPECT_EQ(entries(from_file), c.expected);
        qo_config from_memory;
        EXPECT_EQ(from_memory.read_config_memory(c.bytes.data(), c.bytes.size(), "memory"), 1);
        EXPECT_EQ(entries(from_memory), c.expected);
        EXPECT_TRUE(log.messages().empty());
    }
}

// A pipe states no size and cannot be opened twice: it is read to its end,
// and a UTF-8 mark on its first line is taken without reading it again.
TEST_F(Config, PipeIsReadToItsEnd) {
    ORVIK_LINUX_ONLY("a pipe named through /dev/fd");
#ifndef _WIN32
    const std::string cases[] = {"map,x\ninside_size,3\n", "\xEF\xBB\xBFmap,x\ninside_size,3\n"};
    for (const std::string& bytes : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
        close(fds[1]);
        qo_config config;
        EXPECT_EQ(config.read_config_file(("/dev/fd/" + std::to_string(fds[0])).c_str()), 1);
        close(fds[0]);
        EXPECT_EQ(entries(config), (entry_list{{"inside_size", "3"}, {"map", "x"}}));
    }
#endif
}

TEST_F(Config, FromMemoryAsFromAFile) {
    const std::string bytes = "# c\nmap , a b \r\nMAP,c\nno comma here\n\xEF\xBB\xBFx,y";
    log_capture log;
    qo_config from_file;
    ASSERT_EQ(from_file.read_config_file(make(bytes).c_str()), 1);
    qo_config from_memory;
    ASSERT_EQ(from_memory.read_config_memory(bytes.data(), bytes.size(), "in memory"), 1);
    EXPECT_EQ(entries(from_memory), entries(from_file));
    EXPECT_EQ(log.messages().back(), no_comma("in memory", "no"));
}

TEST_F(Config, Utf8FileWithItsMarkIsConverted) {
    struct file_case {
        const char* name;
        std::string bytes;
        entry_list expected;  // in the program's code page
    };
    const file_case cases[] = {
        {"mark before the first key",
         u8"\uFEFFmap,コース.bmp\r\ninside_size,5\r\n",
         {{"inside_size", "5"}, {"map", "コース.bmp"}}},
        {"mark and a comment first", u8"\uFEFF# 設定\n地図,東\n", {{"地図", "東"}}},
        {"mark alone", u8"\uFEFF", {}},
        // Without the mark: Shift-JIS stays as it is; UTF-8, as Notepad saves
        // it, is converted too.
        {"Shift-JIS without a mark", "map,コース.bmp\n", {{"map", "コース.bmp"}}},
        {"UTF-8 without a mark", u8"map,コ\n", {{"map", "コ"}}},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        qo_config config;
        EXPECT_EQ(config.read_config_file(make(c.bytes).c_str()), 1);
        EXPECT_EQ(entries(config), c.expected);
        EXPECT_TRUE(log.messages().empty());
    }
}

// Without a byte-order mark a file is UTF-8 when it has bytes above 0x7F and
// all of them make well-formed UTF-8 characters; else it is Shift-JIS, even
// where its first bytes look like UTF-8. The map's value as read, in the
// program's code page.
TEST_F(Config, Utf8WithoutTheMarkIsToldFromShiftJis) {
    struct file_case {
        const char* name;
        std::string map;  // the bytes after "map, "
        std::string expected;
    };
    // After "# course\r\nmap, " (15 bytes), the first character takes bytes 2047 to 2049.
    const std::string long_ascii(qo_text_file::READ_BLOCK - 16, 'a');
    const file_case cases[] = {
        {"ASCII", "courses\\loop.bmp", "courses\\loop.bmp"},
        {"UTF-8 kana and kanji", u8"courses\\周回コース.bmp", "courses\\周回コース.bmp"},
        {"UTF-8 cut by a block", long_ascii + u8"コース", long_ascii + "コース"},
        {"Shift-JIS kana and kanji", "courses\\周回コース.bmp", "courses\\周回コース.bmp"},
        // Shift-JIS whose bytes begin UTF-8 forms that then break off.
        {"Shift-JIS ﾃｽﾄ: C3 BD, then C4 cut off", "ﾃｽﾄ", "ﾃｽﾄ"},
        {"Shift-JIS ﾃｽﾄ.bmp: C4 then a dot", "ﾃｽﾄ.bmp", "ﾃｽﾄ.bmp"},
        {"Shift-JIS E8 A0 then あ: three bytes, then A0 alone", "\xE8\xA0\x82\xA0", "\xE8\xA0\x82\xA0"},
        {"Shift-JIS ﾀｯ: C0 AF, an overlong slash", "\xC0\xAF", "\xC0\xAF"},
        {"Shift-JIS ﾁ: C1 alone", "\xC1", "\xC1"},
        {"Shift-JIS ED A0 80: a surrogate's form", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"Shift-JIS F4 90 80 80: beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        {"Shift-JIS E0 80 80: an overlong form", "\xE0\x80\x80", "\xE0\x80\x80"},
        {"Shift-JIS F0 8F BF BF: an overlong form", "\xF0\x8F\xBF\xBF", "\xF0\x8F\xBF\xBF"},
        {"UTF-8 cut off at the end", u8"コ" + std::string("\xE3\x83"), u8"コ" + std::string("\xE3\x83")},
        // The rule's price: Shift-JIS that is well-formed UTF-8 throughout
        // (a level-2 kanji, E3 82, then ｢, A2) is read as UTF-8, here ア.
        {"Shift-JIS that is UTF-8 throughout", "\xE3\x82\xA2", "ア"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        qo_config config;
        ASSERT_EQ(
            config.read_config_file(make("# course\r\nmap, " + c.map + "\r\ninside_size, 2\r\n").c_str()), 1);
        ASSERT_NE(nullptr, config.get_value("map"));
        EXPECT_EQ(c.expected, std::string(config.get_value("map")));
        EXPECT_STREQ("2", config.get_value("inside_size"));
    }
}

// Ignoring case must step over whole double-byte characters. Folding single bytes would make both
// keys equal, and the second line would overwrite the first, leaving one entry.
TEST_F(Config, KeysThatDifferInASecondByteStayApart) {
    // ア is 83 41 and ヂ is 83 61: their second bytes are 'A' and 'a'.
    std::string path = make("ア,1\nヂ,2\n");
    qo_config config;
    ASSERT_EQ(config.read_config_file(path.c_str()), 1);
    EXPECT_EQ(entries(config), (entry_list{{"ヂ", "2"}, {"ア", "1"}}));
    EXPECT_STREQ(config.get_value("ア"), "1");
    EXPECT_STREQ(config.get_value("ヂ"), "2");
}

TEST_F(Config, KeysMatchByWholeCharactersFoldingOnlyOneByteLetters) {
    struct key_case {
        std::string stored;
        std::string asked;
        bool found;
    };
    const key_case cases[] = {
        {"Map", "mAP", true},
        {"", "", true},
        {"a", "", false},
        {"ab", "a", false},
        // A second byte is never folded, though it has a letter's value.
        {"\x83\x41", "\x83\x61", false},
        {"\x83\x41", "\x83\x41", true},
        {"x\x83\x41Y", "X\x83\x41y", true},
        // A lead byte at the end stands alone.
        {"A\x83", "a\x83", true},
        {"\x83", "\x83\x41", false},
        // Only A to Z fold: '[' and '{', '@' and '`' differ, and so do
        // a one-byte character and a lead byte 0x20 above it.
        {"[", "{", false},
        {"@", "`", false},
        {"\xC9", "\xE9", false},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE("stored \"" + c.stored + "\", asked \"" + c.asked + "\"");
        qo_config config;
        config.set(qo_string(c.stored.c_str()), qo_string("1"));
        EXPECT_EQ(config.find(c.asked.c_str()) != nullptr, c.found);
        // Setting the asked key changes the one entry or adds a second.
        config.set(qo_string(c.asked.c_str()), qo_string("2"));
        EXPECT_EQ(entries(config).size(), c.found ? 1u : 2u);
        EXPECT_STREQ(config.get_value(c.stored.c_str()), c.found ? "2" : "1");
    }
}

TEST_F(Config, ManyKeysKeepTheirOrderAndTheLaterValue) {
    std::string text;
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        text += "key_" + std::to_string(i) + ",a" + std::to_string(i) + "\n";
    }
    // The same keys in capitals, every third one, each wins over the first.
    for (int i = 0; i < count; i += 3) {
        text += "KEY_" + std::to_string(i) + ",b" + std::to_string(i) + "\n";
    }
    qo_config config;
    ASSERT_EQ(config.read_config_memory(text.data(), text.size(), "many.conf"), 1);
    entry_list got = entries(config);
    ASSERT_EQ(got.size(), (size_t)count);
    for (int i = 0; i < count; ++i) {
        const std::string value = (i % 3 == 0 ? "b" : "a") + std::to_string(i);
        EXPECT_EQ(got[(size_t)(count - 1 - i)], std::make_pair("key_" + std::to_string(i), value));
        EXPECT_STREQ(config.get_value(("Key_" + std::to_string(i)).c_str()), value.c_str());
    }
    EXPECT_EQ(config.find("key_3000"), nullptr);
}

TEST_F(Config, PathInTheAnsiCodePage) {
    // The file is created under its Unicode name and then opened through the Shift-JIS bytes of
    // the same name, so the reader has to convert the path before it reaches the file system.
    write_host_file(m_dir.path(), u8"地図.conf", "map,x\n");
    std::string ansi = m_dir.path() + "/\x92\x6e\x90\x7d.conf";
    qo_config config;
    EXPECT_EQ(config.read_config_file(ansi.c_str()), 1);
    EXPECT_STREQ(config.get_value("map"), "x");
}

// A null or empty path, a missing file and a folder all give 0 without a message. This differs
// from a file that exists but cannot be opened, which is logged.
TEST_F(Config, PathsThatAreNotFiles) {
    log_capture log;
    qo_config config;
    EXPECT_EQ(config.read_config_file(nullptr), 0);
    EXPECT_EQ(config.read_config_file(""), 0);
    EXPECT_EQ(config.read_config_file(m_dir.file("missing.conf").c_str()), 0);
    EXPECT_EQ(config.read_config_file(m_dir.path().c_str()), 0);
    EXPECT_EQ(config.head(), nullptr);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(Config, FileThatCannotBeOpened) {
    ORVIK_LINUX_ONLY("a file its owner cannot read needs modes");
    std::string path = make("map,x\n");
    make_world_accessible(path);
    // The mode is cleared after the file has been made accessible, so that this change has the
    // last word.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The check may run in a child without the test's privileges: it reports
    // into a log file made writable for it, which the test reads afterwards.
    std::string child_log = m_dir.file("child.log");
    write_file(child_log, "");
    make_world_accessible(child_log);
    ASSERT_EQ(chmod(child_log.c_str(), 0666), 0);
    // A failed expectation inside a child process would not reach the test's own result, so the
    // function reports through its return value, with 0 for success.
    int status = run_unprivileged([&]() {
        qo_log_reset_settings();
        qo_log_set_path(child_log.c_str());
        int ok;
        {
            // The inner block ends the store's life while the log still goes to the child's file,
            // before the path is put back.
            qo_config config;
            ok = config.read_config_file(path.c_str()) == 0 && config.head() == nullptr;
        }
        // The function may also run in the test's own process, where a changed log path would
        // carry over into later tests, so the settings are restored before it returns.
        qo_log_set_path(qo_log_chosen_path());
        qo_log_reset_settings();
        return ok ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    std::vector<std::string> messages;
    std::string text = read_file(child_log);
    size_t start = 0;
    // A last line without a line end is handled too: find then gives npos, the rest of the text is
    // taken, and start moves to the end so the loop stops.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (log_line_has_stamp(line) && !log_line_is_header(line)) {
            // Dropping 19 characters leaves the message beginning at its "*". The stamp check has
            // to come first, because substr throws when a line is shorter than the offset.
            messages.push_back(line.substr(19));
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(messages,
              std::vector<std::string>{"*qo_text_file::open(" + path + ",mode:100): Fail to open."});
}

TEST_F(Config, ValuesAndSet) {
    qo_config config;
    EXPECT_EQ(config.find("map"), nullptr);
    EXPECT_EQ(config.exists("map"), 0);
    EXPECT_EQ(config.get_value("map"), nullptr);
    // get_string gives empty text for a missing key, so it cannot tell "missing" from "empty".
    // get_value can, since it returns null for a missing key.
    EXPECT_STREQ(config.get_string("map").c_str(), "");

    qo_string previous = config.set("Map", "a.bmp");
    // set hands back the value it replaced, which is empty text when the key is new.
    EXPECT_STREQ(previous.c_str(), "");
    EXPECT_EQ(config.exists("MAP"), 1);
    const char* value = config.get_value("map");
    EXPECT_STREQ(value, "a.bmp");

    // The handle shares the entry's body.
    qo_string shared = config.get_string("map");
    // This compares addresses, not text: equal pointers show that no copy was made.
    EXPECT_EQ(shared.c_str(), value);

    previous = config.set("MAP", "b.bmp");
    EXPECT_STREQ(previous.c_str(), "a.bmp");
    // Setting a new value gives the entry another body instead of writing into the old one, so a
    // handle taken earlier keeps reading "a.bmp".
    EXPECT_STREQ(shared.c_str(), "a.bmp");
    EXPECT_STREQ(config.get_value("map"), "b.bmp");
    // The key keeps the spelling "Map" from the first set, although the second call wrote "MAP".
    EXPECT_EQ(entries(config), (entry_list{{"Map", "b.bmp"}}));

    // An entry without text reads as empty, and an empty key is a key.
    config.set(qo_string(), qo_string());
    EXPECT_EQ(config.exists(""), 1);
    EXPECT_STREQ(config.get_value(""), "");
    EXPECT_EQ(entries(config), (entry_list{{"", ""}, {"Map", "b.bmp"}}));
}

// A pointer from get_value must survive the adding of other entries. Callers may hold it while the
// store grows, so long as the same key is not set again.
TEST_F(Config, ValueTextStaysValid) {
    std::string path = make("map,course.bmp\n");
    qo_config config;
    ASSERT_EQ(config.read_config_file(path.c_str()), 1);
    const char* value = config.get_value("map");
    config.set("other", "x");
    EXPECT_EQ(config.get_string("other").c_str()[0], 'x');
    EXPECT_STREQ(value, "course.bmp");
    // The address itself is unchanged, so the entry's text was neither moved nor copied when
    // "other" came in.
    EXPECT_EQ(config.get_value("map"), value);
}

TEST_F(Config, VeryLongKeyIsCut) {
    // The key is 10 bytes longer than the 0x100000 bytes (1048576) that are kept. The surplus is
    // read past rather than ending the line, so the comma is still found and the value is still
    // "v".
    std::string key(0x100000 + 10, 'k');
    std::string path = make(key + ",v\n");
    qo_config config;
    ASSERT_EQ(config.read_config_file(path.c_str()), 1);
    ASSERT_NE(config.head(), nullptr);
    EXPECT_EQ(std::string(config.head()->m_key.c_str()), std::string(0x100000, 'k'));
    EXPECT_STREQ(config.head()->m_value.c_str(), "v");
}

TEST_F(Config, LongKeyIsCutWhereTheFirstCharacterDidNotFit) {
    // One byte of room is left when a double-byte character arrives: the key
    // ends before it, and the one-byte characters behind it stay out too.
    const std::string kept(0x100000 - 1, 'k');
    // The kept part fills 0x100000 - 1 bytes, so the two-byte character would end at 0x100001.
    // Letting "x" into the free byte would give a key that is not a prefix of the one in the file.
    std::string path = make(kept + "\x82\xA0" + "xy,v\n");
    qo_config config;
    ASSERT_EQ(config.read_config_file(path.c_str()), 1);
    ASSERT_NE(config.head(), nullptr);
    EXPECT_EQ(std::string(config.head()->m_key.c_str()), kept);
    EXPECT_STREQ(config.head()->m_value.c_str(), "v");
}

// The key keeps the whole characters that fit in a mebibyte, whatever
// their mix, and is found again by that text in capitals.
TEST_F(Config, LongKeysAreCutAtWholeCharacters) {
    const size_t limit = 0x100000;
    auto repeat = [](const std::string& piece, size_t count) {
        std::string out;
        for (size_t i = 0; i < count; ++i) {
            out += piece;
        }
        return out;
    };
    struct cut_case {
        const char* name;
        std::string key;  // the bytes before ",v"
        std::string kept;
    };
    const cut_case cases[] = {
        {"a two-byte character ends at the limit", std::string(limit - 2, 'k') + "\x82\xa0" + "x",
         std::string(limit - 2, 'k') + "\x82\xa0"},
        {"a one-byte katakana ends at the limit", std::string(limit - 1, 'k') + "\xb1xyz",
         std::string(limit - 1, 'k') + "\xb1"},
        {"two-byte characters only", repeat("\x82\xa0", limit / 2) + "x", repeat("\x82\xa0", limit / 2)},
        {"two-byte characters one byte off", "a" + repeat("\x82\xa0", limit / 2),
         "a" + repeat("\x82\xa0", limit / 2 - 1)},
        {"a second byte that is a comma crosses the limit", std::string(limit - 1, 'k') + "\x82,rest",
         std::string(limit - 1, 'k')},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = c.key + ",v\n";
        qo_config config;
        ASSERT_EQ(config.read_config_memory(line.data(), line.size(), "cut.conf"), 1);
        ASSERT_NE(config.head(), nullptr);
        EXPECT_EQ(config.head()->m_next, nullptr);
        EXPECT_TRUE(std::string(config.head()->m_key.c_str()) == c.kept)
            << "kept " << strlen(config.head()->m_key.c_str()) << " bytes, not " << c.kept.size();
        EXPECT_STREQ(config.head()->m_value.c_str(), "v");
        std::string upper = c.kept;
        upper[0] = upper[0] == 'k' ? 'K' : upper[0];
        EXPECT_EQ(config.find(upper.c_str()), config.head());
    }
}

std::string executable() {
#ifdef _WIN32
    char buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A length equal to the buffer size means the path was cut, so it is treated like a failure
    // and gives an empty string.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
#else
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no closing zero, so the string is built from the returned length. An error
    // (-1) gives an empty string.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
#endif
}

// The configuration's name leaves out the ".exe" on Windows.
std::string without_exe(const std::string& path) {
    const std::string suffix = ".exe";
    // The size check comes first because the pointer would otherwise start before the text. The
    // case of the suffix does not matter: "a.EXE" becomes "a", while a path that is just ".exe" is
    // returned whole.
    if (path.size() > suffix.size() &&
        _stricmp(path.c_str() + path.size() - suffix.size(), suffix.c_str()) == 0)
        return path.substr(0, path.size() - suffix.size());
    return path;
}

// The default file lies beside the running executable, which here is the test
// program. All cases run in one test so that no two processes share the files.
class executable_files {
public:
    executable_files() : m_exe(executable()), m_stem(without_exe(m_exe)) {}
    // Cleaning up here also covers a failed ASSERT, which leaves the test function early.
    ~executable_files() { remove_all(); }
    const std::string& exe() const { return m_exe; }
    std::string conf() const { return m_stem + ".conf"; }
    std::string ini() const { return m_stem + ".ini"; }
    void remove_all() {
        // The conf name may be a file or a folder, and unlink and rmdir each handle one of the
        // two. Results are ignored because a missing file is the normal case.
        unlink(conf().c_str());
        unlink(ini().c_str());
        rmdir(conf().c_str());
    }

private:
    // Must stay declared before m_stem: members are initialised in declaration order, and m_stem
    // is computed from this one.
    std::string m_exe;
    std::string m_stem;
};

// The blocks build on one another and must keep their order: the ini file written in the third one
// stays in place until the last.
TEST(ConfigDefault, ConfBeforeIniBesideTheExecutable) {
    executable_files files;
    ASSERT_FALSE(files.exe().empty());
    // Clears files left by a run that was cut short, since the first two blocks need both to be
    // absent.
    files.remove_all();
    const std::string missing =
        "+qo_config::read_default_config_file() : Does not exist default config file for " + files.exe();
    {
        SCOPED_TRACE("neither file, reporting on");
        log_capture log;
        qo_config config;
        EXPECT_EQ(config.read_default_config_file(1), 0);
        EXPECT_EQ(log.messages(), std::vector<std::string>{missing});
    }
    {
        SCOPED_TRACE("neither file, reporting off");
        log_capture log;
        qo_config config;
        // The argument switches the message, not the result: a missing file gives 0 either way.
        EXPECT_EQ(config.read_default_config_file(0), 0);
        EXPECT_TRUE(log.messages().empty());
    }
    {
        SCOPED_TRACE("ini only");
        write_file(files.ini(), "map,from_ini.bmp\r\n");
        qo_config config;
        EXPECT_EQ(config.read_default_config_file(1), 1);
        EXPECT_EQ(entries(config), (entry_list{{"map", "from_ini.bmp"}}));
    }
    {
        SCOPED_TRACE("both files");
        write_file(files.conf(), "map,from_conf.bmp\r\ninside_size,4\r\n");
        qo_config config;
        EXPECT_EQ(config.read_default_config_file(1), 1);
        EXPECT_EQ(entries(config), (entry_list{{"inside_size", "4"}, {"map", "from_conf.bmp"}}));
    }
    {
        SCOPED_TRACE("an empty conf still counts as read");
        write_file(files.conf(), "# nothing here\n");
        qo_config config;
        EXPECT_EQ(config.read_default_config_file(1), 1);
        // The ini file still holds "map" at this point, so an empty store shows that a readable
        // conf ends the search even when it yields no entries.
        EXPECT_EQ(config.head(), nullptr);
    }
    {
        SCOPED_TRACE("a conf that is a folder is passed over");
        // The conf file from the block before has to go first, because mkdir fails while the name
        // is taken.
        unlink(files.conf().c_str());
        ASSERT_EQ(mkdir(files.conf().c_str(), 0700), 0);
        qo_config config;
        EXPECT_EQ(config.read_default_config_file(1), 1);
        EXPECT_EQ(entries(config), (entry_list{{"map", "from_ini.bmp"}}));
        // Frees the name again so that the next block can write a conf file there.
        rmdir(files.conf().c_str());
    }
    {
        SCOPED_TRACE("conf only");
        unlink(files.ini().c_str());
        write_file(files.conf(), "map,c.bmp");
        qo_config config;
        EXPECT_EQ(config.read_default_config_file(0), 1);
        EXPECT_STREQ(config.get_value("MAP"), "c.bmp");
    }
    files.remove_all();
    // Checked here because the destructor runs after the last expectation and could not report
    // files left beside the executable.
    EXPECT_NE(access(files.conf().c_str(), F_OK), 0);
    EXPECT_NE(access(files.ini().c_str(), F_OK), 0);
}

}  // namespace
