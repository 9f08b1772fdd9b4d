// Mouse input and the system menu.
#include "ui_fixture.h"

#ifdef _WIN32
#include <windowsx.h>
#endif

#include <algorithm>
#include <cstring>

namespace ui_test {
namespace {

// Clicks at client coordinates and picks system menu items while a modal dialog runs, then checks
// which handlers were reached. Each test passes orvik_test_run_modal a callback that acts on the
// open dialog, while probe_dialog records clicks, commands and named events in order. Input goes
// through the application's filter first, which logs it in the_app.seen and can swallow it.
// Results that depend on the dialog's end, such as its return value and the "destroy" event, are
// checked after the modal call.
class mouse_menu_test : public ui_fixture {};

// The rectangle is in the dialog's client coordinates, the same space orvik_test_click takes. With
// edges at 10 and 61 the integer division gives 35, still well inside the control.
POINT centre_of(HWND dialog, int id) {
    RECT r = child_rect(dialog, GetDlgItem(dialog, id));
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return p;
}

TEST_F(mouse_menu_test, ClientClickIsALeftButtonDownInClientCoordinates) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        the_app.seen.clear();
        orvik_test_click(h, 5, 150);
        ASSERT_EQ(dlg.clicks.size(), 1u);
        EXPECT_EQ(dlg.clicks[0], CPoint(5, 150));
        // The first button message filtered; the pointer's move may come first.
        auto down = std::find_if(the_app.seen.begin(), the_app.seen.end(),
                                 [](const filtered& f) { return f.msg.message != WM_MOUSEMOVE; });
        ASSERT_NE(down, the_app.seen.end());
        const MSG& m = down->msg;
        EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN)) << "the click passes the filter first";
        EXPECT_EQ(m.hwnd, h);
        EXPECT_EQ(m.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
        EXPECT_EQ(GET_X_LPARAM(m.lParam), 5);
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), 150);
    });
}

#ifndef _WIN32
// Linux only: the Windows driver posts its clicks to the child under the
// point, without the system's hit test that lets a static's clicks through.
TEST_F(mouse_menu_test, StaticTextLetsTheClickThroughToTheDialog) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        RECT text = dialog_units_to_pixels(h, {10, 40, 100, 8});
        orvik_test_click(h, text.left + 3, text.top + 3);
        ASSERT_EQ(dlg.clicks.size(), 1u);
        EXPECT_EQ(dlg.clicks[0], CPoint(text.left + 3, text.top + 3));
    });
}
#endif

TEST_F(mouse_menu_test, EatenClickReachesNothing) {
    probe_dialog dlg;
    the_app.filter = [](int, MSG* m) -> BOOL { return m->message == WM_LBUTTONDOWN; };
    orvik_test_run_modal(dlg, [&](HWND h) {
        orvik_test_click(h, 5, 150);
        POINT second = centre_of(h, kSecondButton);
        orvik_test_click(h, second.x, second.y);
        end_dialog(h, IDOK);
    });
    EXPECT_TRUE(dlg.clicks.empty());
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "destroy"}));
}

TEST_F(mouse_menu_test, ButtonClicksReachTheirCommandHandlers) {
    probe_dialog dlg;
    INT_PTR result = orvik_test_run_modal(dlg, [&](HWND h) {
        POINT second = centre_of(h, kSecondButton);
        orvik_test_click(h, second.x, second.y);
        // The handler has already run when orvik_test_click returns, so its event can be checked
        // at once.
        EXPECT_EQ(dlg.events.back(), "second");
        EXPECT_EQ(orvik_test_focus(), GetDlgItem(h, kSecondButton)) << "a clicked button takes the focus";
        EXPECT_TRUE(dlg.clicks.empty()) << "a click on a control is the control's";
        POINT ok = centre_of(h, IDOK);
        // This click ends the dialog, so it comes after the checks that need the window.
        orvik_test_click(h, ok.x, ok.y);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "second", "ok", "destroy"}));
}

TEST_F(mouse_menu_test, SystemMenuHasThePlatformsItemsThenTheAppendedOnes) {
    probe_dialog dlg;
    dlg.on_init = [](probe_dialog& d) {
        CMenu* menu = d.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        CString text;
        ASSERT_TRUE(text.LoadString(kText));
        EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
        EXPECT_TRUE(menu->AppendMenu(MF_STRING, 16, text));
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        auto items = orvik_test_system_menu_items(h);
        ASSERT_GE(items.size(), 3u);
        const size_t n = items.size();
#ifndef _WIN32
        // Our layer's own items; the system's are its own.
        ASSERT_EQ(n, 4u);
        EXPECT_EQ(items[0], (std::pair<UINT, std::string>{SC_MOVE, "移動(&M)"}));
        EXPECT_EQ(items[1], (std::pair<UINT, std::string>{SC_CLOSE, "閉じる(&C)\tAlt+F4"}));
#endif
        EXPECT_EQ(items[n - 2], (std::pair<UINT, std::string>{0, ""}));
        EXPECT_EQ(items[n - 1], (std::pair<UINT, std::string>{16, "テスト文字列(&A)..."}));
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        EXPECT_EQ(menu->GetMenuItemCount(), n);
        EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(n - 1)), 16u);
        CString text;
        EXPECT_EQ(menu->GetMenuString(16, text, MF_BYCOMMAND),
                  static_cast<int>(strlen("テスト文字列(&A)...")));
        EXPECT_STREQ(text, "テスト文字列(&A)...");
        // Choosing the item through the menu sends its command.
        EXPECT_TRUE(orvik_test_system_command(h, 16));
        EXPECT_EQ(dlg.commands, std::vector<UINT>{16});
        EXPECT_FALSE(orvik_test_system_command(h, 0x4321)) << "no such item";
        EXPECT_EQ(dlg.commands, std::vector<UINT>{16});
        // Reverting drops what the program appended.
        EXPECT_EQ(dlg.GetSystemMenu(TRUE), nullptr);
        EXPECT_EQ(orvik_test_system_menu_items(h).size(), n - 2);
    });
}

