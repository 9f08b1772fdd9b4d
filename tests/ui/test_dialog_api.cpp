// Dialogs through the platform's own calls: CreateDialogParam,
// DialogBoxParam, EndDialog, IsDialogMessage; and the W text calls.
#include "ui_fixture.h"

#include <algorithm>
#include <cstring>

namespace ui_test {
namespace {

// Drives dialogs made straight from templates by CreateDialogParam and DialogBoxParam, with plain
// dialog procedures in place of a framework class. logging_proc writes what it hears into the log
// that g_log points at; a logged object on the test's stack sets and clears that pointer, so it
// has to exist before the dialog is made. Modeless dialogs are destroyed by the test, while modal
// ones are played by a script registered before the blocking call. The tests of the W calls
// compare them with their A counterparts on the same windows and resources.
class dialog_api_test : public ui_fixture {};

struct proc_log {
    std::vector<UINT> messages;
    std::vector<WPARAM> commands;
    WPARAM init_focus = 0;
    // What logging_proc answers to WM_INITDIALOG. TRUE asks the dialog manager to put the focus on
    // the control named in wParam; FALSE would mean that the procedure has set it already.
    INT_PTR init_result = TRUE;
};
proc_log* g_log = nullptr;

INT_PTR CALLBACK logging_proc(HWND, UINT message, WPARAM wparam, LPARAM) {
    // Dialogs can still send messages when no log is set up. FALSE leaves them to the default
    // handling.
    if (g_log == nullptr) {
        return FALSE;
    }
    // Recorded before the switch, so the list also holds the messages that the procedure does not
    // handle.
    g_log->messages.push_back(message);
    switch (message) {
        case WM_INITDIALOG:
            g_log->init_focus = wparam;
            return g_log->init_result;
        case WM_COMMAND:
            g_log->commands.push_back(wparam);
            return TRUE;
        default:
            return FALSE;
    }
}

// Ties g_log to a scope. There is one pointer for all dialogs, so two of these must not be alive
// at once; dialogs made in the same scope share one log.
struct logged {
    logged() { g_log = &log; }
    ~logged() {
        // Cleared before the pending events run, so that late messages are not logged and the
        // pointer does not outlive the log.
        g_log = nullptr;
        orvik_test_process_events();
    }
    proc_log log;
};

TEST_F(dialog_api_test, CreateDialogParamSendsTheFontThenInitialisesAndShowsAsTheTemplateSays) {
    struct row {
        UINT id;
        bool visible;
    };
    for (const row& r : {row{kButtonsDialog, true}, row{kPlainDialog, false}}) {
        // Made inside the loop, so each template starts with an empty log and the first two
        // entries are its own.
        logged l;
        HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(r.id), nullptr, &logging_proc, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_GE(l.log.messages.size(), 2u);
        EXPECT_EQ(l.log.messages[0], static_cast<UINT>(WM_SETFONT)) << "the template's font comes first";
        EXPECT_EQ(l.log.messages[1], static_cast<UINT>(WM_INITDIALOG));
        EXPECT_NE(SendMessageW(h, WM_GETFONT, 0, 0), 0);
        EXPECT_EQ(IsWindowVisible(h) != FALSE, r.visible) << "template " << r.id << ": WS_VISIBLE shows it";
        HWND first = GetDlgItem(h, IDOK);
        // Where a template has no IDOK control, GetDlgItem gives null and the expected wParam is
        // 0.
        EXPECT_EQ(l.log.init_focus, reinterpret_cast<WPARAM>(first)) << "the first tab stop, if any";
        DestroyWindow(h);
    }
}

TEST_F(dialog_api_test, CreateDialogParamFailsWithoutATemplate) {
    logged l;
    // The last error keeps its value until something sets it. Starting from 0 makes sure that a
    // nonzero value below comes from the failed call.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, &logging_proc, 0), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(CreateDialogParamA(nullptr, "BYNAME", nullptr, &logging_proc, 0), nullptr);
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kBrokenDialog), nullptr, &logging_proc, 0),
              nullptr);
    // None of the three failures may reach the procedure, not even with the WM_SETFONT that comes
    // before WM_INITDIALOG.
    EXPECT_TRUE(l.log.messages.empty());
}

