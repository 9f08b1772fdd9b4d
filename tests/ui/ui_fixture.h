// The test application, the test resources and a probe dialog that records
// what reaches its handlers, shared by the user-interface suites.
#ifndef ORVIK_TESTS_UI_FIXTURE_H
#define ORVIK_TESTS_UI_FIXTURE_H

#include <gtest/gtest.h>

#include <afxwin.h>
#include <orvik_platform.h>
#include <orvik_ui_test.h>
#ifndef _WIN32
#include <orvik_resources.h>

class QWidget;
#endif

#include <functional>
#include <string>
#include <vector>

namespace ui_test {

// Resource ids of the test tables.
enum : UINT {
    kButtonsDialog = 200,  // OK (default), "Second" (1001), "Cancel": all tab stops
    kPlainDialog = 201,    // no focusable control: the client area takes the keys
    kIconDialog = 202,     // an SS_ICON static showing kIcon, and a text
    kBrokenDialog = 203,   // a control of a class the layer does not make
    kBoxesDialog = 204,    // minimise and maximise boxes, a sizing frame, no control
    kIcon = 300,
    kText = 500,
    kSecondButton = 1001,
};

// Client positions in dialog units of kButtonsDialog's controls.
struct unit_rect {
    short x, y, cx, cy;
};
const unit_rect kOkUnits = {10, 8, 50, 14};
const unit_rect kSecondUnits = {70, 8, 50, 14};
const unit_rect kCancelUnits = {130, 8, 50, 14};
const short kButtonsDialogCx = 200;
const short kButtonsDialogCy = 120;

// The colour of the 32 x 32 image of kIcon (opaque), and of its 16 x 16 one.
const uint32_t kIconColor = 0xFF12A456u;
const uint32_t kSmallIconColor = 0xFF654321u;

struct filtered {
    int code;
    MSG msg;
};

class test_app : public CWinApp {
public:
    test_app() : CWinApp(NULL) {}
    BOOL InitInstance() override { return FALSE; }
    BOOL ProcessMessageFilter(int code, LPMSG msg) override;

    std::vector<filtered> seen;
    // Returns TRUE to take the message away; unset: the base's handling.
    std::function<BOOL(int, MSG*)> filter;

    DECLARE_MESSAGE_MAP()
};

extern test_app the_app;

class probe_dialog : public CDialog {
public:
    explicit probe_dialog(UINT id = kButtonsDialog) : CDialog(id) {}

    std::vector<std::string> events;
    std::vector<UINT> keys_down, keys_up, chars, commands;
    std::vector<LPARAM> key_lparams;
    std::vector<CPoint> clicks;
    std::vector<RECT> paint_rects;
    std::vector<BOOL> paint_erase_flags;
    BOOL init_result = TRUE;
    // Runs in OnInitDialog after the base's; the window exists.
    std::function<void(probe_dialog&)> on_init;
    // Draws the update rectangle; unset: the default handling.
    std::function<void(CPaintDC&)> painter;
    std::function<void(probe_dialog&)> on_second;

    using CWnd::Default;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnSecond();
    afx_msg LRESULT OnProbe(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// A private message answered by probe_dialog with wParam + lParam.
const UINT kProbeMessage = WM_USER + 7;

// Every test starts with the layer ready and no window open, and must end
// with no window left (and, on our layer, no device context or drawing
// object: the system has no such count).
class ui_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int m_dcs = 0;
    int m_objects = 0;
};

// Pixel-size of a rectangle in dialog units of `dialog`'s font: on our layer
// measured with the toolkit's font metrics (of kButtonsDialog's font), on the
// system's by its MapDialogRect.
RECT dialog_units_to_pixels(HWND dialog, const unit_rect& r);

// A CP932 text in the platform's wide characters (WCHAR is char16_t on our
// layer, wchar_t on the system's), through the platform's own conversion.
typedef std::basic_string<WCHAR> wstring_t;
wstring_t wtext(const char* cp932);

// Runs `f` on the thread of `h`'s windows and returns once it has run. On our
// layer a modal window's script runs there already; on the system's the
// driver runs it on a thread of its own, from which `h`'s thread is reached
// by a message sent to `h`.
void on_window_thread(HWND h, const std::function<void()>& f);

// SetFocus(window) on its own thread, where the system takes it from.
void set_focus(HWND window);

// The three push buttons of a kButtonsDialog window.
struct button_handles {
    HWND ok, second, cancel;
};
button_handles buttons_of(HWND dialog);

// The rectangle of `child` in the client coordinates of `dialog`.
RECT child_rect(HWND dialog, HWND child);

// Ends the modal run of dialog `h` as its code would: through its framework
// object when it has one (which ends the framework's loop too), else with
// the platform's EndDialog; on the dialog's thread.
void end_dialog(HWND h, INT_PTR result);

#ifndef _WIN32
// The Qt window shown for the innermost modal window open, null for none.
QWidget* shown_modal_widget();
#endif

}  // namespace ui_test

#endif
