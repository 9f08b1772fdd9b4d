// Timers, the windows of the thread and of a dialog, class names, moving a
// window by SetWindowPos, the CBT hook's activation, and a message box
// answered through its window.
#include "ui_fixture.h"

#include <algorithm>

namespace ui_test {
namespace {

// Makes live dialogs from the fixture's templates and checks what the window functions report
// about them: timer messages, enumerations, class names, rectangles and activations. Each test
// makes its dialogs with make, pumps the messages it needs itself, and destroys its dialogs at the
// end. The callbacks are plain functions that capture nothing, so they hand their findings back
// through an LPARAM pointing at a vector, or through the globals g_ticks and g_cbt, which a test
// must set up before the callback can run.
class window_list_test : public ui_fixture {
protected:
    // TRUE for WM_INITDIALOG accepts the default focus; FALSE for the rest leaves each message to
    // the default dialog handling.
    static INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_INITDIALOG;
    }
    // Modeless and without an owner, so no loop runs here. The result is nullptr if creation
    // fails.
    HWND make(UINT id) { return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(id), nullptr, &plain_proc, 0); }
};

TEST_F(window_list_test, TimerPostsOneWmTimerAtATimeAndStopsWhenKilled) {
    HWND h = make(kPlainDialog);
    ASSERT_EQ(SetTimer(h, 7, USER_TIMER_MINIMUM, nullptr), 7u);
    MSG m = {};
    ASSERT_EQ(GetMessageA(&m, h, WM_TIMER, WM_TIMER), TRUE) << "the timer fires while GetMessage waits";
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.hwnd, h);
    ASSERT_TRUE(PostMessageA(h, WM_USER, 0, 0));
    // Another tick, then: the posted message comes first, then one WM_TIMER.
    ASSERT_EQ(GetMessageA(&m, nullptr, WM_TIMER, WM_USER), TRUE);
    // The filter runs from WM_TIMER (0x0113) to WM_USER (0x0400), so both messages qualify and the
    // posted one must win even when a tick is due.
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "WM_TIMER comes when nothing else is queued";
    // The timer has to be killed before the peek below, or a new tick could satisfy it.
    EXPECT_TRUE(KillTimer(h, 7));
    EXPECT_FALSE(PeekMessageA(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE)) << "killing it drops its WM_TIMER";
    EXPECT_FALSE(KillTimer(h, 7)) << "a timer is killed once";
    DestroyWindow(h);
}

// A global because a timer procedure has no parameter for the caller's data; the test resets it
// before setting the timer.
int g_ticks = 0;
void CALLBACK count_tick(HWND, UINT message, UINT_PTR, DWORD) {
    g_ticks += message == WM_TIMER;
}

