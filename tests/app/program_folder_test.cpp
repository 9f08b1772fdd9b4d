// A program folder whose name the ANSI code page cannot spell: the program
// finds its files there by the folder's short name; where there is none (as
// here on Linux, whose volumes keep no short names, for a name code page 932
// has no form for), it says so once, naming the folder, rather than failing
// silently.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvik_ui_test.h>

#include "Orvik.h"
#include "named_folder.h"
#include "temp_dir.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ProgramFolder, AFolderNoAnsiFormNamesIsToldOnceByName) {
    struct folder_case {
        const char* name;  // UTF-8
        bool told_on_linux;
    };
    const folder_case cases[] = {
        {"plain", false},
        {u8"ユーザー テスト", false},
        {u8"Café Müller", true},
    };
    orvik_test_init();
    orvik_test_message_boxes();
    temp_dir dir;
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.name);
        named_folder folder(dir.path(), c.name);
        folder.write("Orvik.exe", "");
#ifdef _WIN32
        // The system gives every folder here a short name.
        const bool told = false;
#else
        const bool told = c.told_on_linux;
#endif
        EXPECT_EQ(told ? TRUE : FALSE, OrvikApp::TellIfFolderUnspellable(folder.file("Orvik.exe").c_str()));
        std::vector<std::pair<std::string, std::string>> boxes = orvik_test_message_boxes();
        if (!told) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("test_app", boxes[0].first);
        // The folder's full path, without the program's name.
        EXPECT_EQ(0u, boxes[0].second.find("フォルダ(" + dir.path() + "/Caf")) << boxes[0].second;
        EXPECT_TRUE(contains(boxes[0].second, "ller)の名前をこのシステムの文字コードで表せないため"))
            << boxes[0].second;
        EXPECT_FALSE(contains(boxes[0].second, "Orvik.exe")) << boxes[0].second;
    }
    EXPECT_EQ(FALSE, OrvikApp::TellIfFolderUnspellable(NULL));
}

}  // namespace
