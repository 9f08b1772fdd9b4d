// Critical sections: a recursive mutex kept beside the platform's structure.
#include <windows.h>

#include <pthread.h>

#include <cstring>
#include <mutex>
#include <new>

namespace {

// Builds Windows critical sections on std::recursive_mutex. The heap-allocated mutex hangs from
// the structure's DebugInfo field, where mutex_of finds it, so a section must be initialised
// before it is entered and deleted once no thread uses it.
std::recursive_mutex* mutex_of(LPCRITICAL_SECTION section) {
    return static_cast<std::recursive_mutex*>(section->DebugInfo);
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    if (section == nullptr)
        return;
    std::memset(section, 0, sizeof *section);
    section->LockCount = -1;
    section->DebugInfo = new (std::nothrow) std::recursive_mutex;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    if (section == nullptr || mutex_of(section) == nullptr)
        return;
    mutex_of(section)->lock();
    // Only the owner touches these from here until it leaves.
    ++section->RecursionCount;
    // Starting from -1, one entry gives 0 and a nested one 1; each leave takes one back.
    ++section->LockCount;
    section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pthread_self()));
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (section == nullptr || mutex_of(section) == nullptr || section->RecursionCount <= 0)
        return;
    if (section->OwningThread != reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pthread_self())))
        return;
    if (--section->RecursionCount == 0)
        section->OwningThread = nullptr;
    // The counters are settled while the mutex is still held, because another thread may change
    // them as soon as it is released.
    --section->LockCount;
    mutex_of(section)->unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (section == nullptr)
        return;
    delete mutex_of(section);
    std::memset(section, 0, sizeof *section);
}

}  // extern "C"
