/*
 * Runs a check in a forked child that has given up root, and opens a test's own files and folders
 * to other users so that such a child can reach them. The child's result comes back through its
 * exit status; without root there is no fork and the check runs in-process.
 */
#include "unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool running_as_root() {
    return geteuid() == 0;
}

int run_unprivileged(const std::function<int()>& check) {
    if (!running_as_root())
        return check();

    // Output still buffered at the fork would exist in both processes and be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return 125;
    if (pid == 0) {
        gid_t gid = unprivileged_id;
        // The groups go first: after setuid has given up root, the process may no longer change
        // them.
        if (setgroups(1, &gid) != 0 || setgid(unprivileged_id) != 0 || setuid(unprivileged_id) != 0)
            _exit(125);
        if (geteuid() == 0)
            _exit(125);
        int result = check();
        std::fflush(nullptr);
        // An exit status carries eight bits, so results must lie in 0 to 255. _exit skips the exit
        // handlers inherited from the parent.
        _exit(result & 0xFF);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 126;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 126;
}

void make_world_accessible(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // Walks up only as far as the test's own folder; without one, only `path` changes.
    size_t root = p.rfind("/orvik-test-");
    // For "/tmp/orvik-test-ab/x", root is 4 and stop is 18, so the last folder changed is
    // "/tmp/orvik-test-ab".
    size_t stop = root == std::string::npos ? p.size() : p.find('/', root + 1);
    if (stop == std::string::npos)
        stop = p.size();
    bool first = true;
    while (!p.empty()) {
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && st.st_uid == geteuid()) {
            if (S_ISDIR(st.st_mode))
                chmod(p.c_str(), (st.st_mode & 07777) | 0755);
            else if (first && S_ISREG(st.st_mode))
                chmod(p.c_str(), (st.st_mode & 07777) | 0644);
        }
        first = false;
        if (p.size() <= stop)
            break;
        p = p.substr(0, p.find_last_of('/'));
    }
}
