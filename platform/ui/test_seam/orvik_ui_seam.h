// For tests only: runs the program's dialogs in-process (on Qt's offscreen
// platform), drives them through the same paths as real input and reads back
// what they show. The program's own code never includes this; tests include
// orvik_ui_test.h, which adds the one call made over the framework.
//
// Modal windows: every modal window the layer opens (a dialog's DoModal, a
// message box) runs the next script queued with orvik_test_on_next_modal once
// it is shown, inside its own modal loop. A modal window with no script queued
// is answered at once: a message box with its first button (OK), a dialog with
// IDCANCEL. A window still open after its script is answered the same way, so
// a test never hangs on a window it forgot.
//
// Texts are CP932 bytes, as the program passes them.
#ifndef ORVIK_PLATFORM_ORVIK_UI_SEAM_H
#define ORVIK_PLATFORM_ORVIK_UI_SEAM_H

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Creates the QApplication (offscreen unless QT_QPA_PLATFORM says otherwise)
// and does the start-up steps of the platform's entry point short of
// InitInstance: the application name, the bell, a queue with no WM_QUIT left
// by a program run before. Idempotent.
void orvik_test_init();

// Runs `run`, which opens a modal window and returns once it has gone;
// `script` runs inside the modal loop once the window is shown and focused.
// Returns what `run` returned.
INT_PTR orvik_test_run_modal_call(const std::function<INT_PTR()>& run, std::function<void(HWND)> script);

// What the seam asks of the framework that makes the program's dialogs:
// `end_dialog` ends one through the framework's own code, so that the loop
// that code runs ends too (false: not one of its dialogs); `start` does the
// entry point's start-up steps that are the framework's. Set once by the
// tests' support over the framework (our layer's seam only: the Windows
// driver answers a dialog with its Cancel command); without it dialogs end
// with EndDialog.
struct orvik_test_framework_calls {
    bool (*end_dialog)(HWND dialog, INT_PTR result);
    void (*start)();
};
void orvik_test_use_framework(const orvik_test_framework_calls* calls);

// Queues a script for the next modal window (dialog or message box) shown.
void orvik_test_on_next_modal(std::function<void(HWND)> script);

// Key presses (press and release of the virtual key, with the modifiers held)
// sent to the widget with the keyboard focus, or to the active window when no
// widget has it, through the application's normal event delivery. A menu that
// a script's input opens (keys or a click) stays open for the script's next
// keys, and closes when the script ends; a key that closes it returns once
// what it chose has been done.
enum { ORVIK_TEST_SHIFT = 1, ORVIK_TEST_CONTROL = 2, ORVIK_TEST_ALT = 4 };
void orvik_test_key(UINT vk, int modifiers = 0);
// A left (or right) click at a client-area point of `window`, delivered to the
// widget under that point.
void orvik_test_click(HWND window, int client_x, int client_y, bool right = false);

// The window with the keyboard focus, null for none.
HWND orvik_test_focus();
// The innermost modal window open (dialog or message box), null for none.
HWND orvik_test_active_modal();
// Windows alive in the layer's registry (dialogs, their controls, message
// boxes, open menus).
int orvik_test_live_windows();

// What the client area of `window` shows on screen, controls included, after
// pending painting is done: 0x00RRGGBB words, rows top-down.
bool orvik_test_grab(HWND window, std::vector<uint32_t>& pixels, int& width, int& height);

// The rectangles of the update regions `window` was painted with since last
// asked, once what is left to paint is done (the platform merges invalidated
// rectangles into one region); seen only once orvik_test_init has run.
std::vector<RECT> orvik_test_invalidated(HWND window);

// Opens the system menu of `window` and chooses the item `id` through the
// menu's own keyboard handling. Returns false when the menu has no such item.
bool orvik_test_system_command(HWND window, UINT id);
// The items of the system menu as shown: (id, text in CP932); separators have
// id 0 and empty text.
std::vector<std::pair<UINT, std::string>> orvik_test_system_menu_items(HWND window);

// The command of the item highlighted in the menu open now, 0 for none (or
// no menu open).
UINT orvik_test_menu_selection();

// Message boxes shown since last asked: (caption, text).
std::vector<std::pair<std::string, std::string>> orvik_test_message_boxes();

// A save-file dialog (GetSaveFileNameA/W), once open, is answered from
// outside by the next answer queued here, which gets the dialog's title and
// the name it shows and gives the name to type into it (CP932), or returns
// false to cancel. The dialog gives back the full path of what was typed.
// With no answer queued the dialog is cancelled. A question the dialog asks
// (whether to replace a file) is recorded as a message box and answered Yes.
void orvik_test_on_next_save_dialog(
    std::function<bool(const std::string& title, const std::string& initial, std::string& path)> answer);
// Our layer only: `inside` runs in the next save-file dialog's loop once it
// is open, in place of an answer, and the dialog is then cancelled.
void orvik_test_inside_next_save_dialog(std::function<void()> inside);
// Titles of the save-file dialogs asked for since last asked.
std::vector<std::string> orvik_test_save_dialogs();

// Template ids of the modal dialogs shown since last asked, in order.
std::vector<UINT> orvik_test_dialogs_shown();

// Times MessageBeep rang the bell since last asked.
int orvik_test_beeps();

// Lets pending events run (painting, deletions left for later).
void orvik_test_process_events();

#endif
