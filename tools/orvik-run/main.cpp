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
        std::string errors;
        if (!orvik_run::host_args(argc, argv, args, errors)) {
            orvik_run::host_print_error(errors + "Try 'orvik-run --help'.\n");
            return orvik_run::EXIT_USAGE;
        }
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
