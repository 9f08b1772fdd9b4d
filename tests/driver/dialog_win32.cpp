// The Windows test driver against a plain dialog of the system's, made from an
// in-memory template and run by a loop of its own on the test's thread: keys
// reach the focused control, clicks land at their point, every call returns
// with its effect done, the pixels read back are what was drawn, message
// boxes are found, read and answered.
#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_driver.h"

namespace {

const int kOther = 102;
const int kEdit = 103;
// The low four bits are zero because the system uses those bits of the WM_SYSCOMMAND parameter
// itself; the menu test masks them off before comparing.
const UINT kExtraCommand = 0x20;

// What the dialog saw, in order.
struct seen_message {
    // For a key this is the control the message was addressed to; for a click it is the dialog.
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// A click in the dialog's own area does this.
enum class click_action { none, message_box, yes_no_box, invalidate_two, recolour, nested_dialog };

// Shared by the dialog procedures, the message loop and the test scripts through g_state. They all
// run on one thread, so nothing is locked.
struct dialog_state {
    HWND window = nullptr;
    HWND nested = nullptr;
    std::vector<seen_message> keys;    // key messages taken by the loop
    std::vector<seen_message> clicks;  // button-down messages of the dialog
    std::vector<int> commands;
    std::vector<WPARAM> system_commands;
    // What each message box or nested dialog returned. An entry is added only after that window
    // has closed, so the count also shows that the call came back.
    std::vector<int> box_results;
    click_action action = click_action::none;
    COLORREF colour = RGB(0, 0, 255);
    // Set on OK or Cancel. The loop tests it before waiting for another message, as GetMessageW
    // could otherwise block with nothing left to arrive.
    bool done = false;
    INT_PTR result = 0;
};
// The dialog procedures are plain functions with no access to the fixture, so they reach its state
// here. It must be set before a dialog is created, since messages arrive during creation.
dialog_state* g_state = nullptr;

// DLGTEMPLATE followed by its controls, each on a DWORD boundary.
class dialog_template {
public:
    dialog_template(DWORD style, short cx, short cy, const wchar_t* caption) {
        DLGTEMPLATE t;
        std::memset(&t, 0, sizeof t);
        t.style = style;
        t.cx = cx;
        t.cy = cy;
        add(&t, sizeof t);
        word(0);  // no menu
        word(0);  // the dialog class
        text(caption);
    }
    void control(WORD cls, const wchar_t* caption, WORD id, DWORD style, short x, short y, short cx,
                 short cy) {
        // Pads to the boundary the item must start on. In the main template the header, two words
        // and "Driver" take 18 + 4 + 14 = 36 bytes, so OK needs no padding; it ends at 66, and two
        // zero bytes put Other at 68.
        align();
        DLGITEMTEMPLATE item;
        std::memset(&item, 0, sizeof item);
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        add(&item, sizeof item);
        // 0xFFFF says that a predefined class number follows instead of a class name.
        word(0xFFFF);
        word(cls);
        text(caption);
        word(0);  // no creation data
        // The header at the front counts the controls. It is looked up again here because the
        // appends above may have reallocated the buffer.
        reinterpret_cast<DLGTEMPLATE*>(m_bytes.data())->cdit++;
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_bytes.data()); }

private:
    void add(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        m_bytes.insert(m_bytes.end(), c, c + n);
    }
    void word(WORD w) { add(&w, sizeof w); }
    // The terminating null is copied too, as the template format needs it to find the end of the
    // string.
    void text(const wchar_t* s) { add(s, (wcslen(s) + 1) * sizeof(wchar_t)); }
    void align() {
        while (m_bytes.size() % 4 != 0) {
            m_bytes.push_back(0);
        }
    }
    std::vector<char> m_bytes;
};

// The order of the controls is the Tab order, so OK gets the first focus. No control starts a new
// group, which lets an arrow key move from Other to the edit field. Sizes here are dialog units,
// while the tests click and read in pixels.
dialog_template main_template() {
    dialog_template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 200, 120, L"Driver");
    t.control(0x0080, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 50, 14);
    t.control(0x0080, L"Other", kOther, BS_PUSHBUTTON | WS_TABSTOP, 60, 0, 50, 14);
    t.control(0x0081, L"", kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 120, 0, 60, 14);
    return t;
}

