// Names as the host's own bytes: a hook of our layer for console tools, which
// the system has no counterpart of (there a program's names are UTF-16).
#include <windows.h>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>

#include <set>
#include <string>

#include "orvik_platform.h"
#include "temp_dir.h"

namespace {

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}

bool make(const std::string& path) {
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}

struct byte_name_case {
    const char* label;
    const char* name;
};

class host_byte_names : public ::testing::TestWithParam<byte_name_case> {
protected:
    void TearDown() override { orvik_set_host_byte_names(FALSE); }
};

TEST_P(host_byte_names, are_passed_through_unconverted) {
    temp_dir dir;  // an ASCII path, the same in both forms
    EXPECT_FALSE(orvik_set_host_byte_names(TRUE));
    std::string name = GetParam().name;
    ASSERT_TRUE(make(dir.path() + "/" + name)) << GetLastError();
    EXPECT_EQ(std::set<std::string>{name}, names_in(dir.path()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir.path() + "/" + name).c_str()));
    EXPECT_TRUE(DeleteFileA((dir.path() + "/" + name).c_str()));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

const byte_name_case kByteNames[] = {
    {"utf8_that_932_lacks", "caf\xC3\xA9.txt"},
    {"not_utf8", "\xFF\xFE.txt"},
    {"backslash_is_a_byte_of_the_name", "a\\b.txt"},
};

INSTANTIATE_TEST_SUITE_P(names, host_byte_names, ::testing::ValuesIn(kByteNames),
                         [](const ::testing::TestParamInfo<byte_name_case>& info) {
                             return info.param.label;
                         });

TEST(host_byte_names_off, names_are_code_page_932_again) {
    temp_dir dir;
    orvik_set_host_byte_names(TRUE);
    EXPECT_TRUE(orvik_set_host_byte_names(FALSE));
    // "コ" in code page 932, made under its UTF-8 name.
    ASSERT_TRUE(make(dir.path() + "/\x83\x52.txt"));
    EXPECT_EQ(std::set<std::string>{"\xE3\x82\xB3.txt"}, names_in(dir.path()));
}

}  // namespace
#endif
