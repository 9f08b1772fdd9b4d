// orvik-run's entry point: arguments in, messages out, in the host's text.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "host.h"
#include "run.h"

int main(int argc, char** argv) {
    // Any allocation that fails, the library's containers' included, ends the
    // run here, once the outputs begun have been dropped on the way out.
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) {
            // Keys are ASCII letters: their bytes go to the parser as given, so
            // that any other letter is reported by its bytes, not by a stand-in.
            bool keys = (i > 1 && strcmp(argv[i - 1], "--keys") == 0) || strncmp(argv[i], "--keys=", 7) == 0;
            args.push_back(keys ? std::string(argv[i]) : orvik_run::host_arg_to_ansi(argv[i]));
        }
        std::string errors;
        int code = orvik_run::run_main(args, errors);
        if (!errors.empty()) {
            orvik_run::host_print_error(errors);
        }
        return code;
    } catch (const std::bad_alloc&) {
        fputs("orvik-run: out of memory\n", stderr);
        fflush(stderr);
        return orvik_run::EXIT_OUT_OF_MEMORY;
    }
}
