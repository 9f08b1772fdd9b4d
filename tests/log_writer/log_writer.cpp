// Writes numbered reports into a log that another process writes too:
// log_writer PATH NAME COUNT EVENT, where EVENT is the inherited handle of an
// event that says when to begin.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "log_writer.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    HANDLE start = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoul(argv[4], nullptr, 10)));
    if (WaitForSingleObject(start, INFINITE) != WAIT_OBJECT_0) {
        return 3;
    }
    write_numbered_reports(argv[1], argv[2], std::atoi(argv[3]));
    return 0;
}
