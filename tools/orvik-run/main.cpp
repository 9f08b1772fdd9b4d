// orvik-run's entry point: arguments in, messages out, in the host's text.
#include <string>
#include <vector>

#include "host.h"
#include "run.h"

int main(int argc, char** argv) {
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
}
