// The test program's configuration and path, over POSIX calls.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "app_harness.h"
#include "temp_dir.h"

std::string test_program_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        ADD_FAILURE() << "cannot read the test program's path";
        return std::string();
    }
    buf[n] = '\0';
    return buf;
}

program_conf::program_conf() : m_path(test_program_path() + ".conf"), m_lock(-1) {
    std::string lock_path = test_program_path() + ".conf-lock";
    m_lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        ADD_FAILURE() << "cannot open " << lock_path << ": " << std::strerror(errno);
        return;
    }
    while (flock(int(m_lock), LOCK_EX) != 0 && errno == EINTR) {
    }
    // A file left by a test that was killed must not leak into this one.
    std::remove(m_path.c_str());
}

program_conf::~program_conf() {
    remove();
    if (m_lock >= 0) {
        close(int(m_lock));
    }
}

void program_conf::write(const std::string& text) {
    write_file(m_path, text);
}

void program_conf::remove() {
    std::remove(m_path.c_str());
}
