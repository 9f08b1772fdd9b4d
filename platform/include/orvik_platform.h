// Hooks of our platform layer that have no counterpart in the platform's own
// interface: how the user-interface layer and the tests plug into the kernel and
// drawing services. The program's own code never includes this.
#ifndef ORVIK_PLATFORM_ORVIK_PLATFORM_H
#define ORVIK_PLATFORM_ORVIK_PLATFORM_H

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

// MessageBeep rings through this handler; the user-interface layer installs
// the desktop's bell, tests a counter. Returns the previous handler.
typedef void (*orvik_beep_handler)(UINT type);
orvik_beep_handler orvik_set_beep_handler(orvik_beep_handler handler);

// A device context over a 32-bit surface that someone else owns (a window's
// back buffer). Pixels are 0xXXRRGGBB words, rows top-down, `stride` words apart.
// Delete it with DeleteDC; the surface is not freed.
HDC orvik_create_surface_dc(uint32_t* pixels, int width, int height, int stride);
// Restricts drawing on `dc` to `clip` (in the context's coordinates); null lifts it.
BOOL orvik_set_clip_rect(HDC dc, const RECT* clip);

// An icon image for DrawIcon: `width` x `height` 0xAARRGGBB words, rows
// top-down; pixels with alpha below 0x80 are transparent. Free with DestroyIcon.
HICON orvik_create_icon(const uint32_t* argb, int width, int height);
BOOL orvik_destroy_icon(HICON icon);
// The icon's image, or null for a handle that is not an icon.
const uint32_t* orvik_icon_pixels(HICON icon, int* width, int* height);

// Live objects of the drawing layer, for leak checks in tests: device contexts
// (memory, screen and surface ones); bitmaps, pens and brushes; icons. Stock
// objects are not counted.
int orvik_gdi_live_dc_count(void);
int orvik_gdi_live_object_count(void);
int orvik_gdi_live_icon_count(void);

// File and folder names in the kernel's ANSI calls (CreateFileA, the module
// and temporary paths ...) become the host's own bytes, passed through
// unconverted, instead of code page 932. For a console tool whose names come
// from the command line, where any name the system allows must work and none
// may be written under stand-ins; the window program keeps code page 932.
// Call it before the first file is named. Returns the previous setting.
BOOL orvik_set_host_byte_names(BOOL on);

// The window layer's start-up once the toolkit's application exists (the
// bell, the input filter): what the program's entry point does before WinMain.
void orvik_ui_startup(void);

#ifdef __cplusplus
}
#endif

#endif
