// The Windows side of the hooks the suites use (see win32/orvik_platform.h).
#include "orvik_platform.h"

#include <atomic>
#include <mutex>

// The import slot through which every MessageBeep call of this program goes.
extern "C" BOOL(WINAPI* orvik_imported_message_beep)(UINT) __asm__("__imp__MessageBeep@4");

namespace {

std::atomic<orvik_beep_handler> g_handler{nullptr};
BOOL(WINAPI* g_system_beep)(UINT) = nullptr;

BOOL WINAPI ring(UINT type) {
    orvik_beep_handler handler = g_handler.load();
    if (handler == nullptr)
        return g_system_beep(type);
    handler(type);
    return TRUE;
}

// Points the import slot at ring(), once.
void divert_message_beep() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_system_beep = orvik_imported_message_beep;
        void* slot = &orvik_imported_message_beep;
        DWORD old = 0;
        if (VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) {
            orvik_imported_message_beep = ring;
            VirtualProtect(slot, sizeof(void*), old, &old);
            FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
        }
    });
}

}  // namespace

extern "C" orvik_beep_handler orvik_set_beep_handler(orvik_beep_handler handler) {
    divert_message_beep();
    return g_handler.exchange(handler);
}

extern "C" BOOL orvik_set_clip_rect(HDC dc, const RECT* clip) {
    if (clip == nullptr)
        return SelectClipRgn(dc, nullptr) != ERROR;
    HRGN region = CreateRectRgnIndirect(clip);
    if (region == nullptr)
        return FALSE;
    int kind = SelectClipRgn(dc, region);
    DeleteObject(region);
    return kind != ERROR;
}
