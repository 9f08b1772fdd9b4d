// The program's resources: the two dialogs, the string table and the icon.
#include <orvik_resources.h>

#include "resource.h"

namespace {

// ---- Dialog 102: the simulator window -----------------------------------

const ORVIK_DIALOG_ITEM orvik_dialog_items[] = {
    {"BUTTON", "終了", 0, 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 50, 14},
    {"BUTTON", "Bitmap読み込み", 0, IDC_LOAD_COURSE, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 59, 0, 50, 14},
};

// ---- Dialog 100: the about box ------------------------------------------

const ORVIK_DIALOG_ITEM about_dialog_items[] = {
    {"STATIC", nullptr, IDR_MAINFRAME, -1, WS_CHILD | WS_VISIBLE | SS_ICON, 11, 17, 20, 20},
    {"STATIC", "Orvik Version 1.0", 0, -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 40, 10, 119, 8},
    {"BUTTON", "OK", 0, 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 178, 7, 50, 14},
};

const ORVIK_DIALOG_TEMPLATE dialogs[] = {
    {IDD_ABOUTBOX, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 235, 55,
     "Orvikのﾊﾞｰｼﾞｮﾝ情報", 9, "ＭＳ Ｐゴシック", about_dialog_items,
     sizeof about_dialog_items / sizeof about_dialog_items[0]},
    {IDD_ORVIK_DIALOG, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
     WS_EX_APPWINDOW, 0, 0, 319, 280, "Orvik", 9, "ＭＳ Ｐゴシック", orvik_dialog_items,
     sizeof orvik_dialog_items / sizeof orvik_dialog_items[0]},
};

// ---- String table -------------------------------------------------------

const ORVIK_STRING_RESOURCE strings[] = {
    {IDS_ABOUTBOX, "Orvik のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
    {IDS_SHOW_TRAIL, "軌跡を表示(&T)"},
    {IDS_SAVE_DRIVE, "走行を保存(&S)"},
};

// ---- Icon 128: the robot, a green disc with a blue rim, on a red road ---

const uint32_t kClear = 0x00000000;
const uint32_t kRoad = 0xFFFF0000;
const uint32_t kRim = 0xFF0000FF;
const uint32_t kBody = 0xFF00C000;

template <int N>
struct icon_pixels {
    uint32_t p[N * N];
};

// Drawn at compile time so that the tables need no start-up code. Distances
// are in half pixels, measured from pixel centres.
template <int N>
constexpr icon_pixels<N> draw_icon() {
    icon_pixels<N> icon{};
    const int road_top = N * 19 / 32;
    const int road_bottom = N * 27 / 32;
    const int cx = N;               // centre column, doubled
    const int cy = N * 27 / 32;     // centre row, doubled
    const int outer = N * 23 / 32;  // rim radius, doubled
    const int inner = outer - (N >= 32 ? 4 : 2);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            int dx = 2 * x + 1 - cx;
            int dy = 2 * y + 1 - cy;
            int d2 = dx * dx + dy * dy;
            uint32_t c = (y >= road_top && y <= road_bottom) ? kRoad : kClear;
            if (d2 <= inner * inner) {
                c = kBody;
            } else if (d2 <= outer * outer) {
                c = kRim;
            }
            icon.p[y * N + x] = c;
        }
    }
    return icon;
}

constexpr icon_pixels<32> icon32 = draw_icon<32>();
constexpr icon_pixels<16> icon16 = draw_icon<16>();

const ORVIK_ICON_IMAGE mainframe_images[] = {
    {32, 32, icon32.p},
    {16, 16, icon16.p},
};

const ORVIK_ICON_GROUP icons[] = {
    {IDR_MAINFRAME, mainframe_images, 2},
};

}  // namespace

extern const ORVIK_RESOURCES orvik_app_resources;
const ORVIK_RESOURCES orvik_app_resources = {
    dialogs, sizeof dialogs / sizeof dialogs[0], strings, sizeof strings / sizeof strings[0],
    icons,   sizeof icons / sizeof icons[0],
};