// Belongs to a dialog run by DialogBoxIndirectParamW, so it closes with EndDialog, whose value
// becomes that call's result. Returning TRUE for WM_INITDIALOG lets the system focus the first tab
// stop.
INT_PTR CALLBACK nested_proc(HWND window, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        g_state->nested = window;
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(window, LOWORD(wparam));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

INT_PTR CALLBACK dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    dialog_state& s = *g_state;
    switch (message) {
        case WM_INITDIALOG: {
            s.window = window;
            // FALSE yields this window's own copy of the system menu, so the added item appears in
            // no other window.
            HMENU menu = GetSystemMenu(window, FALSE);
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, kExtraCommand, L"Extra");
            return TRUE;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            // Recorded before the action runs, because a box or nested dialog keeps this handler
            // from returning until it closes.
            s.clicks.push_back({window, message, wparam, lparam});
            switch (s.action) {
                case click_action::message_box:
                    // The box runs its own message loop inside this button-down message, so the
                    // script that answers it runs while this call is still waiting.
                    s.box_results.push_back(MessageBoxW(window, L"本文です", L"見出し", MB_OK));
                    break;
                case click_action::yes_no_box:
                    s.box_results.push_back(MessageBoxW(window, L"Yes?", L"Question", MB_YESNO));
                    break;
                case click_action::invalidate_two: {
                    // The squares overlap but do not fill their bounding box: (30, 60) and (10,
                    // 80) lie in neither. Reporting just the bounding rectangle would therefore
                    // fail the region test.
                    RECT a = {10, 60, 30, 80}, b = {11, 61, 31, 81};
                    InvalidateRect(window, &a, TRUE);
                    InvalidateRect(window, &b, TRUE);
                    break;
                }
                case click_action::recolour:
                    s.colour = RGB(0, 255, 0);
                    InvalidateRect(window, nullptr, TRUE);
                    break;
                case click_action::nested_dialog: {
                    // WS_VISIBLE is not needed, since DialogBoxIndirectParamW shows the dialog
                    // itself once it is initialised.
                    dialog_template t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 100, 40, L"Nested");
                    t.control(0x0080, L"Close", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 50, 14);
                    s.box_results.push_back(int(
                        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), window, nested_proc, 0)));
                    break;
                }
                case click_action::none:
                    break;
            }
            return TRUE;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint limits drawing to the invalidated region and marks it valid; without
            // that, WM_PAINT would keep coming.
            HDC dc = BeginPaint(window, &ps);
            RECT client;
            GetClientRect(window, &client);
            HBRUSH fill = CreateSolidBrush(s.colour);
            FillRect(dc, &client, fill);
            DeleteObject(fill);
            // FillRect leaves out the right and bottom edges, so the mark covers x 10 to 29 and y
            // 60 to 79. It is drawn after the fill so that it stays on top.
            RECT mark = {10, 60, 30, 80};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &mark, red);
            DeleteObject(red);
            EndPaint(window, &ps);
            return TRUE;
        }
        case WM_ERASEBKGND:
            // A dialog procedure passes a message's result through DWLP_MSGRESULT. The 1 says the
            // background is already erased, leaving all colouring to WM_PAINT.
            SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_SYSCOMMAND:
            s.system_commands.push_back(wparam);
            // FALSE lets default handling go on, which is how SC_CLOSE ends up as an IDCANCEL
            // command below.
            return FALSE;
        case WM_COMMAND:
            s.commands.push_back(LOWORD(wparam));
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                s.result = LOWORD(wparam);
                s.done = true;
                // The window only disappears here; run_dialog destroys it after its loop has seen
                // the flag.
                ShowWindow(window, SW_HIDE);
            }
            return TRUE;
    }
    return FALSE;
}

