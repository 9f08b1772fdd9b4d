// Reports written by several processes into one log, and the lines they make.
#ifndef ORVIK_TESTS_SUPPORT_LOG_WRITER_H
#define ORVIK_TESTS_SUPPORT_LOG_WRITER_H

#include <string>

// A log so small that `count` reports rotate it many times, with backups
// enough to keep every line.
const int k_shared_log_size = 4000;
const int k_shared_log_backups = 64;

// Points this process's log at `path` with the settings above and writes
// `count` error reports, each numbered and signed with `name`.
void write_numbered_reports(const std::string& path, const std::string& name, int count);
// The message of report `i` by `name`, as it follows the line's mark.
std::string numbered_report(const std::string& name, int i);

#endif
