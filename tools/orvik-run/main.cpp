// orvik-run's entry point: arguments in, messages out, in the host's text.
#include <string>
#include <vector>

#include "host.h"
#include "run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(orvik_run::host_arg_to_ansi(argv[i]));
    }
    std::string errors;
    int code = orvik_run::run_main(args, errors);
    if (!errors.empty()) {
        orvik_run::host_print_error(errors);
    }
    return code;
}
