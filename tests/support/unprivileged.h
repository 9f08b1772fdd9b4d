// Permission checks mean nothing to root: such checks run as "nobody".
#ifndef ORVIK_TESTS_SUPPORT_UNPRIVILEGED_H
#define ORVIK_TESTS_SUPPORT_UNPRIVILEGED_H

#include <functional>
#include <string>

// The user and group that checks drop to when the tests run as root.
constexpr unsigned unprivileged_id = 65534;

bool running_as_root();

// As root: forks, drops the child to uid/gid 65534, runs `check` there and
// returns its result as the child's exit status (125 when dropping failed,
// 126 when the child died otherwise). Not root: runs `check` in-process.
// `check` must not use GoogleTest assertions; it reports through its result.
int run_unprivileged(const std::function<int()>& check);

// Opens `path` and the folders above it, up to the test's own temp_dir, to others:
// folders 0755 (and traversable), files 0644. Only touches what we own.
void make_world_accessible(const std::string& path);

#endif