// A modeless dialog run modally by the thread's own loop, as a framework runs it.
INT_PTR run_dialog() {
    dialog_template t = main_template();
    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, dialog_proc, 0);
    if (window == nullptr) {
        ADD_FAILURE() << "cannot make the dialog: error " << GetLastError();
        return -1;
    }
    MSG msg;
    // Above zero also stops the loop on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (!g_state->done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Keys are noted before IsDialogMessageW can consume them. WM_CHAR is left out because it
        // is derived from a key press, so a plain press and release adds exactly two entries.
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.message != WM_CHAR) {
            g_state->keys.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
        }
        // When IsDialogMessageW accepts a message it has already translated and dispatched it;
        // doing so again would deliver the key twice.
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    DestroyWindow(window);
    return g_state->result;
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        driver_init();
        // The lambda reads the handles when it is called, not now, as both are still null. They
        // are filled in during WM_INITDIALOG, and any other modal window counts as a message box.
        driver_set_modal_kinds([this](HWND window) {
            return window == m_state.window || window == m_state.nested ? DRIVER_DIALOG : DRIVER_MESSAGE_BOX;
        });
        g_state = &m_state;
        // Discards boxes recorded earlier, so that a test counts only its own.
        driver_message_boxes();
        m_windows = driver_live_windows();
    }
    void TearDown() override {
        EXPECT_EQ(m_windows, driver_live_windows()) << "windows left behind";
        g_state = nullptr;
    }
    // Fails the test when the dialog never showed: its script would not have run.
    INT_PTR run(std::function<void(HWND)> script) {
        bool shown = false;
        // The lambda may hold references to locals because this call returns only after the dialog
        // has ended.
        INT_PTR result = driver_run_modal(run_dialog, [&](HWND window) {
            shown = true;
            script(window);
        });
        EXPECT_TRUE(shown) << "the dialog never showed (it returned " << result << ")";
        return result;
    }

    std::vector<seen_message> key_downs() const {
        std::vector<seen_message> out;
        for (const seen_message& m : m_state.keys) {
            if (m.message == WM_KEYDOWN) {
                out.push_back(m);
            }
        }
        return out;
    }
    RECT control_rect(HWND dialog, int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // A RECT is laid out as two points, so a count of 2 converts both corners from screen to
        // client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void click_control(HWND dialog, int id) {
        RECT r = control_rect(dialog, id);
        driver_click(dialog, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    dialog_state m_state;
    int m_windows = 0;
};

TEST_F(Driver, KeysGoToTheFocusedControlAndThroughTheDialogManager) {
    INT_PTR result = run([&](HWND window) {
        HWND ok = GetDlgItem(window, IDOK), other = GetDlgItem(window, kOther),
             edit = GetDlgItem(window, kEdit);
        EXPECT_EQ(window, driver_active_modal());
        ASSERT_EQ(ok, driver_focus()) << "the first tab stop";

        driver_key(VK_TAB);
        EXPECT_EQ(other, driver_focus()) << "the dialog manager moved the focus";

        driver_key(VK_RIGHT);
        // Tab down and up, then Right down and up. The assertion also guards the indexing that
        // follows.
        ASSERT_EQ(4u, m_state.keys.size());
        EXPECT_EQ(other, m_state.keys[2].window);
        EXPECT_EQ(UINT(WM_KEYDOWN), m_state.keys[2].message);
        EXPECT_EQ(WPARAM(VK_RIGHT), m_state.keys[2].wparam);
        // Bit 24 of a key message's parameter is the extended-key flag, which tells the arrow keys
        // from those on the numeric pad.
        EXPECT_NE(0, m_state.keys[2].lparam & (1 << 24)) << "an extended key";
        EXPECT_EQ(UINT(WM_KEYUP), m_state.keys[3].message);
        EXPECT_EQ(edit, driver_focus()) << "the arrow moved the focus on through the group";
        EXPECT_EQ(edit, m_state.keys[3].window) << "the release goes where the focus is";

        SetFocus(ok);
        ASSERT_EQ(ok, driver_focus()) << "set by the script";
        SetFocus(edit);
        driver_key('A');
        driver_key('B', DRIVER_SHIFT);
        driver_key('7');
        EXPECT_EQ("aB7", driver_window_text(edit)) << "characters made from the keys";

        driver_key(VK_ESCAPE);
    });
    EXPECT_EQ(IDCANCEL, result) << "Escape ends the dialog through the dialog manager";
}

// Each call returns with its effect done: a run of presses, each seen at once.
TEST_F(Driver, EveryPressIsHandledBeforeTheCallReturns) {
    run([&](HWND window) {
        for (int i = 1; i <= 300; ++i) {
            driver_key(i % 2 ? VK_RIGHT : VK_LEFT);
            ASSERT_EQ(size_t(i), key_downs().size()) << "press " << i;
            // x stays within 0 to 149 and y within 40 to 89, below the row of controls, so the
            // dialog itself receives each click.
            driver_click(window, i % 150, 40 + i % 50);
            ASSERT_EQ(size_t(i), m_state.clicks.size()) << "click " << i;
        }
    });
}

TEST_F(Driver, ClicksLandAtTheirClientPoint) {
    INT_PTR result = run([&](HWND window) {
        struct point {
            int x, y;
        } points[] = {{0, 50}, {37, 71}, {120, 90}};
        for (const point& p : points) {
            driver_click(window, p.x, p.y);
            ASSERT_FALSE(m_state.clicks.empty());
            EXPECT_EQ(window, m_state.clicks.back().window);
            // Each half of the parameter is a signed 16-bit coordinate, hence the cast to short.
            EXPECT_EQ(p.x, short(LOWORD(m_state.clicks.back().lparam)));
            EXPECT_EQ(p.y, short(HIWORD(m_state.clicks.back().lparam)));
            EXPECT_EQ(WPARAM(MK_LBUTTON), m_state.clicks.back().wparam);
        }
        driver_click(window, 5, 35, true);
        EXPECT_EQ(UINT(WM_RBUTTONDOWN), m_state.clicks.back().message);

        click_control(window, kOther);
        EXPECT_EQ(std::vector<int>{kOther}, m_state.commands) << "the button was pressed";
        EXPECT_EQ(GetDlgItem(window, kOther), driver_focus()) << "and took the focus";
        // Three left clicks and one right click; the button's own click went to the button.
        EXPECT_EQ(4u, m_state.clicks.size()) << "the dialog saw no click on its button";

        click_control(window, IDOK);
    });
    EXPECT_EQ(IDOK, result) << "ended by the script's click";
}

TEST_F(Driver, PixelsAreWhatTheWindowDrew) {
    run([&](HWND window) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(driver_grab(window, pixels, w, h));
        RECT client;
        GetClientRect(window, &client);
        ASSERT_EQ(client.right, w);
        ASSERT_EQ(client.bottom, h);
        // Pixels are stored row by row from the top as 0xRRGGBB, the reverse of COLORREF's byte
        // order, so RGB(255, 0, 0) reads back as 0xFF0000.
        auto at = [&](int x, int y) { return pixels[size_t(y) * w + x]; };
        EXPECT_EQ(0x0000FFu, at(w - 1, h - 1)) << "the blue fill";
        EXPECT_EQ(0xFF0000u, at(10, 60)) << "the red mark's corner";
        EXPECT_EQ(0xFF0000u, at(29, 79));
        EXPECT_EQ(0x0000FFu, at(30, 79)) << "right of the mark";
        EXPECT_EQ(0x0000FFu, at(29, 80)) << "below the mark";
        EXPECT_NE(0x0000FFu, at(2, 2)) << "the button shows over the fill";

        m_state.action = click_action::recolour;
        driver_click(window, 100, 100);
        ASSERT_TRUE(driver_grab(window, pixels, w, h));
        EXPECT_EQ(0x00FF00u, at(w - 1, h - 1)) << "repainted before the grab";
        EXPECT_EQ(0xFF0000u, at(10, 60));
    });
}

