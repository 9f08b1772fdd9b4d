// daver32: the support library's shared header.
#ifndef DAVER32_H
#define DAVER32_H

#include <windows.h>

// ---- Reports and assertion checks ---------------------------------------

void qo_log_trace(const char* format, ...);
void qo_log_warning(const char* format, ...);
void qo_log_error(const char* format, ...);
void qo_log_write(int level, const char* format, va_list args);

// The part of a path after its last '\\' or '/'.
const char* qo_source_base_name(const char* path);
void qo_assert_report(const char* condition, const char* file, int line);

// Reports a failed condition (with a beep) and goes on.
#define qo_assert(condition) ((condition) ? (void)0 : qo_assert_report(#condition, __FILE__, __LINE__))

#endif
