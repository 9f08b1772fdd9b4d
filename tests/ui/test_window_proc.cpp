// Window procedures: the words of a window and a dialog, subclassing,
// CallWindowProc, the default dialog procedure's results, a push button's
// own handling.
#include "ui_fixture.h"

namespace ui_test {
namespace {

// Drives dialogs and their buttons with sent and posted messages and checks which procedure sees
// each one and what comes back. A test fills a dialog_script, g_script points scripted_proc at it,
// and the procedure records messages and commands there for the test to compare. made_dialog ties
// that pointer to the life of a modeless dialog; the modal tests set it themselves and register a
// callback that runs inside the dialog, since DialogBoxParamA returns only after EndDialog.
// Subclassing tests put a further procedure in front, which keeps the replaced one to hand
// messages on.
class window_proc_test : public ui_fixture {};

// What the dialog procedure of a test saw, and what it answers.
struct dialog_script {
    // Each message that reaches scripted_proc while the script is set, WM_INITDIALOG included.
    std::vector<UINT> messages;
    // The whole wparam: control identifier in the low word, notification code in the high word.
    std::vector<WPARAM> commands;
    INT_PTR init_result = TRUE;
    // A message the procedure handles (TRUE) with `result` in DWLP_MSGRESULT.
    UINT handled = 0;
    LRESULT result = 0;
};
// While null, scripted_proc declines everything, so messages that come before or after a test's
// script touch nothing.
dialog_script* g_script = nullptr;

// Records first, then answers, so a declined message is still in the list. WM_INITDIALOG and
// WM_COMMAND are dealt with before `handled` is looked at, so naming either of them there has no
// effect.
INT_PTR CALLBACK scripted_proc(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    dialog_script* s = g_script;
    if (s == nullptr) {
        return FALSE;
    }
    s->messages.push_back(message);
    if (message == WM_INITDIALOG) {
        // Every creation call that passes scripted_proc must give 77 as its parameter.
        EXPECT_EQ(lparam, 77) << "WM_INITDIALOG carries the creation parameter";
        return s->init_result;
    }
    if (message == WM_COMMAND) {
        s->commands.push_back(wparam);
        return TRUE;
    }
    if (message == s->handled) {
        // A dialog procedure's return value mostly says just whether it handled the message; the
        // result for the sender goes into this word, and TRUE makes the default procedure use it.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, s->result);
        return TRUE;
    }
    return FALSE;
}

// Makes kButtonsDialog with scripted_proc, modeless; destroyed at the end.
struct made_dialog {
    explicit made_dialog(dialog_script& s, bool wide = false) {
        // Must come before the creation call, which sends WM_INITDIALOG before it returns.
        g_script = &s;
        handle =
            wide ? CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kButtonsDialog), nullptr, scripted_proc, 77)
                 : CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), nullptr, scripted_proc, 77);
    }
    // A test may have destroyed the dialog itself, hence the IsWindow check. g_script is cleared
    // after the destruction, so the last messages are still recorded, and before the events are
    // processed, so late ones are declined. With two dialogs alive, the first to go clears it for
    // both.
    ~made_dialog() {
        if (IsWindow(handle)) {
            DestroyWindow(handle);
        }
        g_script = nullptr;
        orvik_test_process_events();
    }
    HWND handle;
};

// direct and in_word differ in every case, so the result shows which of the two was used.
struct result_case {
    const char* name;
    UINT message;
    LRESULT direct;   // what the procedure returns
    LRESULT in_word;  // what it put in DWLP_MSGRESULT
    LRESULT expected;
};

