// The program's entry point: the application object's start-up and run.
#include "framework_internal.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CWinApp* app = AfxGetApp();
    if (app == NULL) {
        return 1;
    }
    orvik_framework::set_application_name(app);
    // An application that declines to start ends here, as it does when its
    // main window has closed.
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}
