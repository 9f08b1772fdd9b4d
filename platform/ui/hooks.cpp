// Hooks of the GUI thread: WH_MSGFILTER (called with the filter codes by the
// modal loops), WH_CBT (HCBT_ACTIVATE before a window is activated,
// HCBT_DESTROYWND before one is destroyed),
// WH_FOREGROUNDIDLE (GetMessage is about to wait with nothing queued),
// WH_CALLWNDPROC (a sent message, before its procedure has it) and
// WH_GETMESSAGE (a message taken or looked at, before the caller has it). The
// newest hook of a kind is called first and passes on with CallNextHookEx.
#include "ui_internal.h"

#include <algorithm>
#include <vector>

namespace {

struct hook {
    HHOOK handle;
    int id;
    HOOKPROC proc;
    int calls;     // calls of it running now
    bool removed;  // unhooked while running: it goes once they return
};

// Newest last.
std::vector<hook>& hooks_installed() {
    static std::vector<hook>* chain = new std::vector<hook>;
    return *chain;
}

// The hooks being called now, innermost last: CallNextHookEx goes on from
// the innermost (its handle argument is ignored, as documented).
std::vector<HHOOK>& running() {
    static std::vector<HHOOK>* r = new std::vector<HHOOK>;
    return *r;
}

uintptr_t g_next_hook = 0x40010;

HHOOK add_hook(int id, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    // Only the calling thread's hooks: system-wide ones need a module.
    if ((id != WH_MSGFILTER && id != WH_CBT && id != WH_FOREGROUNDIDLE && id != WH_CALLWNDPROC &&
         id != WH_GETMESSAGE) ||
        proc == nullptr || module != nullptr || thread != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HHOOK handle = reinterpret_cast<HHOOK>(g_next_hook);
    g_next_hook += 4;
    hooks_installed().push_back({handle, id, proc, 0, false});
    return handle;
}

hook* find_hook(HHOOK handle) {
    for (hook& h : hooks_installed()) {
        if (h.handle == handle) {
            return &h;
        }
    }
    return nullptr;
}

// Calls the hooks of kind `id` older than `after` (all when null), newest
// first. A hook that unhooks itself while it runs stays in the chain, out of
// reach of new calls, so that its CallNextHookEx still finds the next one.
LRESULT call_from(int id, HHOOK after, int code, WPARAM wparam, LPARAM lparam) {
    auto& chain = hooks_installed();
    size_t i = chain.size();
    if (after != nullptr) {
        auto it =
            std::find_if(chain.begin(), chain.end(), [after](const hook& h) { return h.handle == after; });
        if (it == chain.end()) {
            return 0;
        }
        i = static_cast<size_t>(it - chain.begin());
    }
    while (i > 0 && (chain[i - 1].id != id || chain[i - 1].removed)) {
        --i;
    }
    if (i == 0) {
        return 0;
    }
    HHOOK handle = chain[i - 1].handle;
    HOOKPROC proc = chain[i - 1].proc;
    ++chain[i - 1].calls;
    running().push_back(handle);
    LRESULT result = proc(code, wparam, lparam);
    running().pop_back();
    // The chain may have changed during the call.
    if (hook* h = find_hook(handle)) {
        if (--h->calls == 0 && h->removed) {
            chain.erase(chain.begin() + (h - chain.data()));
        }
    }
    return result;
}

int kind_of(HHOOK handle) {
    for (const hook& h : hooks_installed()) {
        if (h.handle == handle) {
            return h.id;
        }
    }
    return 0;
}

}  // namespace

namespace orvik_ui {

bool cbt_refuses_activation(HWND window, HWND active) {
    CBTACTIVATESTRUCT about = {FALSE, active};
    return call_from(WH_CBT, nullptr, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(window),
                     reinterpret_cast<LPARAM>(&about)) != 0;
}

bool cbt_refuses_destruction(HWND window) {
    return call_from(WH_CBT, nullptr, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(window), 0) != 0;
}

void call_window_proc_hooks(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    CWPSTRUCT sent = {lparam, wparam, message, window};
    // Every message the layer sends comes from the thread itself.
    call_from(WH_CALLWNDPROC, nullptr, HC_ACTION, 1, reinterpret_cast<LPARAM>(&sent));
}

void foreground_idle() {
    call_from(WH_FOREGROUNDIDLE, nullptr, HC_ACTION, 0, 0);
}

void get_message_hooks(MSG* msg, bool removed) {
    call_from(WH_GETMESSAGE, nullptr, HC_ACTION, removed ? PM_REMOVE : PM_NOREMOVE,
              reinterpret_cast<LPARAM>(msg));
}

}  // namespace orvik_ui

extern "C" {

HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    return add_hook(id, proc, module, thread);
}

HHOOK WINAPI SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    return add_hook(id, proc, module, thread);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK handle) {
    hook* h = find_hook(handle);
    if (h == nullptr || h->removed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (h->calls > 0) {
        h->removed = true;
    } else {
        auto& chain = hooks_installed();
        chain.erase(chain.begin() + (h - chain.data()));
    }
    return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK, int code, WPARAM wparam, LPARAM lparam) {
    if (running().empty()) {
        return 0;
    }
    HHOOK current = running().back();
    return call_from(kind_of(current), current, code, wparam, lparam);
}

BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) {
    return msg != nullptr && call_from(WH_MSGFILTER, nullptr, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

BOOL WINAPI CallMsgFilterW(LPMSG msg, int code) {
    return msg != nullptr && call_from(WH_MSGFILTER, nullptr, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

}  // extern "C"