TEST_F(window_proc_test, DefaultDialogProcedureAnswersWithTheResultWordExceptWhereTheReturnIsTheResult) {
    // WM_QUERYDRAGICON and the colour messages take the procedure's return.
    const result_case cases[] = {
        {"private message", kProbeMessage, TRUE, 1234, 1234},
        {"query drag icon", WM_QUERYDRAGICON, 0x5678, 99, 0x5678},
        {"static colour", WM_CTLCOLORSTATIC, 0x4321, 99, 0x4321},
        {"dialog colour", WM_CTLCOLORDLG, 0x1111, 99, 0x1111},
    };
    for (const result_case& c : cases) {
        dialog_script s;
        made_dialog d(s);
        ASSERT_NE(d.handle, nullptr);
        // Captures nothing, so that it can become a plain function pointer; it finds its case
        // through DWLP_USER instead.
        auto proc = [](HWND h, UINT m, WPARAM, LPARAM l) -> INT_PTR {
            const result_case* rc = reinterpret_cast<const result_case*>(GetWindowLongPtrA(h, DWLP_USER));
            if (rc == nullptr || m != rc->message) {
                return m == WM_INITDIALOG ? TRUE : FALSE;
            }
            (void)l;
            SetWindowLongPtrA(h, DWLP_MSGRESULT, rc->in_word);
            return rc->direct;
        };
        // Stored before the procedure is replaced, so the new one finds its case from its first
        // message on.
        SetWindowLongPtrA(d.handle, DWLP_USER, reinterpret_cast<LONG_PTR>(&c));
        // The unary plus turns the lambda into the function pointer that the cast needs.
        SetWindowLongPtrA(d.handle, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(+proc));
        // For the static colour the procedure returns 0x4321 and stores 99, and 0x4321 must come
        // back; for the private message it returns TRUE and stores 1234, and 1234 must come back.
        EXPECT_EQ(SendMessageA(d.handle, c.message, 0, 0), c.expected) << c.name;
    }
}

TEST_F(window_proc_test, DialogProcedureThatDeclinesLeavesTheDefaultHandling) {
    dialog_script s;
    made_dialog d(s);
    ASSERT_NE(d.handle, nullptr);
    // WM_SETTEXT, declined, is the default handling's: the caption changes.
    EXPECT_TRUE(SendMessageA(d.handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("新しい題")));
    // The four characters take 12 bytes in UTF-8, well within 32 with the terminator.
    char title[32];
    GetWindowTextA(d.handle, title, sizeof title);
    EXPECT_STREQ(title, "新しい題");
    // WM_CLOSE, declined, is Cancel, posted.
    s.commands.clear();
    SendMessageA(d.handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(s.commands.empty()) << "the command comes through the queue";
    MSG msg;
    // Unfiltered, so the posted command is taken whatever else is queued; dispatching it brings it
    // to scripted_proc through the dialog's own procedure.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(LOWORD(s.commands[0]), IDCANCEL);
    EXPECT_TRUE(IsWindow(d.handle)) << "a dialog's close box does not destroy it";
    // The default push button, asked for.
    EXPECT_EQ(SendMessageA(d.handle, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

// The procedure subclassing a window: sees every message first, and hands on
// what it does not take to the one it replaced.
struct subclass_log {
    // What the window had before, needed both to pass messages on and to restore it.
    WNDPROC previous = nullptr;
    std::vector<UINT> seen;
    UINT swallow = 0;
};
subclass_log* g_subclass = nullptr;

// Records before deciding, so a swallowed message appears in seen as well. The return value goes
// straight to the sender: at this level no DWLP_MSGRESULT is involved.
LRESULT CALLBACK subclass_proc(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    g_subclass->seen.push_back(message);
    if (message == g_subclass->swallow) {
        return 4242;
    }
    // CallWindowProc is used because the value SetWindowLongPtr gives back may be a handle that
    // only it can resolve, not a function to call directly.
    return CallWindowProcA(g_subclass->previous, h, message, wparam, lparam);
}

TEST_F(window_proc_test, SubclassedWindowSeesItsMessagesFirstAndPassesTheRestOn) {
    dialog_script s;
    made_dialog d(s);
    ASSERT_NE(d.handle, nullptr);
    subclass_log log;
    // Set before the procedure is installed, as subclass_proc reads it without a check.
    g_subclass = &log;
    auto dialog_default = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(d.handle, GWLP_WNDPROC));
    EXPECT_EQ(dialog_default, &DefDlgProcA) << "a dialog's class procedure";
    log.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(d.handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclass_proc)));
    EXPECT_EQ(log.previous, dialog_default) << "SetWindowLongPtr gives back the procedure it replaced";
    EXPECT_EQ(GetWindowLongPtrA(d.handle, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&subclass_proc));

    log.swallow = kProbeMessage;
    // Drops what creation recorded, so that the list being empty below speaks for the probe alone.
    s.messages.clear();
    EXPECT_EQ(SendMessageA(d.handle, kProbeMessage, 1, 2), 4242);
    EXPECT_TRUE(s.messages.empty()) << "a message the subclass takes never reaches the dialog procedure";
    // Travels from subclass_proc through DefDlgProcA to scripted_proc, which records the command.
    SendMessageA(d.handle, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0);
    ASSERT_EQ(s.commands.size(), 1u) << "passed on through the dialog's own procedure";
    EXPECT_EQ(log.seen.back(), static_cast<UINT>(WM_COMMAND));
    // Restored before g_subclass moves on to the button's log; otherwise the dialog's messages
    // would land there and be handed to the button's procedure.
    SetWindowLongPtrA(d.handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(log.previous));

    // A control is subclassed the same way: its WM_GETDLGCODE is the subclass's.
    HWND button = GetDlgItem(d.handle, kSecondButton);
    subclass_log control;
    g_subclass = &control;
    control.swallow = WM_GETDLGCODE;
    control.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclass_proc)));
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), 4242);
    SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control.previous));
    // With the old procedure back the button answers for itself, as a push button that is not the
    // default.
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    g_subclass = nullptr;
}

