// Keys while a menu or a message box is open over the simulator window: the
// window takes key-downs only from the dialog's keyboard handling, so the
// system menu, opened and driven from the keyboard, gets its own keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <orvik_ui_test.h>

#include "Orvik.h"
#include "OrvikDlg.h"
#include "window_fixture.h"

namespace {

class MenuKeys : public simulator_window_test {
protected:
    void SetUp() override {
        simulator_window_test::SetUp();
        orvik_test_dialogs_shown();
    }
};

struct filter_case {
    const char* name;
    int code;
    bool taken;
};

TEST_F(MenuKeys, TheWindowTakesKeyDownsFromTheDialogsKeyboardHandlingOnly) {
    const filter_case cases[] = {
        {"dialog", MSGF_DIALOGBOX, true},
        {"menu", MSGF_MENU, false},
        {"message box", MSGF_MESSAGEBOX, false},
    };
    run([&](OrvikDlg& dlg, HWND window) {
        HWND button = GetDlgItem(window, IDC_LOAD_COURSE);
        for (const filter_case& c : cases) {
            MSG down = {button, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
            MSG copy = down;
            BOOL platform = theApp.CWinApp::ProcessMessageFilter(c.code, &copy);
            EXPECT_EQ(theApp.ProcessMessageFilter(c.code, &down), c.taken ? TRUE : platform) << c.name;
        }
    });
}

TEST_F(MenuKeys, TheSystemMenuOpensAndChoosesFromTheKeyboard) {
    run([&](OrvikDlg& dlg, HWND window) {
        orvik_test_dialogs_shown();
        HWND about = NULL;
        orvik_test_on_next_modal([&](HWND box) { about = box; });
        orvik_test_key(VK_SPACE, ORVIK_TEST_ALT);
        size_t items = orvik_test_system_menu_items(window).size();
        // Down walks the items, wrapping at the end, until the about item.
        for (size_t step = 0; step <= 2 * items && orvik_test_menu_selection() != IDM_ABOUTBOX; ++step) {
            orvik_test_key(VK_DOWN);
        }
        ASSERT_EQ(UINT(IDM_ABOUTBOX), orvik_test_menu_selection()) << "the menu follows the Down key";
        orvik_test_key(VK_RETURN);
        EXPECT_NE(nullptr, about) << "Enter opened the about box";
        EXPECT_EQ(std::vector<UINT>{IDD_ABOUTBOX}, orvik_test_dialogs_shown());
        EXPECT_EQ(0u, orvik_test_menu_selection()) << "the menu is gone";
        EXPECT_EQ(window, orvik_test_active_modal()) << "back in the simulator window";
    });
}

}  // namespace
