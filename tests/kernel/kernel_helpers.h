// Small helpers shared by the kernel suites.
#ifndef ORVIK_TESTS_KERNEL_HELPERS_H
#define ORVIK_TESTS_KERNEL_HELPERS_H

#include <windows.h>

#include <stdlib.h>
#include <time.h>

#include <string>

// Sets (or, with null, removes) an environment variable for one scope.
class env_override {
public:
    env_override(const char* name, const char* value) : m_name(name) {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
        tzset();
    }
    ~env_override() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
        tzset();
    }
    env_override(const env_override&) = delete;
    env_override& operator=(const env_override&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// Closes a platform handle at the end of a scope.
class scoped_handle {
public:
    explicit scoped_handle(HANDLE handle) : m_handle(handle) {}
    ~scoped_handle() {
        if (valid())
            CloseHandle(m_handle);
    }
    scoped_handle(const scoped_handle&) = delete;
    scoped_handle& operator=(const scoped_handle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

#endif
