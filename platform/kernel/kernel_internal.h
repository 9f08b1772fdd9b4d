// Shared between the kernel services' sources; not part of the platform interface.
#ifndef ORVIK_PLATFORM_KERNEL_INTERNAL_H
#define ORVIK_PLATFORM_KERNEL_INTERNAL_H

#include <windows.h>

#include <string>

namespace orvik_kernel {

enum class code_page { cp932, utf8 };

// Bytes in `page` to 16-bit units. Invalid input becomes the page's default
// character (U+30FB for 932, U+FFFD for UTF-8), or fails when `strict`.
bool decode(code_page page, const char* text, size_t length, bool strict, std::u16string& out);

// 16-bit units to bytes in `page`. What the page cannot hold (and lone
// surrogates) becomes `fallback` for 932, U+FFFD for UTF-8, or fails when
// `strict`. `replaced` tells whether anything was replaced.
bool encode(code_page page, const char16_t* wide, size_t length, bool strict, const std::string& fallback,
            std::string& out, bool* replaced);

// An ANSI path as the host spells it: UTF-8, every separator '/'; the bytes
// as they are once orvik_set_host_byte_names is on. Sets the error code and
// returns false for a null or unconvertible path.
bool host_path(const char* path, std::string& out);

// A host (UTF-8) text in the ANSI code page; what 932 cannot hold becomes '?'.
// The bytes as they are once orvik_set_host_byte_names is on.
std::string ansi_from_host(const std::string& text);

// The platform's code for an errno value. With a host path, a missing entry
// whose folder is missing too is "path not found".
DWORD error_from_errno(int err);
DWORD error_from_errno(int err, const std::string& path);
void set_error_from_errno(int err);
void set_error_from_errno(int err, const std::string& path);

}  // namespace orvik_kernel

#endif
