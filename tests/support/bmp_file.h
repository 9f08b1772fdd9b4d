// Course pictures written by the tests themselves.
#ifndef ORVIK_TESTS_SUPPORT_BMP_FILE_H
#define ORVIK_TESTS_SUPPORT_BMP_FILE_H

#include <cstdint>
#include <functional>
#include <string>

// The bytes of a 24-bit bottom-up BI_RGB bitmap; `pixel` gives 0x00RRGGBB for
// (x, y), y counted from the top.
std::string bmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel);

#endif
