// What differs between the two platforms a console program runs on: the
// text of its arguments and of its terminal, and standard output's mode.
#ifndef ORVIK_RUN_HOST_H
#define ORVIK_RUN_HOST_H

#include <string>

namespace orvik_run {

// A command-line argument as ANSI text, the code page every name the library
// takes is in.
std::string host_arg_to_ansi(const char* arg);
// Writes ANSI text to standard error as the user's terminal shows it.
void host_print_error(const std::string& ansi);
// Standard output takes bytes as they are (a PNG, a CSV with its own line ends).
void host_stdout_binary();

}  // namespace orvik_run

#endif
