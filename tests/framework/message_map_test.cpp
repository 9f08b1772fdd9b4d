// Message maps: which handler a message reaches, what its arguments are, the
// default handling behind a handler, and commands that reach the application.
#include "framework_fixture.h"

namespace {

// Each test builds a MapDialog, queues steps that send messages to the real window, and runs them
// inside DoModal(). The handlers reached through the message map store what they got in public
// fields of the dialog, and commands that reach the application are counted in test_app(). The
// last step must call EndDialog(), because DoModal() returns only then. The checks follow
// DoModal(), so the locals that the steps capture by reference are still alive while the steps
// run.
const UINT kProbe = WM_APP + 20;
const UINT kResultMessage = WM_APP + 21;
// Differs from ID_APP_COMMAND (0x8100), so each counter can be moved only by its own command.
const UINT ID_DIALOG_COMMAND = 0x8200;
// An arbitrary non-null value. It only travels back as the result of WM_QUERYDRAGICON and is
// compared, never used as a cursor.
const HCURSOR kDragCursor = reinterpret_cast<HCURSOR>(static_cast<INT_PTR>(0x5150));

class MapDialog : public ScriptDialog {
public:
    MapDialog() : ScriptDialog(IDD_SHOWN) {}

    std::vector<UINT> key;  // nChar, nRepCnt, nFlags
    CPoint click;
    UINT click_flags = 0;
    int probes = 0;
    int dialog_commands = 0;
    int help_commands = 0;

protected:
    // The vector stays empty until the handler runs, so comparing it with three values also
    // catches a message that never arrived.
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { key = {nChar, nRepCnt, nFlags}; }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
        click_flags = nFlags;
        click = point;
    }
    afx_msg HCURSOR OnQueryDragIcon() { return kDragCursor; }
    afx_msg void OnDialogCommand() { ++dialog_commands; }
    afx_msg void OnHelpCommand() { ++help_commands; }
    LRESULT OnProbe(WPARAM, LPARAM) {
        ++probes;
        return 0;
    }
    // The sum depends on both parameters, so one number shows that they arrived and that the
    // handler's result went back to the sender: 40 and 2 give 42.
    LRESULT OnResult(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam + lParam); }
    // A message handled in between must not change what Default() passes on.
    LRESULT OnSetText(WPARAM, LPARAM) {
        // This send runs OnProbe() to its end before it returns. Default() takes no arguments and
        // so depends on the framework's record of the current message, which must be WM_SETTEXT
        // again by then, with its text pointer, and not kProbe.
        SendMessage(kProbe, 0, 0);
        return Default();
    }

    DECLARE_MESSAGE_MAP()
};

// Messages without an entry here go on to the map of ScriptDialog. The button clicks that end up
// in `events` depend on that link.
BEGIN_MESSAGE_MAP(MapDialog, ScriptDialog)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_QUERYDRAGICON()
ON_COMMAND(ID_DIALOG_COMMAND, OnDialogCommand)
ON_COMMAND(ID_HELP, OnHelpCommand)
ON_MESSAGE(kProbe, OnProbe)
ON_MESSAGE(kResultMessage, OnResult)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

typedef FrameworkTest MessageMap;

TEST_F(MessageMap, HandlersGetTheirArgumentsDecoded) {
    MapDialog dlg;
    LRESULT drag = 0;
    LRESULT result = 0;
    // The key-down's lParam packs two arguments: the low word of 0x014B0003 is the repeat count 3,
    // the high word 0x014B the flags.
    dlg.steps.push_back([&](ScriptDialog& d) {
        ::SendMessageW(d.m_hWnd, WM_KEYDOWN, VK_LEFT, 0x014B0003);
        // Left of and above the client area, as a captured mouse reports it.
        ::SendMessageW(d.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-3, -40));
        drag = ::SendMessageW(d.m_hWnd, WM_QUERYDRAGICON, 0, 0);
        result = ::SendMessageW(d.m_hWnd, kResultMessage, 40, 2);
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_EQ(std::vector<UINT>({VK_LEFT, 3u, 0x014Bu}), dlg.key);
    EXPECT_EQ(static_cast<UINT>(MK_LBUTTON | MK_SHIFT), dlg.click_flags);
    // The coordinates are signed 16-bit halves of lParam: -3 travels as 0xFFFD and -40 as 0xFFD8.
    // Without sign extension they would come out as 65533 and 65496.
    EXPECT_EQ(-3, dlg.click.x);
    EXPECT_EQ(-40, dlg.click.y);
    EXPECT_EQ(reinterpret_cast<LRESULT>(kDragCursor), drag);
    EXPECT_EQ(42, result);
}

TEST_F(MessageMap, ButtonClicksReachTheirEntryOnly) {
    MapDialog dlg;
    dlg.steps.push_back([](ScriptDialog& d) {
        ::SendMessageW(d.item(IDC_FIRST_STOP), BM_CLICK, 0, 0);
        // Another notification of the same button is not a click.
        ::SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FIRST_STOP, BN_DOUBLECLICKED),
                       reinterpret_cast<LPARAM>(d.item(IDC_FIRST_STOP)));
        ::SendMessageW(d.item(IDC_SECOND_STOP), BM_CLICK, 0, 0);
        d.EndDialog(0);
    });
    dlg.DoModal();
    // The whole list is compared, so a handler wrongly run for BN_DOUBLECLICKED would show up as a
    // second "first".
    EXPECT_EQ(std::vector<std::string>({"init", "first", "second", "destroy"}), dlg.events);
}

