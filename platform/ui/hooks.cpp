// Message filter hooks (WH_MSGFILTER) of the GUI thread: the newest hook is
// called first and passes the message on with CallNextHookEx.
#include "ui_internal.h"

#include <algorithm>
#include <vector>

namespace {

struct hook {
    HHOOK handle;
    HOOKPROC proc;
};

// Newest last.
std::vector<hook>& hooks_installed() {
    static std::vector<hook>* chain = new std::vector<hook>;
    return *chain;
}

uintptr_t g_next_hook = 0x40010;

HHOOK add_hook(int id, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    // Only the calling thread's message filter: system-wide hooks need a module.
    if (id != WH_MSGFILTER || proc == nullptr || module != nullptr || thread != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HHOOK handle = reinterpret_cast<HHOOK>(g_next_hook);
    g_next_hook += 4;
    hooks_installed().push_back({handle, proc});
    return handle;
}

// The hook called after `after` (the newest when null), null for none.
const hook* next_after(HHOOK after) {
    auto& chain = hooks_installed();
    size_t i = chain.size();
    if (after != nullptr) {
        auto it =
            std::find_if(chain.begin(), chain.end(), [after](const hook& h) { return h.handle == after; });
        if (it == chain.end()) {
            return nullptr;
        }
        i = static_cast<size_t>(it - chain.begin());
    }
    return i > 0 ? &chain[i - 1] : nullptr;
}

LRESULT call_from(HHOOK after, int code, WPARAM wparam, LPARAM lparam) {
    const hook* next = next_after(after);
    if (next == nullptr) {
        return 0;
    }
    HOOKPROC proc = next->proc;
    return proc(code, wparam, lparam);
}

}  // namespace

extern "C" {

HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    return add_hook(id, proc, module, thread);
}

HHOOK WINAPI SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    return add_hook(id, proc, module, thread);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK handle) {
    auto& chain = hooks_installed();
    auto it =
        std::find_if(chain.begin(), chain.end(), [handle](const hook& h) { return h.handle == handle; });
    if (it == chain.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    chain.erase(it);
    return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK handle, int code, WPARAM wparam, LPARAM lparam) {
    return handle != nullptr ? call_from(handle, code, wparam, lparam) : 0;
}

BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) {
    return msg != nullptr && call_from(nullptr, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

BOOL WINAPI CallMsgFilterW(LPMSG msg, int code) {
    return msg != nullptr && call_from(nullptr, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

}  // extern "C"
