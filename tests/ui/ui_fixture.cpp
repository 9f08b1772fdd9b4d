/*
 * Backs the user-interface suites with dialog, string and icon resources, an application object
 * that logs the messages it filters, and a dialog that logs what reaches its handlers. Off Windows
 * the resources are static tables, handed to the layer by a file-scope object before main runs.
 * SetUp clears the application's log and filter, and takes the counts that TearDown compares with.
 * The helpers at the end map dialog units, find windows and run code on a window's own thread, so
 * that one test can serve both platforms.
 */
#include "ui_fixture.h"

#ifdef _WIN32
#include <orvik_ui_test_win32.h>
#else
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#endif

namespace ui_test {

namespace {

#ifndef _WIN32
// Our layer's tables; on Windows the same dialogs and string are real
// resources (ui_test.rc).
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The buttons take their places from the header's unit_rect constants, so a test can map the same
// constants and compare. In the static's text "&&" shows as one ampersand, since the style lacks
// SS_NOPREFIX.
const ORVIK_DIALOG_ITEM kButtonsItems[] = {
    {"BUTTON", "OK", 0, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kOkUnits.x, kOkUnits.y,
     kOkUnits.cx, kOkUnits.cy},
    {"BUTTON", "&Second", 0, kSecondButton, kButton, kSecondUnits.x, kSecondUnits.y, kSecondUnits.cx,
     kSecondUnits.cy},
    {"BUTTON", "キャンセル", 0, IDCANCEL, kButton, kCancelUnits.x, kCancelUnits.y, kCancelUnits.cx,
     kCancelUnits.cy},
    {"STATIC", "説明&&テキスト", 0, IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 40, 100, 8},
};

const ORVIK_DIALOG_ITEM kIconItems[] = {
    {"STATIC", nullptr, kIcon, IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_ICON, 11, 17, 20, 20},
    {"STATIC", "Version 1.0", 0, IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 40, 10, 119, 8},
    {"BUTTON", "OK", 0, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 178, 7, 50, 14},
};

const ORVIK_DIALOG_ITEM kBrokenItems[] = {
    {"EDIT", "", 0, 1002, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 50, 14},
};

const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The last number of a row is the length of its item array, kept by hand: change it together with
// the array.
const ORVIK_DIALOG_TEMPLATE kDialogs[] = {
    {kButtonsDialog, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, 0, 0, kButtonsDialogCx, kButtonsDialogCy,
     "テスト窓", 9, "ＭＳ Ｐゴシック", kButtonsItems, 4},
    {kPlainDialog, kDialogStyle, 0, 0, 0, 120, 60, "Plain", 9, "ＭＳ Ｐゴシック", nullptr, 0},
    {kIconDialog, kDialogStyle, 0, 0, 0, 235, 55, "アイコン", 9, "ＭＳ Ｐゴシック", kIconItems, 3},
    {kBrokenDialog, kDialogStyle, 0, 0, 0, 100, 50, "Broken", 9, "ＭＳ Ｐゴシック", kBrokenItems, 1},
    {kBoxesDialog,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | DS_SETFONT, 0, 0,
     0, 100, 50, "Boxes", 9, "ＭＳ Ｐゴシック", nullptr, 0},
};

const ORVIK_STRING_RESOURCE kStrings[] = {
    {kText, "テスト文字列(&A)..."},
};

uint32_t g_big[32 * 32];
uint32_t g_small[16 * 16];

const ORVIK_ICON_IMAGE kIconImages[] = {
    {16, 16, g_small},
    {32, 32, g_big},
};

const ORVIK_ICON_GROUP kIcons[] = {
    {kIcon, kIconImages, 2},
};

const ORVIK_RESOURCES kResources = {kDialogs, sizeof kDialogs / sizeof kDialogs[0], kStrings, 1, kIcons, 1};

int fill_icons() {
    for (uint32_t& p : g_big) {
        p = kIconColor;
    }
    for (uint32_t& p : g_small) {
        p = kSmallIconColor;
    }
    return 1;
}

// Exists to run fill_icons during static initialisation. Objects of one source file are
// initialised in order of definition, so the pixels are set before g_registration hands the tables
// over; keep this line above it.
const int g_icons_filled = fill_icons();
orvik_resource_registration g_registration(&kResources);
#else
// Sent to a window of the test's thread: runs the function lParam points to.
const UINT kRunHere = WM_APP + 0x3A1;
HHOOK g_run_hook = nullptr;

LRESULT CALLBACK run_hook(int code, WPARAM wparam, LPARAM lparam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    // The hook runs on the receiving thread before the window procedure does. The function object
    // still belongs to the sender, which SendMessageW keeps waiting until this returns.
    if (code == HC_ACTION && sent->message == kRunHere) {
        (*reinterpret_cast<const std::function<void()>*>(sent->lParam))();
    }
    return CallNextHookEx(g_run_hook, code, wparam, lparam);
}
#endif

}  // namespace

test_app the_app;

BEGIN_MESSAGE_MAP(test_app, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL test_app::ProcessMessageFilter(int code, LPMSG msg) {
    // Logged before the filter runs, so a message that the filter takes away is in the list too.
    seen.push_back({code, *msg});
    if (filter) {
        return filter(code, msg);
    }
    return CWinApp::ProcessMessageFilter(code, msg);
}

BEGIN_MESSAGE_MAP(probe_dialog, CDialog)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_BN_CLICKED(kSecondButton, OnSecond)
ON_MESSAGE(kProbeMessage, OnProbe)
END_MESSAGE_MAP()

BOOL probe_dialog::OnInitDialog() {
    CDialog::OnInitDialog();
    events.push_back("init");
    if (on_init) {
        on_init(*this);
    }
    // Read after on_init, which may therefore still change it. FALSE tells the dialog manager to
    // leave the focus where the handler put it.
    return init_result;
}

void probe_dialog::OnOK() {
    // Logged before the base ends the dialog, so "ok" comes ahead of "destroy".
    events.push_back("ok");
    CDialog::OnOK();
}

void probe_dialog::OnCancel() {
    events.push_back("cancel");
    CDialog::OnCancel();
}

void probe_dialog::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    keys_down.push_back(nChar);
    // Puts the message's lParam together again: repeat count in the low word, flags in the high
    // one. Count 1 with flags 0x1C gives 0x001C0001.
    key_lparams.push_back(static_cast<LPARAM>(MAKELONG(nRepCnt, nFlags)));
    CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
}

void probe_dialog::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    keys_up.push_back(nChar);
    CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

void probe_dialog::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    chars.push_back(nChar);
    CDialog::OnChar(nChar, nRepCnt, nFlags);
}

