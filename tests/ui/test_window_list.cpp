// Timers, the windows of the thread and of a dialog, class names, moving a
// window by SetWindowPos, the CBT hook's activation, and a message box
// answered through its window.
#include "ui_fixture.h"

#include <algorithm>

namespace ui_test {
namespace {

// Exercises calls that reach windows from outside: timers, enumeration, positioning and a CBT
// hook. The windows come from make, with a procedure that answers only WM_INITDIALOG, so what a
// test sees is the default behaviour; each test destroys its own. The callbacks are plain
// functions: the enumerators get their vector through the LPARAM, while the timer and hook
// procedures, which have no such parameter, report through globals that the test sets beforehand.
class window_list_test : public ui_fixture {
protected:
    static INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_INITDIALOG;
    }
    HWND make(UINT id) { return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(id), nullptr, &plain_proc, 0); }
};

TEST_F(window_list_test, TimerPostsOneWmTimerAtATimeAndStopsWhenKilled) {
    HWND h = make(kPlainDialog);
    // With a window given, the caller's own identifier is kept and returned.
    ASSERT_EQ(SetTimer(h, 7, USER_TIMER_MINIMUM, nullptr), 7u);
    MSG m = {};
    ASSERT_EQ(GetMessageA(&m, h, WM_TIMER, WM_TIMER), TRUE) << "the timer fires while GetMessage waits";
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.hwnd, h);
    // The range asked for next, WM_TIMER to WM_USER, admits both kinds of message, so the order
    // they come in is the queue's choice and not the filter's.
    ASSERT_TRUE(PostMessageA(h, WM_USER, 0, 0));
    // Another tick, then: the posted message comes first, then one WM_TIMER.
    ASSERT_EQ(GetMessageA(&m, nullptr, WM_TIMER, WM_USER), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "WM_TIMER comes when nothing else is queued";
    EXPECT_TRUE(KillTimer(h, 7));
    EXPECT_FALSE(PeekMessageA(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE)) << "killing it drops its WM_TIMER";
    EXPECT_FALSE(KillTimer(h, 7)) << "a timer is killed once";
    DestroyWindow(h);
}

int g_ticks = 0;
void CALLBACK count_tick(HWND, UINT message, UINT_PTR, DWORD) {
    // The comparison adds 1 for WM_TIMER and 0 for anything else.
    g_ticks += message == WM_TIMER;
}

TEST_F(window_list_test, TimerWithAProcedureIsDispatchedToIt) {
    g_ticks = 0;
    UINT_PTR id = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &count_tick);
    ASSERT_NE(id, 0u) << "a timer without a window gets an identifier of its own";
    MSG m = {};
    // The timer belongs to no window, so its message counts as the thread's own and the filter -1
    // finds it.
    ASSERT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER), TRUE);
    // A WM_TIMER that carries a procedure is handed to that procedure by DispatchMessage, which is
    // why it works without a window.
    DispatchMessageA(&m);
    EXPECT_EQ(g_ticks, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

// The caller passes the address of a std::vector<HWND> as the LPARAM; TRUE asks for the next
// window.
BOOL CALLBACK collect(HWND h, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
    return TRUE;
}

// Records the window before stopping, so a correct enumeration leaves one entry and not none.
BOOL CALLBACK first_only(HWND h, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
    return FALSE;
}

TEST_F(window_list_test, EnumerationGivesTheThreadsWindowsAndADialogsControls) {
    HWND a = make(kButtonsDialog);
    HWND b = make(kPlainDialog);
    std::vector<HWND> tops;
    EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), &collect, reinterpret_cast<LPARAM>(&tops)));
    EXPECT_EQ(tops, (std::vector<HWND>{a, b})) << "top-level windows only, in the order made";
    std::vector<HWND> children;
    EnumChildWindows(a, &collect, reinterpret_cast<LPARAM>(&children));
    // Must hold before children[3] is used below.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], GetDlgItem(a, IDOK));
    std::vector<HWND> one;
    EnumChildWindows(a, &first_only, reinterpret_cast<LPARAM>(&one));
    EXPECT_EQ(one.size(), 1u) << "FALSE stops the enumeration";
    struct class_case {
        HWND window;
        const char16_t* name;
    };
    for (const class_case& c : {class_case{a, u"#32770"}, class_case{GetDlgItem(a, IDOK), u"Button"},
                                class_case{children[3], u"Static"}}) {
        // The 16 characters include the terminator; the longest name expected, "#32770", needs 7.
        WCHAR name[16] = {};
        EXPECT_GT(GetClassNameW(c.window, name, 16), 0);
        EXPECT_EQ(lstrcmpiW(name, c.name), 0) << std::string(name, name + 8).c_str();
    }
    const WCHAR upper[] = u"STATIC";
    const WCHAR lower[] = u"static";
    const WCHAR other[] = u"statid";
    EXPECT_EQ(lstrcmpiW(upper, lower), 0) << "case is ignored";
    // The strings differ only in the last letter, and c sorts before d.
    EXPECT_LT(lstrcmpiW(lower, other), 0);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(window_list_test, SetWindowPosMovesOrSizesAsItsFlagsSay) {
    HWND h = make(kPlainDialog);
    RECT before = {};
    GetWindowRect(h, &before);
    // The zero width and height would collapse the window if SWP_NOSIZE were not honoured.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    RECT after = {};
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, 7);
    EXPECT_EQ(after.top, 9);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "SWP_NOSIZE keeps the size";
    // Here the position 100, 100 is the part to be ignored: the window must stay at 7, 9.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 100, 100, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, 7) << "SWP_NOMOVE keeps the place";
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 200);
    DestroyWindow(h);
}

