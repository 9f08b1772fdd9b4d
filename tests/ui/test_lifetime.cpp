// Lifetimes the layer must follow: widgets that Qt deletes behind its back,
// the application object, and drawing objects attached to framework objects.
#include "ui_fixture.h"
// Linux only: Qt's widgets and our live-object counts, which the system does not have.
#ifndef _WIN32

#include <QApplication>
#include <QPushButton>

#include <new>

namespace ui_test {
namespace {

class lifetime_test : public ui_fixture {};

// A control's widget deleted by Qt (as its Qt parent would delete it) and a
// new widget made at the very same address: the new one is not the old
// control's window.
TEST_F(lifetime_test, WidgetAtTheAddressOfADeletedOneIsNotItsWindow) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        HWND second = GetDlgItem(h, kSecondButton);
        SetFocus(second);
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(GetFocus(), second);
        QWidget* parent = button->parentWidget();
        void* storage = button;
        button->~QPushButton();
        auto* fresh = new (storage) QPushButton(parent);
        ASSERT_EQ(static_cast<void*>(fresh), storage);
        fresh->show();
        fresh->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), fresh);
        EXPECT_NE(GetFocus(), second) << "the new widget inherited the deleted control's window";
        EXPECT_EQ(GetFocus(), h) << "a widget of its own inside the dialog belongs to the dialog";
        delete fresh;
        end_dialog(h, IDOK);
    });
}

// A second application object (the first one gone) gets the input filter too.
TEST_F(lifetime_test, SecondApplicationObjectFiltersTheKeys) {
    delete QCoreApplication::instance();
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    static int argc = 1;
    static char arg0[] = "orvik_test";
    static char* argv[] = {arg0, nullptr};
    // Kept, as the first one was: tests that follow in this process use it.
    new QApplication(argc, argv);
    orvik_test_init();

    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        the_app.seen.clear();
        orvik_test_key(VK_RIGHT);
        bool filtered_key = false;
        for (const filtered& f : the_app.seen) {
            filtered_key |=
                f.code == MSGF_DIALOGBOX && f.msg.message == WM_KEYDOWN && f.msg.wParam == VK_RIGHT;
        }
        EXPECT_TRUE(filtered_key) << "the key passed the message filter";
        end_dialog(h, IDOK);
    });
}

// Attaching a new handle to a drawing object releases the one it held, so
// that a dialog creating its pen and brush on each run leaks none.
TEST_F(lifetime_test, AttachReleasesTheHandleItReplaces) {
    int before = orvik_gdi_live_object_count();
    {
        CPen pen;
        CBrush brush;
        for (int run = 0; run < 3; ++run) {
            EXPECT_TRUE(pen.Attach(::CreatePen(PS_SOLID, 1, RGB(0, 0, 255))));
            EXPECT_TRUE(brush.CreateSolidBrush(RGB(0, 255, 0)));
            EXPECT_EQ(orvik_gdi_live_object_count(), before + 2) << "run " << run;
        }
        HGDIOBJ held = pen.m_hObject;
        EXPECT_TRUE(pen.Attach(held)) << "the same handle again";
        EXPECT_EQ(pen.m_hObject, held);
        EXPECT_EQ(orvik_gdi_live_object_count(), before + 2);
        EXPECT_FALSE(pen.Attach(nullptr));
        EXPECT_EQ(pen.m_hObject, held) << "a null handle changes nothing";
    }
    EXPECT_EQ(orvik_gdi_live_object_count(), before);
}

}  // namespace
}  // namespace ui_test

#endif