void probe_dialog::OnLButtonDown(UINT nFlags, CPoint point) {
    clicks.push_back(point);
    CDialog::OnLButtonDown(nFlags, point);
}

void probe_dialog::OnSysCommand(UINT nID, LPARAM lParam) {
    // Kept whole: the system uses the low four bits itself, so mask with 0xFFF0 before comparing
    // with an SC_ value.
    commands.push_back(nID);
    CDialog::OnSysCommand(nID, lParam);
}

void probe_dialog::OnPaint() {
    if (!painter) {
        CDialog::OnPaint();
        return;
    }
    // The constructor calls BeginPaint, which validates the update region. It must not run on the
    // default path above, or the base would find nothing left to paint.
    CPaintDC dc(this);
    paint_rects.push_back(dc.m_ps.rcPaint);
    paint_erase_flags.push_back(dc.m_ps.fErase);
    painter(dc);
}

void probe_dialog::OnDestroy() {
    events.push_back("destroy");
    CDialog::OnDestroy();
}

void probe_dialog::OnSecond() {
    events.push_back("second");
    if (on_second) {
        on_second(*this);
    }
}

LRESULT probe_dialog::OnProbe(WPARAM wParam, LPARAM lParam) {
    return static_cast<LRESULT>(wParam) + lParam;
}

void ui_fixture::SetUp() {
    orvik_test_init();
#ifdef _WIN32
    orvik_test_modeless_dialogs(true);
    if (g_run_hook == nullptr) {
        g_run_hook = SetWindowsHookExW(WH_CALLWNDPROC, &run_hook, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_run_hook, nullptr);
    }
#endif
#ifndef _WIN32
    // The shared icon is made once and kept, as on the platform. (The
    // Windows resources carry no icon: the tests of icons read our tables.)
    ASSERT_NE(the_app.LoadIcon(kIcon), nullptr);
#endif
    the_app.seen.clear();
    the_app.filter = nullptr;
    orvik_test_message_boxes();
    orvik_test_dialogs_shown();
    orvik_test_beeps();
#ifndef _WIN32
    // Taken after the shared icon is loaded, so that whatever the icon keeps alive is part of the
    // baseline and not reported as left over.
    m_dcs = orvik_gdi_live_dc_count();
    m_objects = orvik_gdi_live_object_count();
#endif
}