TEST_F(Driver, PaintedRegionsAreTheInvalidatedArea) {
    run([&](HWND window) {
        // Drops what was painted when the dialog first appeared, leaving only the area the click
        // invalidates.
        driver_painted(window);
        m_state.action = click_action::invalidate_two;
        driver_click(window, 100, 100);

        std::vector<RECT> rects = driver_painted(window);
        ASSERT_FALSE(rects.empty());
        // The union of (10, 60)-(30, 80) and (11, 61)-(31, 81), point by point.
        for (int y = 55; y < 85; ++y) {
            // The scan reaches a few pixels past the union on every side, so painting too much
            // nearby fails as well as painting too little.
            for (int x = 5; x < 35; ++x) {
                bool inside =
                    (x >= 10 && x < 30 && y >= 60 && y < 80) || (x >= 11 && x < 31 && y >= 61 && y < 81);
                POINT p = {x, y};
                bool covered = false;
                for (const RECT& r : rects) {
                    covered = covered || PtInRect(&r, p);
                }
                ASSERT_EQ(inside, covered) << x << "," << y;
            }
        }
        EXPECT_TRUE(driver_painted(window).empty()) << "taken by the first call";
    });
}

struct box_case {
    const char* name;
    click_action action;
    bool enter;  // answered by the script's Enter rather than by the driver
    int result;
    const char* caption;
    const char* text;
};

