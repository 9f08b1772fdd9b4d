// The suite's application object, a dialog that runs a script of steps while
// it is modal, and the fixture that leaves the thread's queue clean.
#ifndef ORVIK_FRAMEWORK_FIXTURE_H
#define ORVIK_FRAMEWORK_FIXTURE_H

#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_resources.h"

// A key-down the application's message filter saw.
struct filtered_key {
    int code;
    WPARAM key;
    HWND hwnd;
    HWND focus;  // the focus when the filter saw it
};

class TestApp : public CWinApp {
public:
    TestApp();

    std::vector<filtered_key> keys;
    // TRUE takes the message away, as the program's filter does.
    std::function<BOOL(int code, MSG* msg)> take;
    // Where the filter writes "filter <key>" for each key-down, beside the
    // events of the dialog that owns the log.
    std::vector<std::string>* log;
    int app_commands;
    int help_requests;

    void Reset();
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);

protected:
    afx_msg void OnAppCommand();
    afx_msg void OnTestHelp();

    DECLARE_MESSAGE_MAP()
};

TestApp& test_app();

// A dialog that, once it runs modally, performs its steps one by one: the
// first when the queue is empty after the dialog has shown, each next one
// after everything the previous one posted has been handled.
class ScriptDialog : public CDialog {
public:
    typedef std::function<void(ScriptDialog&)> step;

    explicit ScriptDialog(UINT id, CWnd* parent = NULL);
    virtual ~ScriptDialog();

    std::vector<step> steps;
    // Run inside OnInitDialog, before it returns init_result.
    step on_init;
    BOOL init_result;
    std::vector<std::string> events;
    bool destroyed;

    HWND item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // Posts a key-down (and its key-up) to a window, as the system queues them.
    static void post_key(HWND hwnd, UINT key);

protected:
    virtual BOOL OnInitDialog();
    virtual void PostNcDestroy();
    afx_msg void OnFirst();
    afx_msg void OnSecond();
    afx_msg void OnDestroy();
    LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimerMessage(WPARAM wParam, LPARAM lParam);
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    size_t m_next;
};

// Every test starts and ends with no dialog, no main window and no WM_QUIT
// waiting in the queue.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The thread's top-level windows that are still there.
int live_windows_of_thread();
// Removes a WM_QUIT waiting in the queue; its exit code, or -1 when there was none.
int take_quit_message();

#endif
