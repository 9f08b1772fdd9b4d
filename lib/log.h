// daver32: the process log file behind the report functions.
#ifndef DAVER32_LOG_H
#define DAVER32_LOG_H

#include "daver32.h"

#include <stdio.h>

// Size of the log path field; a path of MAX_PATH bytes or more is never opened.
#define QO_LOG_PATH_SIZE 268

// The process log object. Its fields are the library's own; reach them
// through the report functions (daver32.h) and, in tests, the seams below.
// Its lock is the process's own and outlives it (log.cpp).
class qo_log_file {
public:
    qo_log_file();
    ~qo_log_file();
    qo_log_file(const qo_log_file&) = delete;
    qo_log_file& operator=(const qo_log_file&) = delete;

    HANDLE m_file;  // null while closed
    int m_enabled;
    int m_lognum;
    int m_size;
    int m_time_stamped;
    char m_path[QO_LOG_PATH_SIZE];
    int m_header_pending;
    int m_truncate_at_first_open;
    int m_header_enabled;
    qo_string m_header_text;
};

extern qo_log_file qo_log;

// Writes into `out` (QO_LOG_PATH_SIZE bytes) the log path for an executable
// at `exe_path`: beside it when its folder takes a probe file and is not one
// the system installs programs in; else in the user's own folder for the
// program's state, else in the private temporary folder; the empty path (log
// closed for good) when none is known. Returns 1 when the log goes beside the
// executable.
int qo_log_choose_path_for(const char* exe_path, char* out);

// The line of a failed check (qo_assert_report), made only when it is written.
void qo_log_write_assert(const char* condition, const char* file, int line);

// Test seams: the program never calls these. Each takes the log's lock.
// Closes the log, makes `path` (null: the empty path) its path and sets the
// header pending again, so the next report opens it and writes the first header.
void qo_log_set_path(const char* path);
// The path chosen at start-up.
const char* qo_log_chosen_path();
// Copies the current path into `out` (QO_LOG_PATH_SIZE bytes).
void qo_log_get_path(char* out);
void qo_log_set_size(int size);
void qo_log_set_lognum(int lognum);
void qo_log_set_enabled(int enabled);
void qo_log_set_time_stamped(int time_stamped);
void qo_log_set_truncate_at_first_open(int truncate);
void qo_log_set_header_enabled(int enabled);
void qo_log_set_header_text(const char* text);
// Puts every setting back to its value at start-up (the path aside).
void qo_log_reset_settings();

#endif
