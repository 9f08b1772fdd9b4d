// The hooks of our Linux layer that the suites use, given over the system's
// own calls where it has a counterpart. Surfaces over a test's own memory,
// icons of our own and the live-object counts have none: the tests that need
// them run on Linux only.
#ifndef ORVIK_TESTS_SUPPORT_WIN32_ORVIK_PLATFORM_H
#define ORVIK_TESTS_SUPPORT_WIN32_ORVIK_PLATFORM_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// MessageBeep calls made by the program's code ring through `handler` instead;
// null rings the system's own again. Returns the previous handler.
typedef void (*orvik_beep_handler)(UINT type);
orvik_beep_handler orvik_set_beep_handler(orvik_beep_handler handler);

// Restricts drawing on `dc` to `clip` (in device coordinates); null lifts it.
BOOL orvik_set_clip_rect(HDC dc, const RECT* clip);

#ifdef __cplusplus
}
#endif

#endif
