// Drives the windows of one thread (the window thread) from other threads,
// with input posted the way the system delivers it, and reads back what the
// windows show. Scripts run on driver threads while the window thread runs a
// modal loop of its own (a dialog's, a message box's, a menu's).
//
// Every input call waits until the window thread has handled the input and
// everything it caused: a marker posted after the input has been taken from
// the queue in a round in which nothing else was, and no window has painting
// pending. A modal window the input opens (dialog or message box) is handled
// inside that wait: once it is idle, the next script queued runs with it on
// the same thread, and a window still open after its script is answered (a
// dialog with IDCANCEL, a message box with its first button). A modal window
// that opens while no driver thread waits gets a driver thread of its own.
//
// Waits are bounded; a wait that runs out is a test failure that says what
// it waited for.
#ifndef ORVIK_TESTS_SUPPORT_WIN32_UI_DRIVER_H
#define ORVIK_TESTS_SUPPORT_WIN32_UI_DRIVER_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Makes the calling thread the window thread and hooks its messages. Idempotent.
void driver_init();

// Runs `run` (which opens a modal window and returns when it has closed) on
// the window thread; `script` runs with that window once it is shown. Returns
// run's result once every driver thread it started has finished.
intptr_t driver_run_modal(const std::function<intptr_t()>& run, std::function<void(HWND)> script);
// Queues a script for the next modal window shown.
void driver_on_next_modal(std::function<void(HWND)> script);
// What a modal window is, told on the window thread when it is shown: a
// message box (recorded, answered with its first button), one of the
// program's dialogs (answered with IDCANCEL), or a window of another kind,
// which `handle_other` handles on a driver thread in place of a script.
// Without it, every modal window is taken for a message box. A dialog that
// runs no modal loop (a modeless one) is DRIVER_NOT_MODAL: left alone.
enum driver_modal_kind { DRIVER_MESSAGE_BOX, DRIVER_DIALOG, DRIVER_OTHER, DRIVER_NOT_MODAL };
void driver_set_modal_kinds(std::function<driver_modal_kind(HWND)> kind,
                            std::function<void(HWND)> handle_other = nullptr);

enum { DRIVER_SHIFT = 1, DRIVER_CONTROL = 2, DRIVER_ALT = 4 };
// A key press and release posted to the window with the keyboard focus (the
// release to where the focus is after the press).
void driver_key(UINT vk, int modifiers = 0);
// A left (or right) click at a client point of `window`, posted to the
// window under it (the release to the window that captured the mouse).
void driver_click(HWND window, int client_x, int client_y, bool right = false);
// Waits until the window thread is idle (see above).
void driver_settle();

HWND driver_focus();
// The innermost modal window open, null for none.
HWND driver_active_modal();
// Windows of the window thread, their descendants included.
int driver_live_windows();

// What the client area of `window` shows, controls included, once idle:
// 0x00RRGGBB words, rows top-down.
bool driver_grab(HWND window, std::vector<uint32_t>& pixels, int& width, int& height);
// The rectangles of the update regions `window` was painted with since last
// asked (the system merges invalidated rectangles into one region).
std::vector<RECT> driver_painted(HWND window);

// Opens the system menu of `window` (the caption's context menu) and chooses
// item `id` with the menu's own keyboard handling, the keys posted to the
// menu's window; false when the menu has no such item.
bool driver_system_command(HWND window, UINT id);

// The command of the item highlighted in the menu open now, 0 for none.
UINT driver_menu_item();

// Message boxes shown since last asked: (caption, text) in CP932.
std::vector<std::pair<std::string, std::string>> driver_message_boxes();

// CP932 bytes of a window's text.
std::string driver_window_text(HWND window);

#endif