// Found by the test library through the type's namespace; failures then show the case's name
// instead of raw bytes.
void PrintTo(const box_case& c, std::ostream* os) {
    *os << c.name;
}

class DriverBox : public Driver, public ::testing::WithParamInterface<box_case> {};

TEST_P(DriverBox, IsFoundReadAndAnswered) {
    const box_case& c = GetParam();
    run([&](HWND window) {
        m_state.action = c.action;
        HWND box = nullptr;
        // Must be queued before the click, because the click does not return until the box has
        // been answered.
        driver_on_next_modal([&](HWND shown) {
            box = shown;
            EXPECT_EQ(shown, driver_active_modal());
            EXPECT_NE(window, shown);
            EXPECT_FALSE(IsWindowEnabled(window)) << "the owner is disabled while the box is open";
            if (c.enter) {
                // Enter presses the default button, which is the first one, so Yes is expected
                // here too.
                driver_key(VK_RETURN);
                EXPECT_FALSE(IsWindow(shown)) << "closed by the key";
            }
        });
        driver_click(window, 100, 100);
        EXPECT_NE(nullptr, box) << "the script ran";
        EXPECT_FALSE(IsWindow(box));
        EXPECT_EQ(std::vector<int>{c.result}, m_state.box_results);
        EXPECT_EQ(window, driver_active_modal()) << "back in the dialog";
        auto boxes = driver_message_boxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(c.caption, boxes[0].first);
        EXPECT_EQ(c.text, boxes[0].second);
        // A box with no script queued is answered at once.
        driver_click(window, 100, 100);
        EXPECT_EQ(2u, m_state.box_results.size());
        // One rather than two, because the earlier call already took the first box.
        EXPECT_EQ(1u, driver_message_boxes().size());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, DriverBox,
    ::testing::Values(box_case{"Japanese", click_action::message_box, false, IDOK, "見出し", "本文です"},
                      box_case{"FirstButton", click_action::yes_no_box, false, IDYES, "Question", "Yes?"},
                      box_case{"Enter", click_action::yes_no_box, true, IDYES, "Question", "Yes?"}),
    [](const ::testing::TestParamInfo<box_case>& info) { return info.param.name; });

TEST_F(Driver, NestedDialogGetsTheNextScript) {
    run([&](HWND window) {
        m_state.action = click_action::nested_dialog;
        HWND nested = nullptr;
        driver_on_next_modal([&](HWND shown) {
            nested = shown;
            EXPECT_EQ("Nested", driver_window_text(shown));
            EXPECT_EQ(GetDlgItem(shown, IDOK), driver_focus());
            EXPECT_EQ(window, GetWindow(shown, GW_OWNER));
        });
        driver_click(window, 100, 100);
        EXPECT_NE(nullptr, nested);
        // The script leaves the dialog open, so the driver cancels it when the script returns, and
        // IDCANCEL comes back as the result of the dialog call.
        EXPECT_EQ(std::vector<int>{IDCANCEL}, m_state.box_results) << "a dialog left open is cancelled";
        EXPECT_TRUE(driver_message_boxes().empty()) << "not a message box";
    });
}

TEST_F(Driver, SystemMenuItemsAreChosenFromTheKeyboard) {
    INT_PTR result = run([&](HWND window) {
        EXPECT_TRUE(driver_system_command(window, kExtraCommand));
        ASSERT_FALSE(m_state.system_commands.empty());
        // The mask removes the four bits the system may have set, leaving the item's own number.
        EXPECT_EQ(WPARAM(kExtraCommand), m_state.system_commands.back() & 0xFFF0);
        EXPECT_EQ(window, driver_active_modal());

        EXPECT_FALSE(driver_system_command(window, 0x70)) << "no such item";

        EXPECT_TRUE(driver_system_command(window, SC_CLOSE));
    });
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(Driver, CountsTheWindowsOfTheThread) {
    // Counted before the dialog exists, so the difference of 4 is the dialog plus OK, Other and
    // the edit field.
    int before = driver_live_windows();
    run([&](HWND window) {
        EXPECT_EQ(before + 4, driver_live_windows()) << "the dialog and its three controls";
    });
}

}  // namespace