TEST_F(window_proc_test, WindowWordsKeepWhatIsStoredAndRefuseUnknownIndexes) {
    dialog_script s;
    made_dialog d(s);
    ASSERT_NE(d.handle, nullptr);
    // The word starts at 0, and each store returns the value it replaces: 0 first, then 0x1234.
    EXPECT_EQ(SetWindowLongPtrA(d.handle, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(SetWindowLongPtrA(d.handle, GWLP_USERDATA, 0x5678), 0x1234);
    EXPECT_EQ(GetWindowLongPtrW(d.handle, GWLP_USERDATA), 0x5678);
    EXPECT_EQ(GetWindowLongPtrA(d.handle, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&scripted_proc));
    EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(d.handle, IDOK), GWLP_ID), IDOK);
    // WS_CAPTION is two bits together, and this passes if either is set.
    EXPECT_NE(GetWindowLongA(d.handle, GWL_STYLE) & WS_CAPTION, 0);
    // 0 can also be a stored value, so only the last error tells a failure apart; it is cleared
    // first so that an old error cannot pass for a new one.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(d.handle, 0x1000), 0) << "past the window's extra bytes";
    EXPECT_NE(GetLastError(), 0u);
#ifndef _WIN32
    // Linux only: the system's button class keeps extra bytes of its own, at
    // offsets it does not document, so DWLP_USER may read them there.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(d.handle, IDOK), DWLP_USER), 0) << "a control has no dialog words";
    EXPECT_NE(GetLastError(), 0u);
#endif
    // The destructor of d sees through IsWindow that the window is gone and does not destroy it
    // twice.
    HWND gone = d.handle;
    DestroyWindow(gone);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(gone, GWLP_WNDPROC), 0);
    EXPECT_NE(GetLastError(), 0u);
#ifndef _WIN32
    // Linux only: Wine gives ERROR_ACCESS_DENIED here; the platform documents
    // only that the call fails, and we give its usual code for a bad handle.
    EXPECT_EQ(GetLastError(), 1400u) << "an invalid window handle";
#endif
}

struct button_input_case {
    const char* name;
    std::vector<std::pair<UINT, WPARAM>> input;  // messages sent to the button
    // WM_COMMAND messages expected from the button with BN_CLICKED.
    size_t clicks;
    bool held;  // drawn pushed afterwards
};

