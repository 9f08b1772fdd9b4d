// Windows has no root to drop from, and no modes to open up: checks run as they are.
#include "unprivileged.h"

bool running_as_root() {
    return false;
}

int run_unprivileged(const std::function<int()>& check) {
    return check();
}

void make_world_accessible(const std::string&) {}
