// Writes numbered reports into a log that another process writes too:
// log_writer PATH NAME COUNT READY GO, where READY is the inherited handle of
// a semaphore it releases once started, and GO that of an event that says
// when to begin, so that the writers begin together.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "log_writer.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        return 2;
    }
    HANDLE ready = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoul(argv[4], nullptr, 10)));
    HANDLE go = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoul(argv[5], nullptr, 10)));
    if (!ReleaseSemaphore(ready, 1, nullptr) || WaitForSingleObject(go, INFINITE) != WAIT_OBJECT_0) {
        return 3;
    }
    write_numbered_reports(argv[1], argv[2], std::atoi(argv[3]));
    return 0;
}
