// The CSV rows as the program writes them, counted up from 1.
#include <string>

#include <gtest/gtest.h>

#include "output.h"
#include "temp_dir.h"

using namespace orvik_run;

namespace {

// Past the carries from one to two and two to three digits, the first
// change of the kept hundreds text and the first five-digit step, with every
// kind of move and remembered pair on the way.
TEST(CsvRows, AreTheRowsFormattedOneByOneCountedFromOne) {
    temp_dir dir;
    std::string path = dir.file("rows.csv");
    std::string expected = k_csv_header;
    {
        output_file out;
        ASSERT_EQ(1, out.open(path.c_str()));
        csv_writer rows(out);
        for (long long step = 1; step <= 12345; ++step) {
            static const char keys[4] = {'U', 'R', 'D', 'L'};
            step_result r = {keys[step % 4],      (int)(step * 7 % 1030),
                             (int)(step % 1024),  (int)(step % MOVE_KIND_COUNT),
                             (int)(step / 7 % 5), (int)(step / 3 % 5)};
            rows.row(r);
            char line[CSV_ROW_MAX];
            expected.append(line, format_csv_row(line, step, r));
        }
        ASSERT_EQ(1, out.commit());
    }
    std::string written = read_file(path);
    ASSERT_EQ(expected.size(), written.size());
    EXPECT_TRUE(expected == written);
    EXPECT_NE(std::string::npos, written.find("\n9,"));
    EXPECT_NE(std::string::npos, written.find("\n10,"));
    EXPECT_NE(std::string::npos, written.find("\n100,"));
    EXPECT_NE(std::string::npos, written.find("\n12345,"));
}

}  // namespace