TEST_F(window_proc_test, PushButtonClicksWhenReleasedAfterAPressOfItsOwn) {
    const button_input_case cases[] = {
        {"space pressed and released", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, 1, false},
        {"space pressed only", {{WM_KEYDOWN, VK_SPACE}}, 0, true},
        {"space released only", {{WM_KEYUP, VK_SPACE}}, 0, false},
        {"another key", {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}, 0, false},
        {"mouse pressed and released", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}, 1, false},
        {"mouse pressed only", {{WM_LBUTTONDOWN, MK_LBUTTON}}, 0, true},
        {"BM_CLICK", {{BM_CLICK, 0}}, 1, false},
    };
    for (const button_input_case& c : cases) {
        // A new dialog for each case, so a button left pressed by one does not affect the next.
        dialog_script s;
        made_dialog d(s);
        ASSERT_NE(d.handle, nullptr);
        HWND button = GetDlgItem(d.handle, kSecondButton);
        for (const auto& m : c.input) {
            // The lparam of 0 puts mouse messages at the client point 0, 0, inside the button.
            SendMessageA(button, m.first, m.second, 0);
        }
        size_t clicks = 0;
        for (WPARAM w : s.commands) {
            // Compares the whole wparam, so another control's command or another notification does
            // not count. No queue is pumped first: the commands must arrive while the input is
            // being sent.
            clicks += w == MAKEWPARAM(kSecondButton, BN_CLICKED);
        }
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_EQ((SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0, c.held) << c.name;
    }
}

TEST_F(window_proc_test, MouseReleasedOutsideTheButtonDoesNotClick) {
    dialog_script s;
    // There is no made_dialog here to set and clear the pointer, so the test does both.
    g_script = &s;
    HWND button = nullptr;
    // Registered before DialogBoxParamA, which blocks; the captured locals are still alive when
    // the callback runs inside that call.
    orvik_test_on_next_modal([&](HWND h) {
        button = GetDlgItem(h, kSecondButton);
        // Puts the focus elsewhere first, so that the press has to move it.
        SetFocus(GetDlgItem(h, IDOK));
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        EXPECT_EQ(GetFocus(), button) << "a press takes the focus";
        // x = -5 is left of the client area. MAKELPARAM keeps the low 16 bits, 0xFFFB, which read
        // back as a signed coordinate give -5 again.
        SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(-5, 2));
        EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        // Ends the modal loop; the 5 comes back as DialogBoxParamA's result.
        EndDialog(h, 5);
    });
    // Owned, as a modal dialog that shuts its owner out shows it is modal;
    // the owner shown, to take the activation back.
    HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, nullptr, 0);
    ShowWindow(owner, SW_SHOW);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), owner, scripted_proc, 77), 5);
    DestroyWindow(owner);
    // Still null if the callback never ran, in which case none of its checks would have been made.
    EXPECT_NE(button, nullptr);
    EXPECT_TRUE(s.commands.empty());
    g_script = nullptr;
}