TEST_F(dialog_api_test, EndDialogHidesAModelessDialogAndKeepsIt) {
    logged l;
    HWND h = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), nullptr, &logging_proc, 0);
    ASSERT_TRUE(IsWindowVisible(h));
    // There is no modal loop to return the 3 from, so the call only hides the window. Destroying
    // it stays with the creator, as the end of this test does.
    EXPECT_TRUE(EndDialog(h, 3));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindow(h));
    EXPECT_FALSE(EndDialog(GetDlgItem(h, IDOK), 3)) << "a control is no dialog";
    DestroyWindow(h);
}

#ifndef _WIN32
// Linux only: the Windows driver posts its clicks to the window under the
// point, a disabled one too, and answers a dialog that is not the
// framework's as a message box, with its first button.
TEST_F(dialog_api_test, DialogBoxParamRunsWithItsOwnerDisabledAndFiltersTheKeys) {
    logged l;
    HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &logging_proc, 0);
    ASSERT_NE(owner, nullptr);
    // Shown: it takes the activation back, and a click.
    ShowWindow(owner, SW_SHOW);
    // Takes one key only, Escape in a dialog's loop. Other messages get FALSE and go on to the
    // dialog manager, which the Tab and Space below rely on.
    the_app.filter = [](int code, MSG* m) -> BOOL {
        return code == MSGF_DIALOGBOX && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE;
    };
    // Starts as the opposite of what is expected, so a script that never ran makes the test fail.
    bool owner_enabled_inside = true;
    orvik_test_on_next_modal([&](HWND h) {
        owner_enabled_inside = IsWindowEnabled(owner) != FALSE;
        EXPECT_EQ(GetParent(h), owner);
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, IDOK)) << "WM_INITDIALOG's TRUE: the focus to wParam";
        orvik_test_key(VK_ESCAPE);
        EXPECT_TRUE(IsWindowVisible(h)) << "the filter took Escape";
        orvik_test_key(VK_TAB);
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton)) << "the dialog manager moved the focus";
        orvik_test_key(VK_SPACE);
        // The disabled owner takes no click; the dialog's button does.
        size_t before = l.log.messages.size();
        orvik_test_click(owner, 5, 5);
        std::vector<UINT> after(l.log.messages.begin() + static_cast<long>(before), l.log.messages.end());
        EXPECT_EQ(std::count(after.begin(), after.end(), static_cast<UINT>(WM_LBUTTONDOWN)), 0)
            << "no input for a disabled window";
        RECT r = child_rect(h, GetDlgItem(h, IDOK));
        l.log.commands.clear();
        orvik_test_click(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_EQ(l.log.commands, std::vector<WPARAM>{MAKEWPARAM(IDOK, BN_CLICKED)});
        l.log.commands = {MAKEWPARAM(kSecondButton, BN_CLICKED)};
    });
    // Drops what the filter heard while the owner was made and shown, so the search below covers
    // the modal run only.
    the_app.seen.clear();
    INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), owner, &logging_proc, 0);
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again afterwards";
    // logging_proc only records WM_COMMAND and never calls EndDialog, so neither Space nor the
    // click on OK closes the dialog.
    EXPECT_EQ(result, IDCANCEL) << "EndDialog's result: the seam's answer once the script is done";
    bool escape_filtered = false;
    // The filter hears many messages during the run, so the one wanted is searched for and not
    // expected at a fixed place.
    for (const filtered& f : the_app.seen) {
        escape_filtered |=
            f.code == MSGF_DIALOGBOX && f.msg.message == WM_KEYDOWN && f.msg.wParam == VK_ESCAPE;
    }
    EXPECT_TRUE(escape_filtered);
    std::vector<WPARAM> second = {MAKEWPARAM(kSecondButton, BN_CLICKED)};
    EXPECT_EQ(l.log.commands, second) << "space pressed the focused button, Escape did nothing";
    DestroyWindow(owner);
}

// Posts WM_QUIT with wParam as the code when it gets kProbeMessage.
// Linux only, as the test above: the Windows driver answers this dialog as a
// message box, with its first button, and that is what the run gave there.
INT_PTR CALLBACK quitting_proc(HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message == kProbeMessage) {
        PostQuitMessage(static_cast<int>(wparam));
        return TRUE;
    }
    // True for WM_INITDIALOG, which leaves the focus to the dialog manager; everything else takes
    // the default handling.
    return message == WM_INITDIALOG;
}

