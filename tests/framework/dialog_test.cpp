// The modal run: creation from the template, the result, the focus, the keys
// through the message filter before the dialog's keyboard handling, the
// owner, and what is left afterwards.
#include "framework_fixture.h"
#include "framework_internal.h"

namespace {

// The alias makes ModalRun the suite's name in the test report while the fixture stays
// FrameworkTest.
typedef FrameworkTest ModalRun;

TEST_F(ModalRun, ReturnsTheValueGivenToEndDialogAndDestroysTheWindow) {
    // Counted before the dialog exists, so the comparison at the end shows a window left over from
    // the run whatever else the thread already had open.
    int before = live_windows_of_thread();
    ScriptDialog dlg(IDD_SHOWN);
    HWND seen = NULL;
    dlg.steps.push_back([&](ScriptDialog& d) {
        // The handle is copied while the dialog runs: m_hWnd is expected to be null after DoModal,
        // and IsWindow then needs the old value.
        seen = d.m_hWnd;
        d.EndDialog(42);
    });
    EXPECT_EQ(42, dlg.DoModal());
    ASSERT_NE(nullptr, seen);
    EXPECT_FALSE(::IsWindow(seen));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_TRUE(dlg.destroyed);
    // The whole list is compared, so an extra event fails as well as a missing one. EndDialog
    // called directly goes through neither button's command, hence no "ok" or "cancel".
    EXPECT_EQ(std::vector<std::string>({"init", "destroy"}), dlg.events);
    EXPECT_EQ(before, live_windows_of_thread());
    EXPECT_EQ(0, orvik_framework::wrapper_count());
}

TEST_F(ModalRun, EndDialogDuringOnInitDialogEndsItBeforeItRuns) {
    int before = live_windows_of_thread();
    ScriptDialog dlg(IDD_HIDDEN);
    dlg.on_init = [](ScriptDialog& d) { d.EndDialog(5); };
    bool ran = false;
    // This step must not run. It would end the dialog with 6 instead of 5, so a run that went on
    // regardless shows in both the flag and the result, and still comes to an end.
    dlg.steps.push_back([&](ScriptDialog& d) {
        ran = true;
        d.EndDialog(6);
    });
    EXPECT_EQ(5, dlg.DoModal());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_EQ(before, live_windows_of_thread());
}

TEST_F(ModalRun, TheButtonsEndItThroughTheirCommands) {
    struct {
        int button;
        INT_PTR result;
        const char* event;
    } cases[] = {{IDOK, IDOK, "ok"}, {IDCANCEL, IDCANCEL, "cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        ScriptDialog dlg(IDD_SHOWN);
        // BM_CLICK makes the button notify its parent with WM_COMMAND, as a mouse click does, so
        // the command's whole route is exercised without moving the pointer.
        dlg.steps.push_back([&](ScriptDialog& d) { ::SendMessageW(d.item(c.button), BM_CLICK, 0, 0); });
        // A way out if the button's command ends nothing: the dialog then closes with -7, which is
        // neither IDOK (1) nor IDCANCEL (2), and the test fails instead of waiting for ever.
        dlg.steps.push_back([](ScriptDialog& d) { d.EndDialog(-7); });
        EXPECT_EQ(c.result, dlg.DoModal());
        EXPECT_EQ(std::vector<std::string>({"init", c.event, "destroy"}), dlg.events);
    }
}

TEST_F(ModalRun, AnAbsentTemplateGivesMinusOneAndLeavesTheOwnerEnabled) {
    ScriptDialog outer(IDD_SHOWN);
    INT_PTR inner_result = 0;
    BOOL enabled_after = FALSE;
    outer.steps.push_back([&](ScriptDialog& d) {
        // Run from inside a live dialog, so that there is an owner a failed creation could leave
        // disabled.
        ScriptDialog absent(IDD_ABSENT);
        inner_result = absent.DoModal();
        // Read before the outer dialog ends, because its window is gone once DoModal returns.
        enabled_after = ::IsWindowEnabled(d.m_hWnd);
        d.EndDialog(1);
    });
    EXPECT_EQ(1, outer.DoModal());
    EXPECT_EQ(-1, inner_result);
    EXPECT_TRUE(enabled_after);
}

TEST_F(ModalRun, FocusFollowsWhatOnInitDialogReturns) {
    struct {
        const char* name;
        // The answer to WM_INITDIALOG: TRUE lets the system put the focus on the first tab stop,
        // FALSE leaves it where the initialisation set it. In the second row the two places
        // differ, so ignoring the FALSE would show as focus on IDC_FIRST_STOP.
        BOOL init_result;
        int set_by_init;  // 0: none
        int focused;
    } cases[] = {
        {"TRUE: the first tab stop", TRUE, 0, IDC_FIRST_STOP},
        {"FALSE: where OnInitDialog put it", FALSE, IDC_SECOND_STOP, IDC_SECOND_STOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptDialog dlg(IDD_SHOWN);
        dlg.init_result = c.init_result;
        if (c.set_by_init != 0) {
            dlg.on_init = [&](ScriptDialog& d) { ::SetFocus(d.item(c.set_by_init)); };
        }
        HWND focus = NULL;
        HWND expected = NULL;
        dlg.steps.push_back([&](ScriptDialog& d) {
            focus = ::GetFocus();
            expected = d.item(c.focused);
            d.EndDialog(0);
        });
        dlg.DoModal();
        // Without this check a missing control and a missing focus would both be null and pass as
        // equal below.
        EXPECT_NE(nullptr, expected);
        EXPECT_EQ(expected, focus);
    }
}

// Each key-down aimed at a button reaches the application's filter, with
// MSGF_DIALOGBOX, before the dialog's own handling of Tab, Enter and Escape;
// a filter that takes it leaves the dialog nothing to do.
TEST_F(ModalRun, KeysPassTheMessageFilterBeforeTheDialogHandlesThem) {
    // The event text carries the virtual key's decimal code: Tab is 9, giving "filter 9"; Escape
    // gives "filter 27" and Enter "filter 13".
    const std::string filter_tab = "filter " + std::to_string(VK_TAB);
    const std::string filter_escape = "filter " + std::to_string(VK_ESCAPE);
    const std::string filter_return = "filter " + std::to_string(VK_RETURN);
    struct {
        const char* name;
        UINT key;
        int target;
        bool take;
        // 7 comes from the second step and means the key left the dialog open. IDOK or IDCANCEL
        // means the key itself ended it.
        INT_PTR result;
        // 0 marks the rows whose key closes the dialog, where there is no focus left to compare.
        int focus_after;
        std::vector<std::string> events;
    } cases[] = {
        {"Tab", VK_TAB, IDC_FIRST_STOP, false, 7, IDC_SECOND_STOP, {"init", filter_tab, "destroy"}},
        {"Tab taken", VK_TAB, IDC_FIRST_STOP, true, 7, IDC_FIRST_STOP, {"init", filter_tab, "destroy"}},
        {"Escape",
         VK_ESCAPE,
         IDC_FIRST_STOP,
         false,
         IDCANCEL,
         0,
         {"init", filter_escape, "cancel", "destroy"}},
        {"Escape taken",
         VK_ESCAPE,
         IDC_FIRST_STOP,
         true,
         7,
         IDC_FIRST_STOP,
         {"init", filter_escape, "destroy"}},
        {"Enter", VK_RETURN, IDOK, false, IDOK, 0, {"init", filter_return, "ok", "destroy"}},
        {"Enter taken", VK_RETURN, IDOK, true, 7, IDOK, {"init", filter_return, "destroy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One application object serves all the rows, and the check for exactly one recorded key
        // needs the previous row's key gone.
        test_app().Reset();
        // Only key-downs are taken, so the dialog's other messages go on as usual even in the
        // "taken" rows.
        test_app().take = [&](int, MSG* msg) { return c.take && msg->message == WM_KEYDOWN; };
        ScriptDialog dlg(IDD_SHOWN);
        HWND target = NULL;
        HWND focus_after = NULL;
        HWND expected_focus = NULL;
        dlg.steps.push_back([&](ScriptDialog& d) {
            target = d.item(c.target);
            ::SetFocus(target);
            // The key goes through the message queue, so the dialog's own loop fetches it and the
            // filter sees it. The focus is set first because Tab moves on from the focused
            // control.
            ScriptDialog::post_key(target, c.key);
        });
        dlg.steps.push_back([&](ScriptDialog& d) {
            focus_after = ::GetFocus();
            expected_focus = c.focus_after != 0 ? d.item(c.focus_after) : NULL;
            d.EndDialog(7);
        });
        EXPECT_EQ(c.result, dlg.DoModal());
        EXPECT_EQ(c.events, dlg.events);
        // Stops the test here if nothing was recorded, since the next line reads the first entry.
        ASSERT_EQ(1u, test_app().keys.size());
        const filtered_key& k = test_app().keys[0];
        EXPECT_EQ(MSGF_DIALOGBOX, k.code);
        EXPECT_EQ(c.key, k.key);
        EXPECT_EQ(target, k.hwnd);
        // In the plain "Tab" row this proves the order: the focus was still on the first stop when
        // the filter was called, and on the second by the next step.
        EXPECT_EQ(target, k.focus);
        if (c.focus_after != 0) {
            EXPECT_EQ(expected_focus, focus_after);
        }
    }
}

TEST_F(ModalRun, KeysAimedAtTheDialogItselfPassTheFilterToo) {
    ScriptDialog dlg(IDD_SHOWN);
    dlg.steps.push_back([](ScriptDialog& d) { ScriptDialog::post_key(d.m_hWnd, VK_LEFT); });
    dlg.steps.push_back([](ScriptDialog& d) { d.EndDialog(0); });
    HWND self = NULL;
    // Kept for the comparison after the run, when m_hWnd no longer holds the handle.
    dlg.on_init = [&](ScriptDialog& d) { self = d.m_hWnd; };
    dlg.DoModal();
    ASSERT_EQ(1u, test_app().keys.size());
    EXPECT_EQ(MSGF_DIALOGBOX, test_app().keys[0].code);
    EXPECT_EQ(self, test_app().keys[0].hwnd);
    EXPECT_EQ(static_cast<WPARAM>(VK_LEFT), test_app().keys[0].key);
}

// A dialog run from inside another is owned by it, shuts it out while it
// runs, and, left hidden by its template, is shown centred over it.
TEST_F(ModalRun, AnInnerDialogIsOwnedByTheOuterAndCentredOverIt) {
    ScriptDialog outer(IDD_SHOWN);
    HWND outer_hwnd = NULL;
    HWND owner = NULL;
    BOOL outer_enabled_inside = TRUE;
    BOOL visible_inside = FALSE;
    RECT outer_rect = {};
    RECT inner_rect = {};
    BOOL outer_enabled_after = FALSE;
    HWND active_after = NULL;
    INT_PTR inner_result = 0;
    outer.steps.push_back([&](ScriptDialog& d) {
        outer_hwnd = d.m_hWnd;
        ::GetWindowRect(d.m_hWnd, &outer_rect);
        ScriptDialog inner(IDD_HIDDEN);
        inner.steps.push_back([&](ScriptDialog& i) {
            owner = ::GetWindow(i.m_hWnd, GW_OWNER);
            outer_enabled_inside = ::IsWindowEnabled(outer_hwnd);
            visible_inside = ::IsWindowVisible(i.m_hWnd);
            ::GetWindowRect(i.m_hWnd, &inner_rect);
            i.EndDialog(3);
        });
        inner_result = inner.DoModal();
        // Both values are read between the inner dialog's end and the outer one's, the only time
        // that shows what the inner run gave back.
        outer_enabled_after = ::IsWindowEnabled(d.m_hWnd);
        active_after = ::GetActiveWindow();
        d.EndDialog(0);
    });
    outer.DoModal();
    EXPECT_EQ(3, inner_result);
    EXPECT_EQ(outer_hwnd, owner);
    EXPECT_FALSE(outer_enabled_inside);
    EXPECT_TRUE(visible_inside);
    EXPECT_TRUE(outer_enabled_after);
    EXPECT_EQ(outer_hwnd, active_after);
    // Centred: the same centre, give or take the rounding of the halves.
    int dx = (inner_rect.left + inner_rect.right) - (outer_rect.left + outer_rect.right);
    int dy = (inner_rect.top + inner_rect.bottom) - (outer_rect.top + outer_rect.bottom);
    // The sum of opposite edges is twice the centre, so 2 here allows one pixel. An outer dialog
    // from 100 to 401 sums to 501, an inner one from 150 to 350 sums to 500, and dx is -1.
    EXPECT_LE(abs(dx), 2) << inner_rect.left << "," << inner_rect.top;
    EXPECT_LE(abs(dy), 2) << inner_rect.left << "," << inner_rect.top;
}

// TRUE for WM_INITDIALOG accepts the default focus; FALSE for everything else leaves the message
// to the system's dialog handling.
INT_PTR CALLBACK plain_dialog_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// With no parent given, a dialog run from a modeless one (the active window)
// is owned by it, shuts it out while it runs, and gives the activation back
// to it, not to the modal dialog under both.
TEST_F(ModalRun, ADialogRunFromAModelessOneIsOwnedByItAndGivesItTheActivationBack) {
    ScriptDialog outer(IDD_SHOWN);
    HWND modeless = NULL;
    HWND active_before = NULL;
    HWND owner = NULL;
    BOOL modeless_enabled_inside = TRUE;
    BOOL modeless_enabled_after = FALSE;
    HWND active_after = NULL;
    outer.steps.push_back([&](ScriptDialog& d) {
        // Created straight through the Windows API with the outer dialog as its owner, and no
        // ScriptDialog behind it.
        modeless = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDD_SHOWN), d.m_hWnd,
                                        &plain_dialog_proc, 0);
        // The user works in it.
        ::SetActiveWindow(modeless);
    });
    outer.steps.push_back([&](ScriptDialog& d) {
        active_before = ::GetActiveWindow();
        ScriptDialog inner(IDD_HIDDEN);
        inner.steps.push_back([&](ScriptDialog& i) {
            owner = ::GetWindow(i.m_hWnd, GW_OWNER);
            modeless_enabled_inside = ::IsWindowEnabled(modeless);
            i.EndDialog(1);
        });
        inner.DoModal();
        // Read while the modeless window still exists; it is destroyed just below, before the
        // outer dialog ends.
        modeless_enabled_after = ::IsWindowEnabled(modeless);
        active_after = ::GetActiveWindow();
        ::DestroyWindow(modeless);
        d.EndDialog(0);
    });
    outer.DoModal();
    ASSERT_NE(nullptr, modeless);
    // A precondition, not a result: had the modeless window not been active, the owner found below
    // would say nothing about how one is chosen.
    ASSERT_EQ(modeless, active_before);
    EXPECT_EQ(modeless, owner);
    EXPECT_FALSE(modeless_enabled_inside);
    EXPECT_TRUE(modeless_enabled_after);
    EXPECT_EQ(modeless, active_after);
}

TEST_F(ModalRun, AHiddenDialogMovedByItsInitialisationStaysWhereItWasPut) {
    ScriptDialog dlg(IDD_HIDDEN);
    RECT running = {};
    // A template that leaves the dialog hidden is the case that gets centred, so the move made
    // here has to win over that. SWP_NOSIZE makes the two zeros for the size irrelevant.
    dlg.on_init = [](ScriptDialog& d) {
        ::SetWindowPos(d.m_hWnd, NULL, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    dlg.steps.push_back([&](ScriptDialog& d) {
        ::GetWindowRect(d.m_hWnd, &running);
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_EQ(7, running.left);
    EXPECT_EQ(9, running.top);
}

TEST_F(ModalRun, ADialogShownByItsTemplateKeepsItsPlace) {
    ScriptDialog dlg(IDD_SHOWN);
    RECT at_init = {};
    RECT running = {};
    // The place is compared with the one seen at initialisation, not with fixed numbers, because a
    // template's units turn into pixels according to the dialog's font.
    dlg.on_init = [&](ScriptDialog& d) { ::GetWindowRect(d.m_hWnd, &at_init); };
    dlg.steps.push_back([&](ScriptDialog& d) {
        ::GetWindowRect(d.m_hWnd, &running);
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_TRUE(::EqualRect(&at_init, &running))
        << at_init.left << "," << at_init.top << " " << running.left << "," << running.top;
}

TEST_F(ModalRun, TheMainWindowPostsTheQuitWhenItGoes) {
    ScriptDialog dlg(IDD_SHOWN);
    test_app().m_pMainWnd = &dlg;
    dlg.steps.push_back([](ScriptDialog& d) { d.EndDialog(1); });
    // The quit does not replace the result: the run still returns the 1 given to EndDialog, and
    // the quit is left in the queue with code 0.
    EXPECT_EQ(1, dlg.DoModal());
    // The dialog is a local object, so a pointer kept past its window would soon point at nothing.
    EXPECT_EQ(nullptr, test_app().m_pMainWnd);
    EXPECT_EQ(0, take_quit_message());
}

TEST_F(ModalRun, AQuitEndsTheRunAndStaysForTheOuterLoops) {
    int before = live_windows_of_thread();
    ScriptDialog dlg(IDD_SHOWN);
    // The quit comes once the queue holds nothing else.
    dlg.steps.push_back([](ScriptDialog&) { ::PostQuitMessage(5); });
    // -1 is also what an absent template gives; the destroyed flag below shows that this dialog
    // did exist and was taken down.
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_TRUE(dlg.destroyed);
    // The loop that meets the quit has to pass it on with its code, here 5, or the loops outside
    // it would never learn that the program is ending.
    EXPECT_EQ(5, take_quit_message());
    EXPECT_EQ(before, live_windows_of_thread());
}

TEST_F(ModalRun, AWindowDestroyedWhileRunningEndsTheRun) {
    int before = live_windows_of_thread();
    ScriptDialog dlg(IDD_SHOWN);
    // The window goes without EndDialog, so no result was ever set and the run reports -1.
    dlg.steps.push_back([](ScriptDialog& d) { ::DestroyWindow(d.m_hWnd); });
    // Reached only if the run outlives its window; the 9 would then give it away.
    dlg.steps.push_back([](ScriptDialog& d) { d.EndDialog(9); });
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_TRUE(dlg.destroyed);
    EXPECT_EQ(before, live_windows_of_thread());
    EXPECT_EQ(0, orvik_framework::wrapper_count());
}

}  // namespace