struct cbt_log {
    std::vector<HWND> activated;
    WPARAM answer = 0;  // a command posted to the window activated, 0 for none
};
// Points at the running test's log. on_cbt uses it without a check, so the hook must be removed
// before it is cleared.
cbt_log* g_cbt = nullptr;

// For HCBT_ACTIVATE the wParam is the window being activated. The answer is posted and not sent,
// so it lies in the queue until the box's own message loop takes it.
LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        g_cbt->activated.push_back(reinterpret_cast<HWND>(wparam));
        if (g_cbt->answer != 0) {
            PostMessageW(reinterpret_cast<HWND>(wparam), WM_COMMAND, g_cbt->answer, 0);
        }
    }
    // The chain's result is returned because a nonzero one would forbid the activation.
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(window_list_test, CbtHookSeesEachWindowActivatedAndCanAnswerABoxThroughIt) {
    cbt_log log;
    g_cbt = &log;
    HHOOK hook = SetWindowsHookExW(WH_CBT, &on_cbt, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HWND h = make(kButtonsDialog);
    EXPECT_EQ(log.activated, std::vector<HWND>{h}) << "a dialog its template shows";
    // Set only after the dialog has been activated; any earlier and the Cancel would have been
    // posted to the dialog instead of the box.
    log.answer = IDCANCEL;
    // The hook answers the box with Cancel through the box's own window.
    EXPECT_EQ(MessageBoxA(h, "本文", "題", MB_OKCANCEL), IDCANCEL);
    // One entry for the dialog and one for the box.
    EXPECT_EQ(log.activated.size(), 2u);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    g_cbt = nullptr;
    orvik_test_message_boxes();
    DestroyWindow(h);
}

TEST_F(window_list_test, IconStaticGivesItsIcon) {
    HWND h = make(kIconDialog);
    std::vector<HWND> children;
    EnumChildWindows(h, &collect, reinterpret_cast<LPARAM>(&children));
    ASSERT_FALSE(children.empty());
    // The static must hold the very handle that LoadIcon gives for the same resource, not a copy
    // of the icon.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(children[0], STM_GETICON, 0, 0)),
              LoadIconA(nullptr, MAKEINTRESOURCEA(kIcon)));
    EXPECT_EQ(SendMessageW(children[1], STM_GETICON, 0, 0), 0) << "a text static has none";
    DestroyWindow(h);
}

}  // namespace
}  // namespace ui_test
