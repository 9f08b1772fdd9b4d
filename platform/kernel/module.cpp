// The module handle, the module's path in UTF-16, the thread's identifier.
#include <windows.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kernel_internal.h"

namespace {

// The program is one module; any stable non-null value names it.
char g_module_marker;

bool executable_path(std::string& host) {
    host.assign(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", &host[0], host.size());
        if (n < 0) {
            orvik_kernel::set_error_from_errno(errno);
            return false;
        }
        if (static_cast<size_t>(n) < host.size()) {
            host.resize(static_cast<size_t>(n));
            return true;
        }
        host.resize(host.size() * 2);
    }
}

}  // namespace

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (name != nullptr) {
        SetLastError(126);  // ERROR_MOD_NOT_FOUND: only the program itself is loaded
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&g_module_marker);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
    return GetModuleHandleA(name != nullptr ? "" : nullptr);
}

DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
    if (buffer == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string host;
    if (!executable_path(host)) {
        return 0;
    }
    std::u16string path;
    if (!orvik_kernel::decode(orvik_kernel::code_page::utf8, host.data(), host.size(), false, path)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Cut to the buffer, terminated, as the platform does.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), (size - 1) * sizeof(WCHAR));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

DWORD WINAPI GetCurrentThreadId(void) {
    return static_cast<DWORD>(syscall(SYS_gettid));
}

}  // extern "C"
