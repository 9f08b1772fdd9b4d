// The C runtime's extras that the platform's compiler supplies and the host's does not.
#ifndef ORVIK_PLATFORM_CRTEXTRAS_H
#define ORVIK_PLATFORM_CRTEXTRAS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#ifdef __cplusplus
// <cstdio> undefines fopen when it is first included: take that in now, so
// that a later inclusion (through <string>, say) keeps the definition below.
#include <cstdio>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ASCII letters compared without regard to case, bytes above 0x7F as they are.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
// The count of characters written, or -1 when the text is longer than `size`. A text of
// `size` characters or more fills the buffer with no terminator.
int _vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int _snprintf(char* buffer, size_t size, const char* format, ...);

// The platform's runtime opens files by their ANSI (932) names; the host's
// wants UTF-8. The program's own code calls fopen as it would there, and gets
// this; the platform layer itself talks to the host directly.
FILE* orvik_fopen(const char* path, const char* mode);

#ifdef __cplusplus
}
#endif

#if !defined(_WIN32) && !defined(ORVIK_PLATFORM_INTERNAL)
#ifdef __cplusplus
namespace std {
using ::orvik_fopen;
}
#endif
#define fopen orvik_fopen
#endif

#endif
