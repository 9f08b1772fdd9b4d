/*
 * Supplies the suite's application object, a dialog that plays a test's steps while it runs
 * modally, and the set-up around each test. The dialog's initialisation starts a timer, the timer
 * posts the first step message, and each step is followed by a message for the next while the
 * window lives, so the steps run inside DoModal's own loop. The application's filter writes
 * key-downs into the events of the dialog made last, which puts keys and dialog events in one
 * order.
 */
#include "framework_fixture.h"

#include <stdlib.h>

namespace {

const UINT kStepMessage = WM_APP + 1;
const UINT_PTR kShownTimer = 1;

BOOL CALLBACK count_window(HWND hwnd, LPARAM count) {
    if (::IsWindow(hwnd)) {
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- the application

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_APP_COMMAND, OnAppCommand)
ON_COMMAND(ID_HELP, OnTestHelp)
END_MESSAGE_MAP()

TestApp::TestApp() : CWinApp(NULL), log(NULL), app_commands(0), help_requests(0) {}

// The suite's one application object.
TestApp theTestApp;

TestApp& test_app() {
    return theTestApp;
}

// Call it before making a ScriptDialog, not after: it clears log, and the filter's entries would
// then be missing from that dialog's events.
void TestApp::Reset() {
    keys.clear();
    take = nullptr;
    log = NULL;
    app_commands = 0;
    help_requests = 0;
    m_pMainWnd = NULL;
}

// A key-down is recorded before take is asked, so a key that is taken still shows up in keys and
// in the log, with the focus as it was before any handling.
BOOL TestApp::ProcessMessageFilter(int code, LPMSG lpMsg) {
    if (lpMsg != NULL && lpMsg->message == WM_KEYDOWN) {
        keys.push_back({code, lpMsg->wParam, lpMsg->hwnd, ::GetFocus()});
        if (log != NULL) {
            log->push_back("filter " + std::to_string(lpMsg->wParam));
        }
    }
    if (take && take(code, lpMsg)) {
        return TRUE;
    }
    return CWinApp::ProcessMessageFilter(code, lpMsg);
}

void TestApp::OnAppCommand() {
    ++app_commands;
}

void TestApp::OnTestHelp() {
    ++help_requests;
}

// ---------------------------------------------------------------- the dialog

BEGIN_MESSAGE_MAP(ScriptDialog, CDialog)
ON_BN_CLICKED(IDC_FIRST_STOP, OnFirst)
ON_BN_CLICKED(IDC_SECOND_STOP, OnSecond)
ON_WM_DESTROY()
ON_MESSAGE(kStepMessage, OnStep)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
END_MESSAGE_MAP()

ScriptDialog::ScriptDialog(UINT id, CWnd* parent)
    : CDialog(id, parent), init_result(TRUE), destroyed(false), m_next(0) {
    // The newest dialog gets the filter's entries. An inner dialog takes them over from the outer
    // one, and they do not go back when it is destroyed.
    test_app().log = &events;
}

ScriptDialog::~ScriptDialog() {
    // Unhooks only its own list, so that log never points into a destroyed dialog and a newer
    // dialog's hook is left alone.
    if (test_app().log == &events) {
        test_app().log = NULL;
    }
}

// Posted, not sent, so that the keys pass through the message loop and its filter. The key-down
// has a repeat count of 1; the key-up also has bits 30 and 31 set, for a key that was down and is
// now released.
void ScriptDialog::post_key(HWND hwnd, UINT key) {
    ::PostMessageW(hwnd, WM_KEYDOWN, key, 0x00000001);
    ::PostMessageW(hwnd, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

BOOL ScriptDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    events.push_back("init");
    if (on_init) {
        on_init(*this);
    }
    // A timer message comes only when the queue is empty: by then a dialog
    // left hidden has been shown.
    ::SetTimer(m_hWnd, kShownTimer, USER_TIMER_MINIMUM, NULL);
    return init_result;
}

LRESULT ScriptDialog::OnTimerMessage(WPARAM wParam, LPARAM) {
    // The timer is stopped at its first tick, since each further tick would start another chain of
    // step messages.
    if (wParam == kShownTimer) {
        ::KillTimer(m_hWnd, kShownTimer);
        ::PostMessageW(m_hWnd, kStepMessage, 0, 0);
    }
    return 0;
}

LRESULT ScriptDialog::OnStep(WPARAM, LPARAM) {
    if (m_next >= steps.size()) {
        return 0;
    }
    // The step may destroy the window, which changes m_hWnd, so the handle is kept for the test
    // below.
    HWND self = m_hWnd;
    // The step is copied and the index moved on before the call: a step may run a nested message
    // loop or add to steps without being run twice or moved while it runs.
    step current = steps[m_next++];
    current(*this);
    if (::IsWindow(self) && m_hWnd == self) {
        ::PostMessageW(self, kStepMessage, 0, 0);
    }
    return 0;
}

void ScriptDialog::OnFirst() {
    events.push_back("first");
}

void ScriptDialog::OnSecond() {
    events.push_back("second");
}

void ScriptDialog::OnOK() {
    // Noted before the base class acts, so "ok" stands ahead of "destroy" in events.
    events.push_back("ok");
    CDialog::OnOK();
}

void ScriptDialog::OnCancel() {
    events.push_back("cancel");
    CDialog::OnCancel();
}

void ScriptDialog::OnDestroy() {
    events.push_back("destroy");
    CDialog::OnDestroy();
}

void ScriptDialog::PostNcDestroy() {
    destroyed = true;
}

// ---------------------------------------------------------------- the fixture

int live_windows_of_thread() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), &count_window, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Removes the quit it finds and returns its exit code, or -1 if there is none; a quit posted with
// -1 would look the same.
int take_quit_message() {
    MSG msg;
    if (::PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return static_cast<int>(msg.wParam);
    }
    return -1;
}

void FrameworkTest::SetUp() {
    test_app().Reset();
    // A quit left in the queue would end the next modal run with -1.
    take_quit_message();
#ifdef _WIN32
    // Under Wine a window needs an X display; without one there is nothing to test.
    HWND probe = ::CreateWindowExW(0, L"STATIC", NULL, WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    if (probe == NULL) {
        const char* display = getenv("DISPLAY");
        if (display == NULL || *display == '\0') {
            GTEST_SKIP() << "no window system: run the suite with DISPLAY set (scripts/test-windows.sh does)";
        }
        FAIL() << "no window can be made on DISPLAY " << display;
    }
    ::DestroyWindow(probe);
#endif
}

void FrameworkTest::TearDown() {
    // Some tests leave take or m_pMainWnd referring to their own locals, so these are cleared
    // before the next test.
    test_app().Reset();
    take_quit_message();
}
