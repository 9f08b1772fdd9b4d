// The program's entry point: checks for a display, then runs the application
// object as the platform's start-up does.
#include "ui_internal.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool has(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (!has("DISPLAY") && !has("WAYLAND_DISPLAY") && !has("QT_QPA_PLATFORM")) {
        fprintf(stderr,
                "%s: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); run it on a desktop, "
                "or under a virtual display: xvfb-run scripts/run.sh\n",
                argc > 0 && argv[0] != nullptr ? argv[0] : "Orvik");
        return 2;
    }
    return orvik_ui::run_program(argc, argv);
}
