// The suites' wait at their end for threads still starting (Windows only: Wine
// can crash a process that ends while one of its threads starts).
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include "thread_start.h"

namespace {

struct events {
    HANDLE started;
    HANDLE release;
};

DWORD WINAPI signal_started(void* param) {
    events* e = (events*)param;
    SetEvent(e->started);
    WaitForSingleObject(e->release, 30000);
    return 0;
}

void wait_until_no_thread_starts() {
    for (int waited = 0; waited < 5000 && orvik_threads_starting() > 0; ++waited) {
        Sleep(1);
    }
}

TEST(ThreadStart, ANewThreadCountsUntilItHasStarted) {
    wait_until_no_thread_starts();
    ASSERT_EQ(orvik_threads_starting(), 0);
    events e = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL)};
    ASSERT_NE(e.started, (HANDLE)NULL);
    ASSERT_NE(e.release, (HANDLE)NULL);
    HANDLE thread = CreateThread(NULL, 0, signal_started, &e, CREATE_SUSPENDED, NULL);
    ASSERT_NE(thread, (HANDLE)NULL);
    EXPECT_EQ(orvik_threads_starting(), 1);
    ResumeThread(thread);
    // Its function runs only once it has started; it stays until released.
    EXPECT_EQ(WaitForSingleObject(e.started, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(orvik_threads_starting(), 0);
    SetEvent(e.release);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    CloseHandle(e.started);
    CloseHandle(e.release);
}

}  // namespace
#endif
