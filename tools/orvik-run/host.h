// What differs between the two platforms a console program runs on: the
// text of its arguments and of its terminal, and standard output's mode.
//
// Names are "host text": on Linux the system's own bytes, passed to the
// library unconverted (the kernel layer is told so at start-up); on Windows
// the ANSI code page, and an argument that code page cannot spell is refused.
// The program's own texts are in code page 932 and become host text for the
// user with host_text.
#ifndef ORVIK_RUN_HOST_H
#define ORVIK_RUN_HOST_H

#include <string>
#include <vector>

namespace orvik_run {

// The arguments after the program's name, as host text. 0 with `error` when
// one cannot be given to the library as it is.
int host_args(int argc, char** argv, std::vector<std::string>& args, std::string& error);
// One of the program's texts (code page 932) as host text.
std::string host_text(const char* ansi);
// A name as host text in UTF-8, for the JSON summary; on Linux bytes that are
// not UTF-8 show as U+FFFD there (the name itself is never changed).
std::string host_name_utf8(const std::string& name);
// Writes host text to standard error as the user's terminal shows it.
void host_print_error(const std::string& text);
// Standard output takes bytes as they are (a PNG, a CSV with its own line ends).
void host_stdout_binary();

}  // namespace orvik_run

#endif
