// Key translation: Qt's keys become the platform's virtual keys, scan codes
// and key messages.
#include "ui_internal.h"

#include <QKeyEvent>

namespace orvik_ui {

namespace {

struct key_code {
    int qt;
    UINT vk;
};

// Searched by virtual_key last, after letters, digits, function keys and the keypad's operators.
// Qt reports Shift+Tab as a key of its own, Backtab, while the platform has VK_TAB with Shift
// held; Return and the keypad's Enter likewise share one code.
const key_code kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},      {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},        {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Return, VK_RETURN},      {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},      {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Pause, VK_PAUSE},        {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Home, VK_HOME},          {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT},          {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},        {Qt::Key_Down, VK_DOWN},
    {Qt::Key_PageUp, VK_PRIOR},       {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Shift, VK_SHIFT},        {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},           {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_NumLock, VK_NUMLOCK},    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Space, VK_SPACE},        {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},     {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},        {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},  {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7},
};

// Scan codes of the platform's keyboard (set 1) that follow no run of letters,
// digits or function keys; the extended ones carry 0x100.
struct scan_code {
    UINT vk;
    UINT scan;
};

// '0' is listed here because on the keyboard it comes after 9 (0x0A), not before 1, so the digit
// run in scan_code_of cannot produce it.
const scan_code kScanCodes[] = {
    {'0', 0x0B},        {VK_ESCAPE, 0x01}, {VK_BACK, 0x0E},  {VK_TAB, 0x0F},    {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D}, {VK_SHIFT, 0x2A},  {VK_MENU, 0x38},  {VK_SPACE, 0x39},  {VK_F11, 0x57},
    {VK_F12, 0x58},     {VK_HOME, 0x147},  {VK_UP, 0x148},   {VK_PRIOR, 0x149}, {VK_LEFT, 0x14B},
    {VK_RIGHT, 0x14D},  {VK_END, 0x14F},   {VK_DOWN, 0x150}, {VK_NEXT, 0x151},  {VK_INSERT, 0x152},
    {VK_DELETE, 0x153},
};

// Letters are found by their place in a keyboard row: 'D' is third in the second row, 0x1E + 2 =
// 0x20. Digits and function keys count on from their first key: '5' is 0x02 + 4 = 0x06, F3 is 0x3B
// + 2 = 0x3D. A key in neither a run nor the table gives 0.
UINT scan_code_of(UINT vk) {
    static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const UINT row_start[] = {0x10, 0x1E, 0x2C};
    if (vk >= 'A' && vk <= 'Z') {
        for (int r = 0; r < 3; ++r) {
            for (const char* p = rows[r]; *p != '\0'; ++p) {
                if (static_cast<UINT>(*p) == vk) {
                    return row_start[r] + static_cast<UINT>(p - rows[r]);
                }
            }
        }
    }
    if (vk >= '1' && vk <= '9') {
        return 0x02 + (vk - '1');
    }
    if (vk >= VK_F1 && vk <= VK_F10) {
        return 0x3B + (vk - VK_F1);
    }
    for (const scan_code& k : kScanCodes) {
        if (k.vk == vk) {
            return k.scan;
        }
    }
    return 0;
}

// The fields of a key message's lParam above its repeat count and scan code.
const DWORD kExtendedKey = 1u << 24;
const DWORD kAltHeld = 1u << 29;       // the context code
const DWORD kWasDown = 1u << 30;       // the previous key state
const DWORD kReleasing = 1u << 31;     // the transition state
const UINT kExtendedScanCode = 0x100;  // in scan_code_of's results

// The first press of the left arrow has scan code 0x14B: repeat count 1, 0x4B in bits 16 to 23 and
// the extended bit make 0x014B0001. Its release adds the two top bits, 0xC14B0001.
LPARAM key_lparam(UINT vk, bool press, bool repeat, bool alt) {
    UINT scan = scan_code_of(vk);
    DWORD l = 1;  // repeat count
    // Only the low byte fits the scan code field; the 0x100 mark is carried over separately as
    // kExtendedKey.
    l |= (scan & 0xFF) << 16;
    if (scan & kExtendedScanCode) {
        l |= kExtendedKey;
    }
    if (alt) {
        l |= kAltHeld;
    }
    // A key being released was down before by definition, so a release sets this bit as well as an
    // auto-repeated press.
    if (!press || repeat) {
        l |= kWasDown;
    }
    if (!press) {
        l |= kReleasing;
    }
    return static_cast<LPARAM>(l);
}

}  // namespace

// Returns 0 for a key with no counterpart, and handle_key then posts no message. The keypad tests
// must come before the table: the keypad's minus is VK_SUBTRACT, while the same Qt key without the
// keypad modifier goes on to the table and becomes VK_OEM_MINUS.
UINT virtual_key(int qt_key, Qt::KeyboardModifiers modifiers) {
    UINT vk = 0;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        // Qt's codes for letters and plain digits are their ASCII values, which the platform's
        // virtual keys use too, so no table is needed.
        vk = static_cast<UINT>(qt_key);
    } else if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        // The keypad's 5 becomes VK_NUMPAD0 + 5, the main row's 5 stays '5'.
        vk = (modifiers & Qt::KeypadModifier) ? VK_NUMPAD0 + static_cast<UINT>(qt_key - Qt::Key_0)
                                              : static_cast<UINT>(qt_key);
    } else if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
        vk = VK_F1 + static_cast<UINT>(qt_key - Qt::Key_F1);
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Asterisk) {
        vk = VK_MULTIPLY;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Plus) {
        vk = VK_ADD;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Minus) {
        vk = VK_SUBTRACT;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Period) {
        vk = VK_DECIMAL;
    } else if ((modifiers & Qt::KeypadModifier) && qt_key == Qt::Key_Slash) {
        vk = VK_DIVIDE;
    } else {
        for (const key_code& k : kKeys) {
            if (k.qt == qt_key) {
                vk = k.vk;
                break;
            }
        }
    }
    return vk;
}

// Fills everything but the mouse position: pt stays zero here, and handle_key sets it before the
// message is routed.
MSG key_message(HWND target, UINT vk, const QKeyEvent* e) {
    bool press = e->type() == QEvent::KeyPress;
    bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    UINT message;
    if (press) {
        // Keys pressed with Alt held are system keys, and so is F10 on its own.
        message = alt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        // Qt gives the modifiers as they are after the event, so the release of Alt itself may no
        // longer show Alt; the key is therefore tested as well.
        message = alt || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
    }
    MSG msg = {};
    msg.hwnd = target;
    msg.message = message;
    msg.wParam = vk;
    // Auto-repeat counts for presses only, as kWasDown is set for a release anyway.
    msg.lParam = key_lparam(vk, press, press && e->isAutoRepeat(), alt);
    msg.time = static_cast<DWORD>(e->timestamp());
    return msg;
}

}  // namespace orvik_ui