TEST_F(MessageMap, CommandsTheWindowLeavesAloneReachTheApplication) {
    struct {
        const char* name;
        // The complete wParam of WM_COMMAND: the command in the low word, the notification code in
        // the high word. The accelerator case uses the application's own command with code 1, and
        // neither counter may move.
        WPARAM command;
        int dialog_commands;
        int app_commands;
    } cases[] = {
        {"the dialog's own", ID_DIALOG_COMMAND, 1, 0},
        {"the application's", ID_APP_COMMAND, 0, 1},
        {"from an accelerator", MAKEWPARAM(ID_APP_COMMAND, 1), 0, 0},
        {"a system command", SC_SIZE + 0x100, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The application object outlives the case, unlike `dlg`, so its counts have to start
        // afresh each time.
        test_app().Reset();
        MapDialog dlg;
        dlg.steps.push_back([&](ScriptDialog& d) {
            ::SendMessageW(d.m_hWnd, WM_COMMAND, c.command, 0);
            d.EndDialog(0);
        });
        dlg.DoModal();
        EXPECT_EQ(c.dialog_commands, dlg.dialog_commands);
        EXPECT_EQ(c.app_commands, test_app().app_commands);
    }
}

TEST_F(MessageMap, DefaultPassesOnTheMessageBeingHandled) {
    MapDialog dlg;
    const WCHAR title[] = {'n', 'e', 'w', 0};
    WCHAR shown[16] = {};
    dlg.steps.push_back([&](ScriptDialog& d) {
        ::SendMessageW(d.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title));
        ::GetWindowTextW(d.m_hWnd, shown, 16);
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_EQ(1, dlg.probes);
    // The size covers four WCHARs with the terminator, so a longer text that merely starts with
    // "new" would not pass.
    EXPECT_EQ(0, memcmp(title, shown, sizeof title));
}

TEST_F(MessageMap, MessagesWithoutAnEntryGetTheDialogsDefaultHandling) {
    MapDialog dlg;
    LRESULT def_id = 0;
    dlg.steps.push_back([&](ScriptDialog& d) {
        def_id = ::SendMessageW(d.m_hWnd, DM_GETDEFID, 0, 0);
        d.EndDialog(0);
    });
    dlg.DoModal();
    // The low word is the default button's identifier, the high word the flag that there is one.
    // No map entry answers DM_GETDEFID, so the reply has to come from the system's dialog
    // handling.
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), def_id);
}

// F1 aimed at a dialog asks the main window for help, or the application
// itself when there is none.
TEST_F(MessageMap, F1AsksForHelp) {
    struct {
        const char* name;
        bool main_window;
        int dialog_help;
        int app_help;
    } cases[] = {{"with a main window", true, 1, 0}, {"without", false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_app().Reset();
        MapDialog dlg;
        if (c.main_window) {
            test_app().m_pMainWnd = &dlg;
        }
        // The key is posted, not sent, so that it passes through the modal loop as a typed key
        // would. EndDialog() waits for a step of its own because the next step runs only after the
        // posted key has been handled.
        dlg.steps.push_back([](ScriptDialog& d) { ScriptDialog::post_key(d.item(IDC_FIRST_STOP), VK_F1); });
        dlg.steps.push_back([](ScriptDialog& d) { d.EndDialog(0); });
        dlg.DoModal();
        // A dialog that served as main window can leave a WM_QUIT behind, which would end the
        // modal loop of the next case at once. The result is ignored since there may be none.
        take_quit_message();
        EXPECT_EQ(c.dialog_help, dlg.help_commands);
        EXPECT_EQ(c.app_help, test_app().help_requests);
    }
}

}  // namespace
