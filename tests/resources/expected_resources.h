// What the program's resources hold, on either platform: the about box, the
// simulator window, the string table and samples of the icon, as the program
// was designed with them. Texts are CP932 (the suite's narrow literals);
// styles are written with the platform's own names.
#ifndef ORVIK_TESTS_RESOURCES_EXPECTED_RESOURCES_H
#define ORVIK_TESTS_RESOURCES_EXPECTED_RESOURCES_H

#include <windows.h>

#include <cstdint>

#include "resource.h"

struct expected_control {
    const char* class_name;
    const char* text;  // null: the control shows resource_id
    unsigned resource_id;
    int id;
    DWORD style;
    short x, y, cx, cy;
};

struct expected_dialog {
    unsigned id;
    DWORD style;
    DWORD ex_style;
    short x, y, cx, cy;
    const char* caption;
    int font_size;
    const char* font_face;
    const expected_control* controls;
    int control_count;
};

const expected_control kAboutControls[] = {
    {"STATIC", nullptr, IDR_MAINFRAME, -1, WS_CHILD | WS_VISIBLE | SS_ICON, 11, 17, 20, 20},
    {"STATIC", "Orvik Version 1.0", 0, -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 40, 10, 119, 8},
    {"BUTTON", "OK", 0, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 178, 7, 50,
     14},
};

// Only the first button is a tab stop.
const expected_control kSimulatorControls[] = {
    {"BUTTON", "終了", 0, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 50, 14},
    {"BUTTON", "Bitmap読み込み", 0, IDC_LOAD_COURSE, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 59, 0, 50, 14},
};

const expected_dialog kExpectedDialogs[] = {
    {IDD_ABOUTBOX, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 235, 55,
     "Orvikのﾊﾞｰｼﾞｮﾝ情報", 9, "ＭＳ Ｐゴシック", kAboutControls, 3},
    {IDD_ORVIK_DIALOG, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
     WS_EX_APPWINDOW, 0, 0, 319, 280, "Orvik", 9, "ＭＳ Ｐゴシック", kSimulatorControls, 2},
};

struct expected_string {
    unsigned id;
    const char* text;
};

// "表" ends in the byte 0x5C, the backslash, in CP932.
const expected_string kExpectedStrings[] = {
    {IDS_ABOUTBOX, "Orvik のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
    {IDS_SHOW_TRAIL, "軌跡を表示(&T)"},
    {IDS_SAVE_DRIVE, "走行を保存(&D)"},
};

// The icon: images of 16, 24, 32, 48 and 256 pixels, in that order (256 a
// PNG picture in the file), of a green disc with a blue rim on a red road;
// pixels sampled at known points (0xAARRGGBB). The disc's row through its
// centre ends in the rim, with no pixel sticking out on either side.
struct expected_pixel {
    int size;
    int x, y;
    uint32_t argb;
};

const int kExpectedIconSizes[] = {16, 24, 32, 48, 256};

const expected_pixel kExpectedIconPixels[] = {
    {16, 0, 0, 0x00000000},     {16, 8, 6, 0xFF00C000},    {16, 8, 1, 0xFF0000FF},
    {16, 0, 10, 0xFFFF0000},    {16, 3, 6, 0xFF0000FF},    {16, 2, 6, 0x00000000},
    {16, 13, 6, 0x00000000},    {24, 0, 0, 0x00000000},    {24, 12, 10, 0xFF00C000},
    {24, 12, 2, 0xFF0000FF},    {24, 0, 19, 0xFFFF0000},   {24, 23, 23, 0x00000000},
    {32, 0, 0, 0x00000000},     {32, 16, 13, 0xFF00C000},  {32, 16, 2, 0xFF0000FF},
    {32, 0, 20, 0xFFFF0000},    {32, 31, 31, 0x00000000},  {32, 5, 13, 0xFF0000FF},
    {32, 4, 13, 0x00000000},    {32, 27, 13, 0x00000000},  {48, 0, 0, 0x00000000},
    {48, 24, 20, 0xFF00C000},   {48, 24, 3, 0xFF0000FF},   {48, 0, 39, 0xFFFF0000},
    {48, 47, 47, 0x00000000},   {256, 0, 0, 0x00000000},   {256, 128, 108, 0xFF00C000},
    {256, 128, 16, 0xFF0000FF}, {256, 0, 215, 0xFFFF0000}, {256, 255, 255, 0x00000000},
};

#endif