TEST_F(mouse_menu_test, MenuTextIsCutByWholeCharacters) {
#ifdef _WIN32
    GTEST_SKIP()
        << "Wine's GetMenuStringA splits a double-byte character and leaves a short buffer unterminated";
#endif
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        HMENU menu = GetSystemMenu(h, FALSE);
        ASSERT_NE(menu, nullptr);
        const std::string whole = "移動(&M)";
        ASSERT_EQ(whole.size(), 8u) << "two double-byte characters, then four bytes";
        // An item of its own: the system's items and texts are not ours.
        const UINT item = 0x1220;
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING, item, whole.c_str()));
        struct cut_case {
            int size;
            size_t kept;
        };
        for (const cut_case& c :
             {cut_case{2, 0}, cut_case{3, 2}, cut_case{4, 2}, cut_case{5, 4}, cut_case{9, 8}}) {
            char buffer[16];
            memset(buffer, 'x', sizeof buffer);
            int n = GetMenuStringA(menu, item, buffer, c.size, MF_BYCOMMAND);
            EXPECT_EQ(n, static_cast<int>(c.kept)) << "buffer of " << c.size;
            EXPECT_EQ(std::string(buffer), whole.substr(0, c.kept)) << "buffer of " << c.size;
        }
        // A lead byte that ends the text is a character of its own, as the
        // kernel's CharNextA counts it and string resources are cut.
        const UINT lone = 0x1230;
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING, lone, "a\x82"));
        char buffer[8];
        EXPECT_EQ(GetMenuStringA(menu, lone, buffer, 3, MF_BYCOMMAND), 2);
        EXPECT_STREQ(buffer, "a\x82");
        EXPECT_EQ(GetMenuStringA(menu, lone, buffer, 2, MF_BYCOMMAND), 1);
        EXPECT_STREQ(buffer, "a");
    });
}

TEST_F(mouse_menu_test, CloseFromTheSystemMenuCancelsTheDialog) {
    probe_dialog dlg;
    INT_PTR result =
        orvik_test_run_modal(dlg, [&](HWND h) { EXPECT_TRUE(orvik_test_system_command(h, SC_CLOSE)); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.commands, std::vector<UINT>{SC_CLOSE});
    // Close goes through the dialog's cancel handler before the window is destroyed, which is also
    // where IDCANCEL comes from.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "cancel", "destroy"}));
}

TEST_F(mouse_menu_test, NoSystemMenuWithoutTheStyle) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        EXPECT_NE(GetSystemMenu(h, FALSE), nullptr);
        EXPECT_EQ(GetSystemMenu(GetDlgItem(h, IDOK), FALSE), nullptr) << "a control has none";
        EXPECT_EQ(GetMenuItemCount(nullptr), -1);
        EXPECT_FALSE(AppendMenuA(nullptr, MF_STRING, 1, "x"));
    });
}

#ifndef _WIN32
// Linux only: our system menu's own items, Move and Close, where no window
// manager moves the window; the system's menu has its own set.
TEST_F(mouse_menu_test, MoveIsLeftOutOfTheMenuWhereNoWindowManagerMovesTheWindow) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        EXPECT_FALSE(orvik_test_system_command(h, SC_MOVE)) << "the test platform has no window manager";
        EXPECT_EQ(orvik_test_system_menu_items(h).front().first, static_cast<UINT>(SC_MOVE))
            << "the menu itself keeps the item for the program";
        EXPECT_TRUE(orvik_test_system_command(h, SC_CLOSE));
    });
    EXPECT_EQ(dlg.commands, std::vector<UINT>{SC_CLOSE});
}

// Linux only: the Windows driver waits for the menu to close, which a filter
// that takes every menu key keeps open.
TEST_F(mouse_menu_test, MenuKeysPassTheFilterWhichCanTakeThem) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        // Takes whatever arrives while the menu is open, including the Enter that would choose the
        // item.
        the_app.filter = [](int code, MSG*) -> BOOL { return code == MSGF_MENU; };
        orvik_test_system_command(h, SC_CLOSE);
        the_app.filter = nullptr;
        EXPECT_TRUE(IsWindow(h)) << "the filter took the menu's Enter: nothing was chosen";
        EXPECT_TRUE(dlg.commands.empty());
    });
}

// Linux only: our layer's own way to the system menu, the title bar being the
// window manager's; the system opens it from the caption only.
TEST_F(mouse_menu_test, RightClickInTheClientAreaOpensTheSystemMenu) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        the_app.seen.clear();
        orvik_test_click(h, 20, 150, true);
        bool menu_opened = false;
        for (const filtered& f : the_app.seen) {
            menu_opened |= f.code == MSGF_MENU;
        }
        EXPECT_TRUE(menu_opened);
        EXPECT_TRUE(dlg.clicks.empty()) << "a right click is no left button down";
    });
}

#endif

}  // namespace
}  // namespace ui_test
