// The notifications a window gets when its state changes: WM_SHOWWINDOW,
// WM_ENABLE, WM_MOVE and WM_SIZE, WM_ACTIVATE, and the dialog's
// WM_CTLCOLORDLG when its background is erased.
#include "ui_fixture.h"

#include <map>
#include <vector>

namespace ui_test {
namespace {

// Changes the state of modeless dialogs and checks which messages they receive, with which
// parameters and in which order. The dialogs share notes_proc, which appends the messages of
// interest to g_notes; a test then filters that log by message and mostly compares it with an
// exact list, so a surplus notification fails as a missing one does. owned_dialogs empties the log
// when it is made and again once its windows are gone, and tests clear it themselves where setup
// would add entries.
class notification_test : public ui_fixture {};

struct note {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const note& o) const {
        return window == o.window && message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};

std::ostream& operator<<(std::ostream& out, const note& n) {
    // std::hex stays in force for wparam and lparam too, and is set back to decimal at the end
    // because the stream belongs to the caller.
    return out << "{" << n.window << ", 0x" << std::hex << n.message << ", " << n.wparam << ", " << n.lparam
               << std::dec << "}";
}

std::vector<note> g_notes;
HBRUSH g_dialog_brush = nullptr;

bool is_noted(UINT message) {
    switch (message) {
        case WM_SHOWWINDOW:
        case WM_ENABLE:
        case WM_MOVE:
        case WM_SIZE:
        case WM_ACTIVATE:
        case WM_CTLCOLORDLG:
            return true;
        default:
            return false;
    }
}

INT_PTR CALLBACK notes_proc(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_noted(message)) {
        g_notes.push_back({h, message, wparam, lparam});
    }
    // WM_CTLCOLORDLG is one of the messages whose result a dialog procedure returns directly, so
    // the brush itself is the return value. With no brush set, FALSE selects the default one.
    if (message == WM_CTLCOLORDLG && g_dialog_brush != nullptr) {
        return reinterpret_cast<INT_PTR>(g_dialog_brush);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::vector<note> notes_of(UINT message) {
    std::vector<note> out;
    for (const note& n : g_notes) {
        if (n.message == message) {
            out.push_back(n);
        }
    }
    return out;
}

void dispatch_posted() {
    MSG msg;
    // The cap of 100 ends the loop even if dispatching keeps producing new messages, such as a
    // WM_PAINT that is not validated.
    for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Dialogs owned by a hidden window: modeless, so that no modal run answers them.
struct owned_dialogs {
    owned_dialogs() {
        g_notes.clear();
        // The owner has no dialog procedure, so its own messages stay out of the log.
        owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
    }
    ~owned_dialogs() {
        // Destroying the owner also destroys the dialogs it owns. The log is cleared only
        // afterwards, because that destruction can add notes of its own.
        DestroyWindow(owner);
        g_notes.clear();
        g_dialog_brush = nullptr;
    }
    HWND make(UINT id = kPlainDialog) {
        return CreateDialogParamW(nullptr, MAKEINTRESOURCEW(id), owner, &notes_proc, 0);
    }
    HWND owner;
};

TEST_F(notification_test, ShowWindowTellsTheWindowWhenItsVisibilityChanges) {
    owned_dialogs d;
    HWND h = d.make();
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    ShowWindow(h, SW_SHOW);
    ShowWindow(h, SW_HIDE);
    ShowWindow(h, SW_HIDE);
    // Four calls give two notes, since repeating a state changes nothing. An lparam of 0 marks a
    // change made by a ShowWindow call.
    std::vector<note> expected = {{h, WM_SHOWWINDOW, TRUE, 0}, {h, WM_SHOWWINDOW, FALSE, 0}};
    EXPECT_EQ(notes_of(WM_SHOWWINDOW), expected);
}

TEST_F(notification_test, EnableWindowTellsTheWindowWhenItsStateChanges) {
    owned_dialogs d;
    HWND h = d.make();
    ASSERT_NE(h, nullptr);
    // EnableWindow returns whether the window was disabled before the call, hence FALSE for the
    // first call and TRUE for the next two.
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_TRUE(EnableWindow(h, FALSE));
    EXPECT_TRUE(EnableWindow(h, TRUE));
    std::vector<note> expected = {{h, WM_ENABLE, FALSE, 0}, {h, WM_ENABLE, TRUE, 0}};
    EXPECT_EQ(notes_of(WM_ENABLE), expected);
}

TEST_F(notification_test, MoveWindowTellsTheClientAreasPlaceAndSize) {
    owned_dialogs d;
    HWND h = d.make();
    ASSERT_NE(h, nullptr);
    struct move {
        const char* name;
        int x, y, cx, cy;
        bool moves, sizes;
    };
    // The rows depend on their order: each starts from the rectangle the last one left. The second
    // keeps 300 x 200 and the third keeps 70, 90, so only one property changes in each.
    const move moves[] = {
        {"moved and sized", 40, 50, 300, 200, true, true},
        {"moved only", 70, 90, 300, 200, true, false},
        {"sized only", 70, 90, 320, 240, false, true},
    };
    for (const move& m : moves) {
        g_notes.clear();
        ASSERT_TRUE(MoveWindow(h, m.x, m.y, m.cx, m.cy, TRUE));
        // WM_MOVE carries the screen position of the client area, not of the outer window, so the
        // expected value is measured instead of taken from the row.
        POINT origin = {0, 0};
        ClientToScreen(h, &origin);
        RECT client = {};
        GetClientRect(h, &client);
        std::vector<note> expected_moves, expected_sizes;
        if (m.moves) {
            expected_moves.push_back({h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y)});
        }
        if (m.sizes) {
            expected_sizes.push_back({h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom)});
        }
        EXPECT_EQ(notes_of(WM_MOVE), expected_moves) << m.name;
        EXPECT_EQ(notes_of(WM_SIZE), expected_sizes) << m.name;
    }
}

TEST_F(notification_test, ActivationTellsTheWindowLosingItThenTheOneGettingIt) {
    owned_dialogs d;
    HWND a = d.make();
    HWND b = d.make();
    ASSERT_NE(b, nullptr);
    ShowWindow(a, SW_SHOW);
    ShowWindow(b, SW_SHOW);
    // The first window is made active and the queue drained before the log is cleared; otherwise
    // activating the second could be no change at all, or setup messages could be counted.
    SetActiveWindow(a);
    dispatch_posted();
    ASSERT_EQ(GetActiveWindow(), a);
    g_notes.clear();
    SetActiveWindow(b);
    dispatch_posted();
    ASSERT_EQ(GetActiveWindow(), b);
    std::vector<note> seen = notes_of(WM_ACTIVATE);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, a);
    EXPECT_EQ(LOWORD(seen[0].wparam), WA_INACTIVE);
    EXPECT_EQ(seen[0].lparam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(seen[1].window, b);
    EXPECT_NE(LOWORD(seen[1].wparam), WA_INACTIVE);
    EXPECT_EQ(seen[1].lparam, reinterpret_cast<LPARAM>(a));
}

TEST_F(notification_test, DialogBackgroundIsTheBrushItsCtlColorGives) {
    owned_dialogs d;
    g_dialog_brush = CreateSolidBrush(RGB(0x20, 0x80, 0xC0));
    HWND h = d.make();
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    dispatch_posted();
    std::vector<note> seen = notes_of(WM_CTLCOLORDLG);
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.back().wparam, 0u) << "the erasing context";
    EXPECT_EQ(seen.back().lparam, reinterpret_cast<LPARAM>(h));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(orvik_test_grab(h, pixels, width, height));
    ASSERT_GT(width * height, 0);
    // RGB stores red in the low byte, while the grabbed pixel has it in the high one, so RGB(0x20,
    // 0x80, 0xC0) reads as 0x2080C0 here.
    EXPECT_EQ(pixels[static_cast<size_t>(height / 2) * width + width / 2], 0x2080C0u);
    // The window goes before the brush, so that it cannot hand out a deleted brush in answer to a
    // late erase.
    DestroyWindow(h);
    DeleteObject(g_dialog_brush);
}

}  // namespace
}  // namespace ui_test
