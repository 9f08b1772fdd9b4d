// Scripts of the test seam run on stacks of their own, inside the loop that
// is pumping: a script that has given input waits, off its stack, until that
// loop has handled what the input queued, as a test written in straight
// lines expects.
#ifndef ORVIK_TEST_SEAM_SCRIPT_RUNNER_H
#define ORVIK_TEST_SEAM_SCRIPT_RUNNER_H

#include <windows.h>

#include <functional>

namespace orvik_test_seam {

// Runs `script(window)` then `after(window)` on a stack of its own, from the
// modal loop of `window`; returns when it has finished or waits. A script
// waits for its loop to be idle: for the thread to go idle while `window` is
// the innermost modal window.
void start_script(HWND window, std::function<void(HWND)> script, std::function<void(HWND)> after);
// From inside a script: waits until its loop has nothing queued nor left to
// paint. Returns at once outside a script, when there is nothing, or when the
// script's window is hidden (no loop of its own runs for it any more).
void wait_for_loop();
// From inside a script: waits until its loop is idle again, whatever is
// queued now (a menu the input closed may still have to act).
void yield_to_loop();
// The thread is idle with `innermost` the innermost modal window: resumes
// the script waiting on it, true when there was one.
bool resume_on(HWND innermost);
// Whether a script waits on `window`'s loop.
bool waits_on(HWND window);
// A window of Qt's own loop (a menu) is open: resumes the innermost script
// waiting, to drive it from inside that loop; true when there was one.
bool resume_innermost();
// `window` is going: its waiting scripts go on to their end now.
void finish_scripts_of(HWND window);

}  // namespace orvik_test_seam

#endif
