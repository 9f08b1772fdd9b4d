// The PNG encoder, kept in a file of its own (see CMakeLists.txt).
#ifndef ORVIK_RUN_PNG_ENCODE_H
#define ORVIK_RUN_PNG_ENCODE_H

#include <string>

namespace orvik_run {

// `pixels`: rows of w x 3 bytes (red, green, blue), top row first. Empty
// when the encoder fails.
std::string encode_png(const unsigned char* pixels, int w, int h);

}  // namespace orvik_run

#endif