TEST_F(dialog_api_test, QuitEndsTheSystemsModalLoopAndIsPostedAgainForTheLoopsOutside) {
    orvik_test_on_next_modal([&](HWND h) {
        // Posted and not sent, because the message has to come out of the queue through the modal
        // loop. Its wParam of 4 becomes the quit code that is looked for at the end.
        PostMessageA(h, kProbeMessage, 4, 0);
        orvik_test_process_events();  // the loop takes the message, then WM_QUIT
    });
    // Owned, as a modal dialog that shuts its owner out shows it is modal;
    // the owner shown, to take the activation back.
    HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, nullptr, 0);
    ShowWindow(owner, SW_SHOW);
    // -1 is the result of a loop that ended without EndDialog, so the quit code does not pass for
    // a button's id.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), owner, &quitting_proc, 0), -1);
    DestroyWindow(owner);
    MSG m = {};
    // The range lets only WM_QUIT through, and PM_REMOVE takes it off the queue, where it would
    // otherwise end the next message loop of this thread.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 4u);
}
#endif

// One message for IsDialogMessage and what should come of it. result is the call's return value,
// which is TRUE for a message it processed even if no command follows, as with the letter that is
// no mnemonic.
struct dialog_message_case {
    const char* name;
    UINT message;
    WPARAM wparam;
    bool to_other_window;
    BOOL result;
    WPARAM command;  // the WM_COMMAND that follows, 0 for none
};

TEST_F(dialog_api_test, IsDialogMessageHandlesTheDialogKeysAndDispatchesTheRest) {
    const dialog_message_case cases[] = {
        {"Enter: the default button", WM_KEYDOWN, VK_RETURN, false, TRUE, MAKEWPARAM(IDOK, BN_CLICKED)},
        {"Escape: Cancel", WM_KEYDOWN, VK_ESCAPE, false, TRUE, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        {"a mnemonic", WM_CHAR, 's', false, TRUE, MAKEWPARAM(kSecondButton, BN_CLICKED)},
        {"Alt and a mnemonic", WM_SYSCHAR, 'S', false, TRUE, MAKEWPARAM(kSecondButton, BN_CLICKED)},
        {"a letter that is none", WM_CHAR, 'q', false, TRUE, 0},
        {"another window's key", WM_KEYDOWN, VK_RETURN, true, FALSE, 0},
    };
    for (const dialog_message_case& c : cases) {
        logged l;
        HWND h = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), nullptr, &logging_proc, 0);
        HWND other = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &logging_proc, 0);
        MSG m = {};
        // The keys are addressed to the Cancel button, yet Enter is expected to give IDOK: the
        // dialog's default button decides, not the window named in the message.
        m.hwnd = c.to_other_window ? other : GetDlgItem(h, IDCANCEL);
        m.message = c.message;
        m.wParam = c.wparam;
        l.log.commands.clear();
        EXPECT_EQ(IsDialogMessageA(h, &m), c.result) << c.name;
        std::vector<WPARAM> expected;
        // 0 can mean "none" because BN_CLICKED is 0 and the control ids are not: MAKEWPARAM(IDOK,
        // BN_CLICKED) is 1.
        if (c.command != 0) {
            expected.push_back(c.command);
        }
        EXPECT_EQ(l.log.commands, expected) << c.name;
        DestroyWindow(other);
        DestroyWindow(h);
    }
}

TEST_F(dialog_api_test, IsDialogMessageDispatchesWhatItDoesNotHandle) {
    logged l;
    HWND h = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), nullptr, &logging_proc, 0);
    MSG m = {};
    m.hwnd = h;
    m.message = kProbeMessage;
    l.log.messages.clear();
    // TRUE although this is no dialog key: the call has dispatched the message itself, and a loop
    // that did so again would deliver it twice.
    EXPECT_TRUE(IsDialogMessageW(h, &m));
    EXPECT_EQ(l.log.messages, std::vector<UINT>{kProbeMessage}) << "dispatched to the dialog itself";
    DestroyWindow(h);
}

// ---- The W text calls --------------------------------------------------------