TEST_F(window_proc_test, FocusMovesAreToldToTheWindowLosingItThenToTheOneGettingIt) {
    dialog_script s;
    g_script = &s;
    struct told {
        HWND window;
        UINT message;
        WPARAM other;
    };
    // Static so that logger can name it without a capture, which a window procedure cannot have.
    static std::vector<told>* g_told = nullptr;
    std::vector<told> log;
    g_told = &log;
    // One procedure serves both buttons, because each button keeps its own replaced procedure in
    // its GWLP_USERDATA.
    auto logger = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SETFOCUS || m == WM_KILLFOCUS) {
            g_told->push_back({h, m, w});
        }
        auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_USERDATA));
        return CallWindowProcA(previous, h, m, w, l);
    };
    orvik_test_on_next_modal([&](HWND h) {
        HWND ok = GetDlgItem(h, IDOK);
        HWND two = GetDlgItem(h, kSecondButton);
        for (HWND b : {ok, two}) {
            // The inner call runs first and returns the old procedure, which the outer call
            // stores. Until then logger would have nothing to hand messages on to.
            SetWindowLongPtrA(b, GWLP_USERDATA,
                              SetWindowLongPtrA(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+logger)));
        }
        SetFocus(ok);
        // Forgets the moves made while setting up; from here ok has the focus.
        log.clear();
        // A space press the focus leaves does not click.
        SendMessageA(two, WM_KEYDOWN, VK_SPACE, 0);
        // Gives the first two entries expected below; the SetFocus(ok) after the key press gives
        // the other two.
        SetFocus(two);
        SendMessageA(two, WM_KEYDOWN, VK_SPACE, 0);
        SetFocus(ok);
        // The press on two ended when the focus left it, so this release must not click.
        SendMessageA(two, WM_KEYUP, VK_SPACE, 0);
        // The last member is the other window concerned: for WM_KILLFOCUS the one getting the
        // focus, for WM_SETFOCUS the one that lost it.
        std::vector<told> expected = {{ok, WM_KILLFOCUS, reinterpret_cast<WPARAM>(two)},
                                      {two, WM_SETFOCUS, reinterpret_cast<WPARAM>(ok)},
                                      {two, WM_KILLFOCUS, reinterpret_cast<WPARAM>(ok)},
                                      {ok, WM_SETFOCUS, reinterpret_cast<WPARAM>(two)}};
        // Checked first so that the index below stays within both lists.
        ASSERT_EQ(log.size(), expected.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].window, expected[i].window) << i;
            EXPECT_EQ(log[i].message, expected[i].message) << i;
            EXPECT_EQ(log[i].other, expected[i].other) << i;
        }
        EndDialog(h, 1);
    });
    // Owned, as a modal dialog that shuts its owner out shows it is modal;
    // the owner shown, to take the activation back.
    HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, nullptr, 0);
    ShowWindow(owner, SW_SHOW);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kButtonsDialog), owner, scripted_proc, 77), 1);
    DestroyWindow(owner);
    EXPECT_TRUE(s.commands.empty()) << "the press that lost the focus made no click";
    // Cleared only after the dialog has ended, since logger stays installed on its buttons until
    // then.
    g_told = nullptr;
    g_script = nullptr;
}

TEST_F(window_proc_test, GetWindowWalksTheOwnerAndTheControlsInTemplateOrder) {
    dialog_script s;
    made_dialog owner(s);
    // The third argument makes it owned by the first dialog, which GW_OWNER must report. Both
    // dialogs write to the same script.
    HWND owned = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), owner.handle, scripted_proc, 77);
    ASSERT_NE(owned, nullptr);
    HWND ok = GetDlgItem(owner.handle, IDOK);
    HWND second = GetDlgItem(owner.handle, kSecondButton);
    HWND cancel = GetDlgItem(owner.handle, IDCANCEL);
    struct relation_case {
        const char* name;
        HWND from;
        UINT relation;
        HWND expected;
    };
    // The template order behind these is ok, second, cancel, so the control before cancel is
    // second and the first sibling is ok.
    const relation_case cases[] = {
        {"owner of an owned dialog", owned, GW_OWNER, owner.handle},
        {"owner of an unowned one", owner.handle, GW_OWNER, nullptr},
        {"first control", owner.handle, GW_CHILD, ok},
        {"next control", ok, GW_HWNDNEXT, second},
        {"previous control", cancel, GW_HWNDPREV, second},
        {"first of the siblings", cancel, GW_HWNDFIRST, ok},
        {"no control", owned, GW_CHILD, nullptr},
    };
    for (const relation_case& c : cases) {
        EXPECT_EQ(GetWindow(c.from, c.relation), c.expected) << c.name;
    }
    // The owned dialog goes first; its owner follows when the made_dialog goes out of scope.
    DestroyWindow(owned);
}

TEST_F(window_proc_test, SetActiveWindowActivatesAndGivesThePreviousOne) {
    dialog_script s;
    made_dialog first(s);
    made_dialog second(s);
    // Activating first explicitly gives a known start whichever dialog creation left active, so
    // the next call has a definite previous window to return.
    SetActiveWindow(first.handle);
    EXPECT_EQ(GetActiveWindow(), first.handle);
    EXPECT_EQ(SetActiveWindow(second.handle), first.handle);
    EXPECT_EQ(GetActiveWindow(), second.handle);
}

}  // namespace
}  // namespace ui_test
