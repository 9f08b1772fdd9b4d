// The test program's configuration and path, over the system's calls.
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app_harness.h"
#include "temp_dir.h"

std::string test_program_path() {
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(NULL, buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) {
        ADD_FAILURE() << "cannot read the test program's path";
        return std::string();
    }
    return std::string(buf, n);
}

namespace {

// The program reads its base name with ".conf", beside it.
std::string beside_program(const char* extension) {
    std::string path = test_program_path();
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        path.erase(dot);
    }
    return path + extension;
}

}  // namespace

program_conf::program_conf() : m_path(beside_program(".conf")), m_lock(0) {
    std::string lock_path = beside_program(".conf-lock");
    HANDLE lock =
        CreateFileA(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (lock == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << lock_path << ": error " << GetLastError();
        return;
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
        ADD_FAILURE() << "cannot lock " << lock_path << ": error " << GetLastError();
    }
    m_lock = reinterpret_cast<intptr_t>(lock);
    // A file left by a test that was killed must not leak into this one.
    std::remove(m_path.c_str());
}

program_conf::~program_conf() {
    remove();
    if (m_lock != 0) {
        CloseHandle(reinterpret_cast<HANDLE>(m_lock));
    }
}

void program_conf::write(const std::string& text) {
    write_file(m_path, text);
}

void program_conf::remove() {
    std::remove(m_path.c_str());
}