TEST_F(dialog_api_test, WideTextCallsShareTheTextsOfTheAnsiOnes) {
    logged l;
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), nullptr, &logging_proc, 0);
    ASSERT_NE(h, nullptr);
    WCHAR wide[32] = {};
    // The W calls take and return WCHARs, not bytes: 32 is the room including the terminator, and
    // the 4 characters are counted without it.
    EXPECT_EQ(GetWindowTextW(h, wide, 32), 4);
    EXPECT_EQ(wstring_t(wide), wtext("テスト窓"));
    EXPECT_EQ(GetWindowTextLengthW(h), 4);
    EXPECT_EQ(GetWindowTextLengthA(h), 8) << "two bytes a character in CP932";

    ASSERT_TRUE(SetWindowTextW(h, wtext("題名").c_str()));
    char narrow[32] = {};
    GetWindowTextA(h, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "題名");
    ASSERT_TRUE(SetWindowTextA(GetDlgItem(h, kSecondButton), "二番目(&S)"));
    GetWindowTextW(GetDlgItem(h, kSecondButton), wide, 32);
    EXPECT_EQ(wstring_t(wide), wtext("二番目(&S)")) << "a control's text, its mnemonic mark and all";

    struct cut {
        int size;
        const char* kept;
    };
    // The size includes the terminator: 1 leaves room for no character, 2 for the first and 3 for
    // both. The return value is the number copied, not the full length of the text.
    for (const cut& c : {cut{1, ""}, cut{2, "題"}, cut{3, "題名"}}) {
        EXPECT_EQ(GetWindowTextW(h, wide, c.size), static_cast<int>(wtext(c.kept).size()));
        EXPECT_EQ(wstring_t(wide), wtext(c.kept)) << "buffer of " << c.size;
    }
    DestroyWindow(h);
}

TEST_F(dialog_api_test, WideResourceMenuAndModuleCalls) {
    WCHAR wide[64] = {};
    // 13 is counted in WCHARs: six for the Japanese text, four for the mnemonic in its brackets
    // and three dots.
    EXPECT_EQ(LoadStringW(nullptr, kText, wide, 64), 13);
    EXPECT_EQ(wstring_t(wide), wtext("テスト文字列(&A)..."));
    EXPECT_EQ(LoadStringW(nullptr, 9999, wide, 64), 0);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(kIcon)), LoadIconA(nullptr, MAKEINTRESOURCEA(kIcon)));

    HMODULE module = GetModuleHandleW(nullptr);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(module, GetModuleHandleA(nullptr));
    char narrow[512] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, narrow, sizeof narrow), 0u);
    DWORD n = GetModuleFileNameW(nullptr, wide, 64);
    // Large enough for the whole path, which the 64 of wide may not be. It is the reference both
    // for the narrow text and for deciding whether the short buffer had to cut.
    std::vector<WCHAR> full(1024, 0);
    ASSERT_GT(GetModuleFileNameW(nullptr, full.data(), 1024), 0u);
    char back[512] = {};
    WideCharToMultiByte(CP_ACP, 0, full.data(), -1, back, sizeof back, nullptr, nullptr);
    EXPECT_STREQ(back, narrow) << "the same path";
    // Where the tests are built decides how long the path is. 63 characters and the terminator
    // just fit into 64, so only from 64 on is there something to cut. The call then returns the
    // buffer's size, and the terminator at wide[63] leaves 63 characters.
    if (wstring_t(full.data()).size() >= 64) {
        EXPECT_EQ(n, 64u) << "cut to the buffer";
        EXPECT_EQ(wide[63], 0);
    }

    logged l;
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), nullptr, &logging_proc, 0);
    // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
    // reset it.
    HMENU menu = GetSystemMenu(h, FALSE);
    // The system uses the low four bits of a system menu command itself, so an added item's id has
    // to leave them clear, as 0x1230 does.
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 0x1230, wtext("情報(&A)...").c_str()));
    // Nine WCHARs: two characters, four for the mnemonic in brackets and three dots.
    EXPECT_EQ(GetMenuStringW(menu, 0x1230, wide, 64, MF_BYCOMMAND), 9);
    EXPECT_EQ(wstring_t(wide), wtext("情報(&A)..."));
    char item[32] = {};
    GetMenuStringA(menu, 0x1230, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "情報(&A)...");
    DestroyWindow(h);
}

TEST_F(dialog_api_test, WideMessageBoxShowsItsTexts) {
    // Owned, as a message box that shuts its owner out shows it is modal;
    // the owner shown, to take the activation back.
    HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, nullptr, 0);
    ShowWindow(owner, SW_SHOW);
    EXPECT_EQ(MessageBoxW(owner, wtext("本文です").c_str(), wtext("題です").c_str(), MB_OK), IDOK);
    DestroyWindow(owner);
    auto boxes = orvik_test_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Each entry holds the title first and the text second, the reverse of the order in which
    // MessageBoxW takes them. Both are read back as narrow strings.
    EXPECT_EQ(boxes[0].first, "題です");
    EXPECT_EQ(boxes[0].second, "本文です");
}

}  // namespace
}  // namespace ui_test