TEST_F(window_list_test, TimerWithAProcedureIsDispatchedToIt) {
    g_ticks = 0;
    // With no window the identifier passed in names no timer yet, so the returned one is needed to
    // kill it.
    UINT_PTR id = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &count_tick);
    ASSERT_NE(id, 0u) << "a timer without a window gets an identifier of its own";
    MSG m = {};
    ASSERT_EQ(GetMessageA(&m, nullptr, WM_TIMER, WM_TIMER), TRUE);
    EXPECT_EQ(m.hwnd, nullptr) << "the thread's own timer";
    DispatchMessageA(&m);
    // GetMessage only fetched the message; the dispatch made the call. Later ticks that fall due
    // stay undispatched, so the count is exactly 1.
    EXPECT_EQ(g_ticks, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

// The LPARAM is the address of the caller's vector, which stays alive because the enumeration
// finishes before it returns. TRUE asks for the next window.
BOOL CALLBACK collect(HWND h, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
    return TRUE;
}

// Stores the window before refusing more, so a stopped enumeration leaves one entry, not none.
BOOL CALLBACK first_only(HWND h, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
    return FALSE;
}

TEST_F(window_list_test, EnumerationGivesTheThreadsWindowsAndADialogsControls) {
    HWND a = make(kButtonsDialog);
    HWND b = make(kPlainDialog);
    std::vector<HWND> tops;
    EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), &collect, reinterpret_cast<LPARAM>(&tops)));
    // The system's order is its own (Z order), and a thread may have windows
    // of the system's beside the test's: both are there, no control.
    EXPECT_EQ(std::count(tops.begin(), tops.end(), a), 1);
    EXPECT_EQ(std::count(tops.begin(), tops.end(), b), 1);
    EXPECT_EQ(std::count(tops.begin(), tops.end(), GetDlgItem(a, IDOK)), 0) << "top-level windows only";
    std::vector<HWND> children;
    EnumChildWindows(a, &collect, reinterpret_cast<LPARAM>(&children));
    // An assertion, not an expectation, because children[3] is read below.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], GetDlgItem(a, IDOK));
    std::vector<HWND> one;
    EnumChildWindows(a, &first_only, reinterpret_cast<LPARAM>(&one));
    EXPECT_EQ(one.size(), 1u) << "FALSE stops the enumeration";
    struct class_case {
        HWND window;
        const char* name;
    };
    for (const class_case& c : {class_case{a, "#32770"}, class_case{GetDlgItem(a, IDOK), "Button"},
                                class_case{children[3], "Static"}}) {
        // The expected names have six characters each, so 16 units leave room for the terminator.
        // Zero filling ends the text the failure message builds from the first eight.
        WCHAR name[16] = {};
        EXPECT_GT(GetClassNameW(c.window, name, 16), 0);
        EXPECT_EQ(lstrcmpiW(name, wtext(c.name).c_str()), 0) << std::string(name, name + 8).c_str();
    }
    const wstring_t upper = wtext("STATIC");
    const wstring_t lower = wtext("static");
    // Differs from "static" only in its last letter, d after c, so the comparison must come out
    // negative.
    const wstring_t other = wtext("statid");
    EXPECT_EQ(lstrcmpiW(upper.c_str(), lower.c_str()), 0) << "case is ignored";
    EXPECT_LT(lstrcmpiW(lower.c_str(), other.c_str()), 0);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(window_list_test, SetWindowPosMovesOrSizesAsItsFlagsSay) {
    HWND h = make(kPlainDialog);
    RECT before = {};
    GetWindowRect(h, &before);
    // The zero width and height would collapse the window if SWP_NOSIZE were ignored.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    RECT after = {};
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, 7);
    EXPECT_EQ(after.top, 9);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "SWP_NOSIZE keeps the size";
    // 100, 100 differs from the 7, 9 set before, so an ignored SWP_NOMOVE would show.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 100, 100, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, 7) << "SWP_NOMOVE keeps the place";
    // The rectangle holds edges, not a size: with left at 7 and a width of 300, right is 307.
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 200);
    DestroyWindow(h);
}

struct cbt_log {
    std::vector<HWND> activated;
    WPARAM answer = 0;  // a command posted to the window activated, 0 for none
};
// on_cbt reads this without a check, so it must point at a live log for as long as the hook is
// installed.
cbt_log* g_cbt = nullptr;

// For HCBT_ACTIVATE, wparam is the window about to be activated. The answer is posted, not sent,
// so it waits in the queue until the box's own loop takes it.
LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        g_cbt->activated.push_back(reinterpret_cast<HWND>(wparam));
        if (g_cbt->answer != 0) {
            PostMessageW(reinterpret_cast<HWND>(wparam), WM_COMMAND, g_cbt->answer, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(window_list_test, CbtHookSeesEachWindowActivatedAndCanAnswerABoxThroughIt) {
    cbt_log log;
    g_cbt = &log;
    HHOOK hook = SetWindowsHookExW(WH_CBT, &on_cbt, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HWND h = make(kButtonsDialog);
    EXPECT_EQ(log.activated, std::vector<HWND>{h}) << "a dialog its template shows";
    // Set only now, so the activation of h above posted nothing.
    log.answer = IDCANCEL;
    // The hook answers the box with Cancel through the box's own window.
    EXPECT_EQ(MessageBoxA(h, "本文", "題", MB_OKCANCEL), IDCANCEL);
    // In order: h when made, the box, then h again once the box closes.
    ASSERT_EQ(log.activated.size(), 3u);
    EXPECT_NE(log.activated[1], h) << "the box";
    EXPECT_EQ(log.activated[2], h) << "the activation given back to the owner asks the hook too";
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    g_cbt = nullptr;
    orvik_test_message_boxes();
    DestroyWindow(h);
}

#ifndef _WIN32
// Linux only: the icon is one of our tables (the Windows resources have none).
TEST_F(window_list_test, IconStaticGivesItsIcon) {
    HWND h = make(kIconDialog);
    std::vector<HWND> children;
    EnumChildWindows(h, &collect, reinterpret_cast<LPARAM>(&children));
    ASSERT_FALSE(children.empty());
    // Compares handles, so it relies on loading the same icon twice giving the same handle.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(children[0], STM_GETICON, 0, 0)),
              LoadIconA(nullptr, MAKEINTRESOURCEA(kIcon)));
    EXPECT_EQ(SendMessageW(children[1], STM_GETICON, 0, 0), 0) << "a text static has none";
    DestroyWindow(h);
}
#endif

}  // namespace
}  // namespace ui_test
