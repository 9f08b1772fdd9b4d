// The C runtime's extras that the platform's compiler supplies and the host's does not.
#ifndef ORVIK_PLATFORM_CRTEXTRAS_H
#define ORVIK_PLATFORM_CRTEXTRAS_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// ASCII letters compared without regard to case, bytes above 0x7F as they are.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
// The count of characters written, or -1 when the text and its terminator do not fit; the
// buffer then holds the first `size` characters with no terminator.
int _vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int _snprintf(char* buffer, size_t size, const char* format, ...);

#ifdef __cplusplus
}
#endif

#endif
