// Linked into every suite on Windows. Under Wine (8.0, 32-bit) a process that
// ends while one of its threads is still starting is sometimes killed by
// SIGSEGV in Wine's own code, after main has returned. GoogleTest starts such
// a thread the first time a thread uses its per-thread state (SCOPED_TRACE, a
// failure): a watcher that waits for that thread to end. A test that takes no
// time can end the program while its watcher is still starting. So after the
// last test the program waits until every thread of it has started.
#include "thread_start.h"

#include <tlhelp32.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

volatile LONG threads_attached = 0;
volatile LONG threads_detached = 0;

// Runs in each new thread once it has started (before its own function), and
// in each thread that ends normally.
void NTAPI on_thread(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) {
        InterlockedIncrement(&threads_attached);
    } else if (reason == DLL_THREAD_DETACH) {
        InterlockedIncrement(&threads_detached);
    }
}

int threads_of_this_process() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) {
            ++count;
        }
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(snapshot);
    return count;
}

class WaitForStartingThreads : public testing::Environment {
public:
    void TearDown() override {
        // Bounded: a thread ended by TerminateThread never detaches.
        for (int waited = 0; waited < 5000 && orvik_threads_starting() > 0; ++waited) {
            Sleep(1);
        }
    }
};

testing::Environment* const wait_for_starting_threads =
    testing::AddGlobalTestEnvironment(new WaitForStartingThreads);

}  // namespace

// The run-time's TLS directory calls every callback between these sections'
// bounds on each thread's start and end.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK orvik_on_thread = on_thread;

int orvik_threads_starting() {
    int all = threads_of_this_process();
    if (all < 0) {
        return 0;
    }
    // The main thread never attaches; an ended thread may still be listed for a moment.
    int running = 1 + (int)(threads_attached - threads_detached);
    return all > running ? all - running : 0;
}
