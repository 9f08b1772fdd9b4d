// The window manager's close request (the close box) is the system menu's
// Close: a disabled window, such as the owner of a modal dialog, ignores it.
// Only our layer can be asked here: the request comes from the window manager.
#include "ui_fixture.h"
// Linux only: the window manager's close request is a Qt event sent to our layer's widget.
#ifndef _WIN32

#include <QApplication>
#include <QWidget>

#include <vector>

namespace ui_test {
namespace {

class close_request_test : public ui_fixture {};

std::vector<WPARAM> g_system_commands;

INT_PTR CALLBACK records_system_commands(HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_SYSCOMMAND) {
        g_system_commands.push_back(wparam & 0xFFF0);
        return TRUE;  // handled: the dialog stays
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

QWidget* widget_titled(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QLatin1String(title)) {
            return w;
        }
    }
    return nullptr;
}

TEST_F(close_request_test, OnlyAnEnabledWindowObeysTheCloseBox) {
    struct row {
        bool enabled;
        std::vector<WPARAM> commands;
    };
    for (const row& r : {row{true, {SC_CLOSE}}, row{false, {}}}) {
        g_system_commands.clear();
        HWND owner = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), nullptr, nullptr, 0);
        HWND h =
            CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPlainDialog), owner, &records_system_commands, 0);
        ASSERT_NE(h, nullptr);
        ShowWindow(h, SW_SHOW);
        EnableWindow(h, r.enabled);
        QWidget* widget = widget_titled("Plain");
        ASSERT_NE(widget, nullptr);
        widget->close();
        EXPECT_EQ(g_system_commands, r.commands) << (r.enabled ? "enabled" : "disabled");
        EXPECT_TRUE(IsWindowVisible(h));
        DestroyWindow(owner);
        EXPECT_FALSE(IsWindow(h));
    }
}

}  // namespace
}  // namespace ui_test

#endif
