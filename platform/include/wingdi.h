// Drawing services: device contexts, bitmaps, pens, brushes, block copies,
// device-independent bitmaps and ellipses, over 32-bit surfaces.
#ifndef ORVIK_PLATFORM_WINGDI_H
#define ORVIK_PLATFORM_WINGDI_H

#ifndef ORVIK_PLATFORM_WINDOWS_H
#include "windows.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Red sits in the low byte: RGB(1, 2, 3) is 0x00030201. Surface words hold red and blue the other
// way round, so a COLORREF must be converted before it is stored as a pixel.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#pragma pack(push, 2)
// Packing to 2 keeps bfSize at offset 2 and the whole at 14 bytes, as in a bitmap file; natural
// alignment would pad it to 16.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive for rows stored bottom-up, negative for top-down.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a table of variable length: a full 8-bit palette has 256 entries, 1024 bytes, so
    // sizeof(BITMAPINFO) does not cover it.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#define SRCCOPY 0x00CC0020u

// Cannot clash with a colour from RGB, whose top byte is zero.
#define CLR_INVALID 0xFFFFFFFFu

#define PS_SOLID 0
#define PS_NULL 5

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
// Keep the object handed back and select it again before deleting the new one or the context; an
// object still selected must not be deleted.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
DWORD WINAPI GetObjectType(HGDIOBJ object);
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                   DWORD rop);
int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x, int source_y,
                         int source_width, int source_height, const void* bits, const BITMAPINFO* info,
                         UINT usage, DWORD rop);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);

// The screen's device context (window contexts come from the user services).
HDC WINAPI GetDC(HWND window);
// Pairs with GetDC; contexts from CreateCompatibleDC go to DeleteDC instead.
int WINAPI ReleaseDC(HWND window, HDC dc);

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);

#ifdef __cplusplus
}
#endif

#endif
