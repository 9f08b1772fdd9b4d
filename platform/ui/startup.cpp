// Start-up: the bell, the input filter, the application's names, the main
// loop, and the run of the application object.
#include "ui_internal.h"

#include "orvik_platform.h"

#include <QApplication>

#include <cstdio>

namespace orvik_ui {

namespace {

test_hooks* g_hooks = nullptr;
int g_beeps = 0;
bool g_main_loop = false;

void ring_bell(UINT) {
    ++g_beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::beep();
    }
}

}  // namespace

test_hooks* hooks() {
    return g_hooks;
}
int take_beep_count() {
    int n = g_beeps;
    g_beeps = 0;
    return n;
}

void set_hooks(test_hooks* h) {
    g_hooks = h;
}

void startup() {
    orvik_set_beep_handler(&ring_bell);
    install_input_filter();
    track_focus_marks();
    CWinApp* app = AfxGetApp();
    set_application_names(app);
    if (app != nullptr && app->m_pszAppName != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::setApplicationName(from_ansi(app->m_pszAppName));
    }
}

void main_window_destroyed() {
    if (g_main_loop) {
        PostQuitMessage(0);
    }
}

int run_main_loop() {
    g_main_loop = true;
    MSG msg = {};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        CWinApp* app = AfxGetApp();
        if (app == nullptr || !app->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    g_main_loop = false;
    return static_cast<int>(msg.wParam);
}

int run_program(int argc, char** argv) {
    QApplication qt(argc, argv);
    startup();
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        fprintf(stderr, "%s: the program has no application object\n", argc > 0 ? argv[0] : "orvik");
        return 1;
    }
    // The application that declines to start ends here, as it does when its
    // main window has closed.
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}

}  // namespace orvik_ui