void ui_fixture::TearDown() {
    // Dropped before events are processed below: the filter may refer to locals of a test body
    // that has already returned.
    the_app.filter = nullptr;
    EXPECT_EQ(orvik_test_live_windows(), 0) << "windows left alive";
    EXPECT_EQ(orvik_test_active_modal(), nullptr);
    orvik_test_process_events();
#ifndef _WIN32
    // Counts of our layer only.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0) << "Qt windows left behind";
    EXPECT_EQ(orvik_gdi_live_dc_count(), m_dcs) << "device contexts left alive";
    EXPECT_EQ(orvik_gdi_live_object_count(), m_objects) << "drawing objects left alive";
#endif
}

#ifdef _WIN32
RECT dialog_units_to_pixels(HWND dialog, const unit_rect& r) {
    // The place and the size each mapped on their own, as the controls of a
    // template are made (mapping the far edges rounds differently).
    RECT mapped = {r.x, r.y, r.cx, r.cy};
    MapDialogRect(dialog, &mapped);
    RECT out = {mapped.left, mapped.top, mapped.left + mapped.right, mapped.top + mapped.bottom};
    return out;
}
#else
RECT dialog_units_to_pixels(HWND, const unit_rect& r) {
    // The dialog font's base units, measured here on their own.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSize(9);
    QFontMetrics metrics(font);
    int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average width of the 52 letters, rounded to a whole pixel: 338 / 52 = 6.5 becomes 7.
    double base_x = static_cast<int>(alphabet / 52.0 + 0.5);
    double base_y = metrics.height();
    auto round_div = [](double v) { return static_cast<LONG>(v + 0.5); };
    RECT out;
    out.left = round_div(r.x * base_x / 4);
    out.top = round_div(r.y * base_y / 8);
    // Width rounded apart from the left edge. With base_x 7, x 70 and cx 50 give 123 + 88 = 211,
    // while mapping the far edge 120 would give 210.
    out.right = out.left + round_div(r.cx * base_x / 4);
    out.bottom = out.top + round_div(r.cy * base_y / 8);
    return out;
}

QWidget* shown_modal_widget() {
    HWND modal = orvik_test_active_modal();
    if (modal == nullptr) {
        return nullptr;
    }
    // The visible top-level window whose title is the modal window's.
    char title[256] = {};
    GetWindowTextA(modal, title, sizeof title);
    int n = MultiByteToWideChar(CP_ACP, 0, title, -1, nullptr, 0);
    // n counts the closing zero. If the conversion fails, one zero remains and the title wanted is
    // empty.
    std::vector<WCHAR> wide(static_cast<size_t>(n > 0 ? n : 1), 0);
    MultiByteToWideChar(CP_ACP, 0, title, -1, wide.data(), n);
    QString wanted = QString::fromUtf16(wide.data());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == wanted) {
            return w;
        }
    }
    return nullptr;
}
#endif

void end_dialog(HWND h, INT_PTR result) {
    on_window_thread(h, [h, result] {
        // FromHandle makes a plain temporary CWnd for a window without a framework object, so the
        // cast then yields null and the platform's call is used.
        if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(h))) {
            dialog->EndDialog(static_cast<int>(result));
        } else {
            EndDialog(h, result);
        }
    });
}

void on_window_thread(HWND h, const std::function<void()>& f) {
#ifdef _WIN32
    if (GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) {
        // Passing the address of f is enough, because SendMessageW returns only after the message
        // has been handled.
        SendMessageW(h, kRunHere, 0, reinterpret_cast<LPARAM>(&f));
        return;
    }
#else
    (void)h;
#endif
    f();
}

void set_focus(HWND window) {
    on_window_thread(window, [window] { SetFocus(window); });
}

wstring_t wtext(const char* cp932) {
    // Names code page 932 outright, so the result does not depend on the system's own. n includes
    // the closing zero, which the resize removes: "OK" gives 3, then a length of 2. A failed
    // conversion ends as an empty string.
    int n = MultiByteToWideChar(932, 0, cp932, -1, nullptr, 0);
    wstring_t out(static_cast<size_t>(n > 0 ? n : 1), 0);
    if (n > 0) {
        MultiByteToWideChar(932, 0, cp932, -1, &out[0], n);
    }
    out.resize(out.size() - 1);
    return out;
}

button_handles buttons_of(HWND dialog) {
    // The order must follow the fields of button_handles: ok, second, cancel.
    return {GetDlgItem(dialog, IDOK), GetDlgItem(dialog, kSecondButton), GetDlgItem(dialog, IDCANCEL)};
}

RECT child_rect(HWND dialog, HWND child) {
    RECT r = {};
    GetWindowRect(child, &r);
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    // Both are screen coordinates: a child at left 115 with the client origin at 100 gives 15.
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
}

}  // namespace ui_test
