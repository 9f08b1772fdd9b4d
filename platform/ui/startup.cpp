// Start-up of the window layer: the bell, the input filter, the focus marks.
#include "ui_internal.h"

#include "orvik_platform.h"

#include <QApplication>

namespace orvik_ui {

namespace {

int g_beeps = 0;

void ring_bell(UINT) {
    ++g_beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::beep();
    }
}

}  // namespace

int take_beep_count() {
    int n = g_beeps;
    g_beeps = 0;
    return n;
}

void ring_box_sound(UINT) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::beep();
    }
}

void startup() {
    bind_queue_to_this_thread();
    orvik_set_beep_handler(&ring_bell);
    install_input_filter();
    track_focus_marks();
}

}  // namespace orvik_ui

extern "C" void orvik_ui_startup(void) {
    orvik_ui::startup();
}
