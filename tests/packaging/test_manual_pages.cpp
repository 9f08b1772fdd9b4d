// orvik-run's manual page against the program: the options the page
// describes are those its --help names, and each is one the program takes.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

struct run_result {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Arguments are the test's own words, with no quote in them.
run_result run(const std::string& arguments) {
    run_result r;
    std::string command = std::string("'") + ORVIK_RUN_EXE + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        r.output.append(buffer, got);
    }
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string join(const std::set<std::string>& names) {
    std::string all;
    for (const std::string& name : names) {
        all += (all.empty() ? "" : " ") + name;
    }
    return all;
}

// Every option --help names, in its table or in its prose.
std::set<std::string> help_options(const std::string& help) {
    std::set<std::string> names;
    std::regex option("(^|[^A-Za-z0-9-])(--?[a-z][a-z0-9-]*)");
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
        names.insert((*it)[2]);
    }
    return names;
}

// The options the page's OPTIONS section describes: the words of each
// entry's tag (the line after .TP), with the page's "\-" read as "-".
std::set<std::string> page_options(const std::string& page) {
    std::set<std::string> names;
    std::istringstream lines(page);
    std::string line;
    bool in_options = false;
    bool tag_next = false;
    std::regex option("\\\\-(\\\\-)?([a-z][a-z0-9\\\\-]*)");
    while (std::getline(lines, line)) {
        if (line.compare(0, 4, ".SH ") == 0) {
            in_options = line == ".SH OPTIONS";
            continue;
        }
        if (!in_options) {
            continue;
        }
        if (line == ".TP") {
            tag_next = true;
            continue;
        }
        if (!tag_next) {
            continue;
        }
        tag_next = false;
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
            std::string name = std::regex_replace((*it)[2].str(), std::regex("\\\\-"), "-");
            names.insert(((*it)[1].matched ? "--" : "-") + name);
        }
    }
    return names;
}

class orvik_run_page : public ::testing::Test {
protected:
    void SetUp() override {
        run_result help = run("--help");
        ASSERT_EQ(help.status, 0) << help.output;
        m_help = help_options(help.output);
        std::string page = read_file(ORVIK_MAN_DIR "/orvik-run.1");
        ASSERT_FALSE(page.empty()) << "no manual page at " ORVIK_MAN_DIR "/orvik-run.1";
        m_page = page_options(page);
        ASSERT_FALSE(m_help.empty()) << help.output;
    }

    std::set<std::string> m_help;
    std::set<std::string> m_page;
};

TEST_F(orvik_run_page, describes_every_option_the_help_names) {
    std::set<std::string> missing;
    for (const std::string& name : m_help) {
        if (m_page.count(name) == 0) {
            missing.insert(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << "orvik-run.1 lacks " << join(missing) << "; it describes "
                                 << join(m_page);
}

TEST_F(orvik_run_page, describes_only_options_the_help_names) {
    // The help need not name the option that shows it.
    std::set<std::string> extra;
    for (const std::string& name : m_page) {
        if (m_help.count(name) == 0 && name != "--help" && name != "-h") {
            extra.insert(name);
        }
    }
    EXPECT_TRUE(extra.empty()) << "orvik-run.1 describes " << join(extra) << ", which --help does not name";
}

TEST_F(orvik_run_page, describes_only_options_the_program_takes) {
    ASSERT_TRUE(m_page.count("--help") != 0 && m_page.count("--start") != 0) << join(m_page);
    for (const std::string& name : m_page) {
        run_result r = run(name);
        EXPECT_EQ(r.output.find("unknown option"), std::string::npos) << name << ": " << r.output;
    }
    // The check above can tell: a name the program does not take is refused so.
    run_result unknown = run("--no-such-option");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown option --no-such-option"), std::string::npos) << unknown.output;
}

}  // namespace
