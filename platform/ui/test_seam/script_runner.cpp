// The test seam's scripts on stacks of their own (ucontext), switched in and
// out on the GUI thread only.
#include "script_runner.h"

#include "ui_internal.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define ORVIK_ASAN_FIBERS 1
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define ORVIK_TSAN_FIBERS 1
#endif

namespace orvik_test_seam {

namespace {

// Generous: a script may open nested dialogs and message boxes.
const size_t kStackSize = 8u << 20;

struct script {
    HWND window = nullptr;
    HWND loop = nullptr;  // the modal window whose loop runs it; null: none
    std::function<void(HWND)> run;
    std::function<void(HWND)> after;
    ucontext_t context = {};
    ucontext_t* back = nullptr;  // where it returns when it waits or ends
    void* stack = nullptr;
    bool waiting = false;
    bool done = false;
#ifdef ORVIK_ASAN_FIBERS
    void* fake_stack = nullptr;
    const void* back_bottom = nullptr;
    size_t back_size = 0;
#endif
#ifdef ORVIK_TSAN_FIBERS
    void* fiber = nullptr;       // the script's
    void* back_fiber = nullptr;  // the one that resumed it
#endif
};

std::vector<script*> g_scripts;  // started and not finished, oldest first
script* g_running = nullptr;

void release(script* s) {
    for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
        if (*it == s) {
            g_scripts.erase(it);
            break;
        }
    }
    munmap(s->stack, kStackSize);
#ifdef ORVIK_TSAN_FIBERS
    __tsan_destroy_fiber(s->fiber);
#endif
    delete s;
}

// Leaves the script's stack for the one that resumed it.
void leave(script* s) {
#ifdef ORVIK_ASAN_FIBERS
    __sanitizer_start_switch_fiber(s->done ? nullptr : &s->fake_stack, s->back_bottom, s->back_size);
#endif
#ifdef ORVIK_TSAN_FIBERS
    __tsan_switch_to_fiber(s->back_fiber, 0);
#endif
    swapcontext(&s->context, s->back);
#ifdef ORVIK_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(s->fake_stack, &s->back_bottom, &s->back_size);
#endif
}

void entry() {
    script* s = g_running;
#ifdef ORVIK_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &s->back_bottom, &s->back_size);
#endif
    if (s->run) {
        s->run(s->window);
    }
    if (s->after) {
        s->after(s->window);
    }
    s->done = true;
    leave(s);
}

void resume(script* s) {
    script* outer = g_running;
    g_running = s;
    ucontext_t here;
    s->back = &here;
    s->waiting = false;
#ifdef ORVIK_ASAN_FIBERS
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, s->stack, kStackSize);
#endif
#ifdef ORVIK_TSAN_FIBERS
    s->back_fiber = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(s->fiber, 0);
#endif
    swapcontext(&here, &s->context);
#ifdef ORVIK_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    g_running = outer;
    if (s->done) {
        release(s);
    }
}

}  // namespace

void start_script(HWND window, std::function<void(HWND)> run, std::function<void(HWND)> after) {
    auto* s = new script;
    s->window = window;
    s->loop = window;
    s->run = std::move(run);
    s->after = std::move(after);
    s->stack =
        mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (s->stack == MAP_FAILED) {
        // No stack to spare: the script runs here, as it can.
        if (s->run) {
            s->run(window);
        }
        if (s->after) {
            s->after(window);
        }
        delete s;
        return;
    }
    getcontext(&s->context);
    s->context.uc_stack.ss_sp = s->stack;
    s->context.uc_stack.ss_size = kStackSize;
    s->context.uc_link = nullptr;
    makecontext(&s->context, &entry, 0);
#ifdef ORVIK_TSAN_FIBERS
    s->fiber = __tsan_create_fiber(0);
#endif
    g_scripts.push_back(s);
    resume(s);
}

void wait_for_loop() {
    script* s = g_running;
    // Painting left is the loop's to do as much as what is queued.
    bool idle = orvik_ui::queue_empty() && orvik_ui::window_to_paint([](HWND) { return true; }) == nullptr;
    if (s == nullptr || s->loop == nullptr || idle || !IsWindowVisible(s->window)) {
        return;
    }
    s->waiting = true;
    leave(s);
}

void yield_to_loop() {
    script* s = g_running;
    if (s == nullptr || s->loop == nullptr || !IsWindowVisible(s->window)) {
        return;
    }
    s->waiting = true;
    leave(s);
}

bool resume_innermost() {
    for (auto it = g_scripts.rbegin(); it != g_scripts.rend(); ++it) {
        if ((*it)->waiting) {
            resume(*it);
            return true;
        }
    }
    return false;
}

bool waits_on(HWND window) {
    for (script* s : g_scripts) {
        if (s->waiting && s->loop == window) {
            return true;
        }
    }
    return false;
}

bool resume_on(HWND loop) {
    for (auto it = g_scripts.rbegin(); it != g_scripts.rend(); ++it) {
        script* s = *it;
        if (s->waiting && s->loop == loop) {
            resume(s);
            return true;
        }
    }
    return false;
}

void finish_scripts_of(HWND window) {
    for (;;) {
        script* found = nullptr;
        for (script* s : g_scripts) {
            if (s->waiting && s->window == window) {
                found = s;
            }
        }
        if (found == nullptr) {
            return;
        }
        // From here on it waits for nothing: its window has no loop.
        found->loop = nullptr;
        resume(found);
    }
}

}  // namespace orvik_test_seam
