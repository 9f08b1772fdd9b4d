// The window thread's hooks see every message it takes from its queue (the
// markers among them) and every message sent to its windows (shown and hidden
// modal windows, painting, menus); driver threads post input and wait on what
// the hooks record.
#include "ui_driver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

using clock_type = std::chrono::steady_clock;
// Long enough for a slow machine under load; a wait this long is a hang.
const std::chrono::seconds kPatience(30);

// The token identifies a script after others have been queued or taken around it; the functions
// themselves cannot be compared.
struct queued_script {
    int token;
    std::function<void(HWND)> run;
};

// Guards the counters, lists and callbacks further down. It is not recursive, so it is released
// before scripts run and before calls that make a hook on the same thread take it again.
std::mutex g_lock;
std::condition_variable g_changed;
// The thread, the marker message and the hooks are set by driver_init and read without the lock.
// Zero means that driver_init has not run yet.
DWORD g_thread = 0;
UINT g_marker = 0;
HHOOK g_taken_hook = nullptr;
HHOOK g_sent_hook = nullptr;

// Under g_lock.
uint32_t g_markers_posted = 0;
// The highest marker taken so far; settle compares it with the number it posted.
uint32_t g_marker_seen = 0;
uint64_t g_taken = 0;  // messages other than markers, timers and paints taken
// What g_taken was when the last marker was taken. The same value at two markers means that no
// counted message came between them.
uint64_t g_taken_at_marker = 0;
uint64_t g_paints = 0;
uint64_t g_paints_at_marker = 0;
std::vector<HWND> g_modals;  // open, innermost last
// Holds an entry for as long as the window is in g_modals.
std::map<HWND, driver_modal_kind> g_kinds;
std::set<HWND> g_unshown;      // made, not shown yet: a modal loop shows it when idle
std::deque<HWND> g_unhandled;  // shown while a driver thread waited
// How many threads are inside settle. Above zero, a newly shown modal window goes to g_unhandled
// for one of them; at zero it gets a helper thread.
int g_waiting = 0;
std::vector<std::thread> g_helpers;
// Taken from the front, one per modal window. driver_run_modal adds at the front,
// driver_on_next_modal at the back.
std::deque<queued_script> g_scripts;
int g_next_token = 1;
// Update rectangles by window, gathered until driver_painted takes them.
std::map<HWND, std::vector<RECT>> g_painted;
std::vector<std::pair<std::string, std::string>> g_boxes;
std::function<driver_modal_kind(HWND)> g_kind_of;
std::function<void(HWND)> g_handle_other;
// The menu counters only grow: a waiter notes the value before it acts and then waits for a
// different one.
uint64_t g_menu_selects = 0;
UINT g_menu_item = 0;
uint64_t g_menu_idles = 0;
bool g_menu_open = false;

// Measures first, then converts. Empty text returns early because the conversion treats a length
// of zero as an error.
std::string to_cp932(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    int n = WideCharToMultiByte(932, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(932, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
    }
    return out;
}

std::wstring class_of(HWND window) {
    wchar_t name[64] = {0};
    GetClassNameW(window, name, 64);
    return name;
}

// #32770 is the system's dialog class, which message boxes share. The style test leaves out
// dialogs embedded in another window as children.
bool is_modal_kind(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0 && class_of(window) == L"#32770";
}

// Call with g_lock held, as for innermost.
bool is_open(HWND window) {
    return std::find(g_modals.begin(), g_modals.end(), window) != g_modals.end();
}

HWND innermost() {
    return g_modals.empty() ? nullptr : g_modals.back();
}

void handle_modal(HWND window);

// Sharing the window thread's input state lets a script read and set the focus and key state that
// the window thread sees. The attachment lasts as long as the handling.
void helper_thread(HWND window) {
    AttachThreadInput(GetCurrentThreadId(), g_thread, TRUE);
    handle_modal(window);
    AttachThreadInput(GetCurrentThreadId(), g_thread, FALSE);
}

// On the window thread.
void modal_shown(HWND window) {
    {
        // One showing can be reported by both WM_SHOWWINDOW and WM_WINDOWPOSCHANGED; the second
        // report stops here.
        std::lock_guard<std::mutex> hold(g_lock);
        if (is_open(window)) {
            return;
        }
    }
    // Asked without the lock, and so are the texts below: both can send messages to the window,
    // which re-enter on_sent on this same thread. With no callback set, each window counts as a
    // message box.
    driver_modal_kind kind = g_kind_of ? g_kind_of(window) : DRIVER_MESSAGE_BOX;
    if (kind == DRIVER_NOT_MODAL) {
        std::lock_guard<std::mutex> hold(g_lock);
        // A modeless dialog must leave g_unshown, or settle would go on waiting for it to be
        // shown.
        g_unshown.erase(window);
        g_changed.notify_all();
        return;
    }
    std::pair<std::string, std::string> box;
    if (kind == DRIVER_MESSAGE_BOX) {
        box.first = driver_window_text(window);
        // The message is the static control with text that shows no icon.
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (class_of(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
                std::string text = driver_window_text(child);
                if (!text.empty()) {
                    box.second = text;
                    break;
                }
            }
        }
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // Tested again, as the lock was free while the kind and the texts were read and another report
    // may have recorded the window.
    if (is_open(window)) {
        return;
    }
    g_modals.push_back(window);
    g_unshown.erase(window);
    g_kinds[window] = kind;
    if (kind == DRIVER_MESSAGE_BOX) {
        g_boxes.push_back(box);
    }
    // A thread waiting in settle handles the window itself. Otherwise a helper does it, because
    // the window thread has to return from here to run the modal loop.
    if (g_waiting > 0) {
        g_unhandled.push_back(window);
    } else {
        g_helpers.emplace_back(helper_thread, window);
    }
    g_changed.notify_all();
}

// On the window thread.
void modal_made(HWND window) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!is_open(window)) {
        g_unshown.insert(window);
        g_changed.notify_all();
    }
}

// On the window thread.
void modal_closed(HWND window, bool destroyed) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Hiding does not count as an end for a window not yet shown; only its destruction takes it
    // out of g_unshown.
    if (destroyed && g_unshown.erase(window) != 0) {
        g_changed.notify_all();
    }
    auto at = std::find(g_modals.begin(), g_modals.end(), window);
    // The window may sit anywhere in the list, and closing one that is not in it does nothing, so
    // a hide followed by a destroy is handled once.
    if (at != g_modals.end()) {
        g_modals.erase(at);
        g_kinds.erase(window);
        g_changed.notify_all();
    }
}

// On the window thread, before the paint: the region it will paint.
void record_paint(HWND window) {
    std::vector<RECT> rects;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // Must run before the window procedure paints, since BeginPaint empties the update region.
    // FALSE keeps the query from erasing the background, and the comparison leaves out both an
    // error and an empty region.
    if (region != nullptr && GetUpdateRgn(window, region, FALSE) > NULLREGION) {
        // The first call gives the size of the variable-length data; the second fills it. The
        // rectangles follow the header in Buffer.
        DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<char> data(size);
        if (size != 0 && GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) == size) {
            const RGNDATA* r = reinterpret_cast<const RGNDATA*>(data.data());
            const RECT* first = reinterpret_cast<const RECT*>(r->Buffer);
            rects.assign(first, first + r->rdh.nCount);
        }
    }
    if (region != nullptr) {
        DeleteObject(region);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // Counted even when no rectangle was found, because settle looks for paint activity and not
    // for area.
    ++g_paints;
    std::vector<RECT>& list = g_painted[window];
    list.insert(list.end(), rects.begin(), rects.end());
    g_changed.notify_all();
}

LRESULT CALLBACK on_taken(int code, WPARAM removal, LPARAM lparam) {
    // A message that is peeked at and left in the queue reaches this hook as well; counting
    // removals alone keeps it from being counted twice.
    if (code == HC_ACTION && removal == PM_REMOVE) {
        MSG* msg = reinterpret_cast<MSG*>(lparam);
        // Markers are posted to the thread and not to a window, which is why hwnd is null.
        if (msg->message == g_marker && msg->hwnd == nullptr) {
            std::lock_guard<std::mutex> hold(g_lock);
            // Both counters are noted together with the marker, so settle can tell what happened
            // before it from what came after.
            g_marker_seen = std::max(g_marker_seen, uint32_t(msg->wParam));
            g_taken_at_marker = g_taken;
            g_paints_at_marker = g_paints;
            g_changed.notify_all();
            // The program never sees the driver's own messages.
            msg->message = WM_NULL;
        } else if (msg->message == WM_PAINT) {
            record_paint(msg->hwnd);
        } else if (msg->message != WM_TIMER && msg->message != WM_NULL) {
            // Timers are left out because a repeating one would keep the thread from ever looking
            // quiet.
            std::lock_guard<std::mutex> hold(g_lock);
            ++g_taken;
        }
    }
    return CallNextHookEx(g_taken_hook, code, removal, lparam);
}

// Runs before the window procedure gets the message, so a window being destroyed can still be
// asked for its class and style, and an update region is still whole.
LRESULT CALLBACK on_sent(int code, WPARAM from_thread, LPARAM lparam) {
    if (code == HC_ACTION) {
        const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lparam);
        switch (msg->message) {
            case WM_SHOWWINDOW:
                if (is_modal_kind(msg->hwnd)) {
                    if (msg->wParam) {
                        modal_shown(msg->hwnd);
                    } else {
                        modal_closed(msg->hwnd, false);
                    }
                }
                break;
            case WM_CREATE:
                if (is_modal_kind(msg->hwnd)) {
                    modal_made(msg->hwnd);
                }
                break;
            case WM_WINDOWPOSCHANGED: {
                const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(msg->lParam);
                if ((pos->flags & SWP_SHOWWINDOW) && is_modal_kind(msg->hwnd)) {
                    modal_shown(msg->hwnd);
                } else if ((pos->flags & SWP_HIDEWINDOW) && is_modal_kind(msg->hwnd)) {
                    modal_closed(msg->hwnd, false);
                }
                break;
            }
            case WM_DESTROY:
                // Called for windows of any class; modal_closed ignores those it does not know.
                modal_closed(msg->hwnd, true);
                break;
            case WM_PAINT:
                // UpdateWindow sends WM_PAINT straight to the window, past the queue that on_taken
                // watches.
                record_paint(msg->hwnd);
                break;
            case WM_INITMENUPOPUP:
            case WM_EXITMENULOOP: {
                // A popup about to open marks the menu as open; the end of the menu loop marks it
                // as closed.
                std::lock_guard<std::mutex> hold(g_lock);
                g_menu_open = msg->message == WM_INITMENUPOPUP;
                if (g_menu_open) {
                    g_menu_item = 0;  // nothing highlighted yet in this one
                }
                g_changed.notify_all();
                break;
            }
            case WM_MENUSELECT: {
                std::lock_guard<std::mutex> hold(g_lock);
                ++g_menu_selects;
                g_menu_item = LOWORD(msg->wParam);
                g_changed.notify_all();
                break;
            }
            case WM_ENTERIDLE:
                // The menu loop has run out of messages: the menu is up and waits for input.
                // driver_system_command waits for this before it sends keys.
                if (msg->wParam == MSGF_MENU) {
                    std::lock_guard<std::mutex> hold(g_lock);
                    ++g_menu_idles;
                    g_changed.notify_all();
                }
                break;
        }
    }
    return CallNextHookEx(g_sent_hook, code, from_thread, lparam);
}

BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The window thread's windows, top-level ones first, each followed by its descendants.
std::vector<HWND> thread_windows() {
    std::vector<HWND> top, all;
    // Top-level windows come from the thread; EnumChildWindows then goes through all their
    // descendants, not just the direct children.
    EnumThreadWindows(g_thread, collect_window, reinterpret_cast<LPARAM>(&top));
    for (HWND window : top) {
        all.push_back(window);
        EnumChildWindows(window, collect_window, reinterpret_cast<LPARAM>(&all));
    }
    return all;
}

bool painting_pending() {
    for (HWND window : thread_windows()) {
        // Hidden windows are skipped: they get no WM_PAINT, so waiting for their update region to
        // empty would not end. The null rectangle merely asks whether there is one.
        if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE)) {
            return true;
        }
    }
    return false;
}

// Takes a deadline and not a duration, so that successive waits share one allowance. The lock is
// held again on return, and the result is whether the condition holds.
template <class Ready>
bool wait_for(std::unique_lock<std::mutex>& hold, clock_type::time_point deadline, Ready ready) {
    return g_changed.wait_until(hold, deadline, ready);
}

// Waits until the window thread is idle with `base` the innermost modal
// window, or until `base` has closed; handles the modal windows that open
// meanwhile. False when the wait ran out.
bool settle(HWND base) {
    // With no modal window open, no loop the driver knows takes its markers.
    if (GetCurrentThreadId() == g_thread || g_thread == 0 || base == nullptr) {
        // The window thread cannot wait for itself: its markers are taken by the very loop it
        // would be blocking.
        return true;
    }
    std::unique_lock<std::mutex> hold(g_lock);
    // From here on modal_shown leaves new windows to this thread, so each wait below also wakes
    // for g_unhandled.
    ++g_waiting;
    clock_type::time_point deadline = clock_type::now() + kPatience;
    uint64_t taken = g_taken;
    bool ok = true;
    const char* waiting_for = "";
    for (;;) {
        if (!g_unhandled.empty()) {
            HWND window = g_unhandled.front();
            g_unhandled.pop_front();
            // handle_modal takes the lock and calls settle in turn, and its script may run for
            // long; hence the release here and the fresh deadline afterwards.
            hold.unlock();
            handle_modal(window);
            hold.lock();
            deadline = clock_type::now() + kPatience;
            continue;
        }
        if (base != nullptr && !is_open(base)) {
            break;
        }
        if (!g_unshown.empty()) {
            waiting_for = "a modal window made to be shown";
            if (!wait_for(hold, deadline, [&] { return g_unshown.empty() || !g_unhandled.empty(); })) {
                ok = false;
                break;
            }
            continue;
        }
        if (innermost() != base) {
            // A modal window another driver thread is handling.
            waiting_for = "a modal window handled elsewhere to close";
            if (!wait_for(hold, deadline, [&] { return innermost() == base || !g_unhandled.empty(); })) {
                ok = false;
                break;
            }
            continue;
        }
        // The marker queues behind the input posted so far. Say g_taken is 10 and a key is
        // pending: marker 1 is taken at 11, which differs from 10, so another round runs; marker 2
        // is taken at 11 again, and the thread counts as quiet.
        uint32_t marker = ++g_markers_posted;
        PostThreadMessageW(g_thread, g_marker, marker, 0);
        waiting_for = "the window thread to take a marker from its queue";
        if (!wait_for(hold, deadline, [&] {
                return g_marker_seen >= marker || !g_unhandled.empty() || (base != nullptr && !is_open(base));
            })) {
            ok = false;
            break;
        }
        // Woken by a new modal window or by the closing of base, not by the marker: the top of the
        // loop sorts that out.
        if (g_marker_seen < marker) {
            continue;
        }
        // Needs no counted message since the previous marker and no paint since this one. Handling
        // one message can post others, which is why a single marker is not enough.
        bool quiet = g_taken_at_marker == taken && g_paints == g_paints_at_marker;
        taken = g_taken_at_marker;
        if (!quiet) {
            continue;
        }
        // Read before the lock is released, so a paint that happens during the check ends the wait
        // below at once.
        uint64_t paints = g_paints;
        hold.unlock();
        bool pending = painting_pending();
        hold.lock();
        if (pending) {
            waiting_for = "a window to paint";
            if (!wait_for(hold, deadline, [&] {
                    return g_paints != paints || !g_unhandled.empty() || (base != nullptr && !is_open(base));
                })) {
                ok = false;
                break;
            }
            continue;
        }
        break;
    }
    // Each way out of the loop holds the lock, so the count drops in step with what modal_shown
    // reads.
    --g_waiting;
    if (!ok) {
        ADD_FAILURE() << "the window thread is not idle after " << kPatience.count() << " s: waited for "
                      << waiting_for;
    }
    return ok;
}

// Cancels a dialog, presses the first button of a message box, and asks a box without buttons to
// close. The messages are posted, because handling them may open another modal window and a send
// would block this thread meanwhile.
void answer(HWND window, bool dialog) {
    if (dialog) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (class_of(child) == L"Button") {
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                         reinterpret_cast<LPARAM>(child));
            return;
        }
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
}

// The system gives the activation back to a closed modal window's owner a
// little later, and with it the owner's focus mark: what the owner shows is
// read once it has it (bounded: an owner that does not get it is read as is).
void wait_for_activation(HWND owner) {
    if (owner == nullptr || !IsWindowVisible(owner)) {
        return;
    }
    // At most 300 rounds of 10 ms, about 3 seconds.
    for (int round = 0; round < 300; ++round) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(g_thread, &info) && info.hwndActive == owner) {
            break;
        }
        Sleep(10);
    }
    // An owner that is not itself an open modal window makes settle return as soon as no unhandled
    // window is left.
    settle(owner);
}

// Runs on a helper thread, or within settle on a driver thread. It nests: a modal window opened by
// the script is shown while the script settles, and is handled before the script goes on.
void handle_modal(HWND window) {
    // Read first, as the window may be destroyed by the time its owner is needed.
    HWND owner = GetWindow(window, GW_OWNER);
    if (!settle(window)) {
        return;
    }
    std::function<void(HWND)> script;
    driver_modal_kind kind = DRIVER_MESSAGE_BOX;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!is_open(window)) {
            return;
        }
        kind = g_kinds[window];
        // Windows of this kind go to their common handler and leave the queued scripts for the
        // dialogs and message boxes that follow.
        if (kind == DRIVER_OTHER) {
            script = g_handle_other;
        } else if (!g_scripts.empty()) {
            // Removed under the lock but run without it, since a script calls driver functions
            // that take the lock.
            script = std::move(g_scripts.front().run);
            g_scripts.pop_front();
        }
    }
    if (script) {
        script(window);
    }
    bool open = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        open = is_open(window);
    }
    // The script may have closed the window itself. If it did not, or there was none, the window
    // gets its default answer, so the modal loop does not hang the test.
    if (open) {
        answer(window, kind != DRIVER_MESSAGE_BOX);
        settle(window);
        std::lock_guard<std::mutex> hold(g_lock);
        // settle also succeeds when the thread is idle with the window still open, so this has to
        // be asked separately.
        if (is_open(window)) {
            ADD_FAILURE() << "a modal window did not close when answered";
            return;
        }
    }
    wait_for_activation(owner);
}

void join_helpers() {
    std::vector<std::thread> helpers;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Swapped out first and joined without the lock, because the helpers need it to finish.
        helpers.swap(g_helpers);
    }
    for (std::thread& t : helpers) {
        t.join();
    }
}

// Keys whose messages carry the extended bit, which sets them apart from the numeric pad keys with
// the same scan codes.
bool extended_key(UINT vk) {
    switch (vk) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_INSERT:
        case VK_DELETE:
            return true;
        default:
            return false;
    }
}

// Null when no modal window is open; settle then returns at once.
HWND current_base() {
    std::lock_guard<std::mutex> hold(g_lock);
    return innermost();
}

GUITHREADINFO thread_info() {
    GUITHREADINFO info;
    ZeroMemory(&info, sizeof info);
    // The call fails unless the size is set. The zeroed structure then reads as no focus, no
    // active window and no capture.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(g_thread, &info);
    return info;
}

// Makes the keyboard state say which modifiers are held while a key posted
// now is handled (the driver thread shares the window thread's input state).
void hold_modifiers(int modifiers) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) {
        return;
    }
    // The high bit means held down. The general and the left-hand code are set together, as a
    // program may ask for either; the other keys keep their state.
    auto set = [&](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
    set(VK_SHIFT, modifiers & DRIVER_SHIFT);
    set(VK_LSHIFT, modifiers & DRIVER_SHIFT);
    set(VK_CONTROL, modifiers & DRIVER_CONTROL);
    set(VK_LCONTROL, modifiers & DRIVER_CONTROL);
    set(VK_MENU, modifiers & DRIVER_ALT);
    set(VK_LMENU, modifiers & DRIVER_ALT);
    SetKeyboardState(keys);
}

void attach_once() {
    // One flag per driver thread. The attachment is kept once made, and a failed attempt is
    // repeated on the next call.
    thread_local bool attached = false;
    if (!attached && GetCurrentThreadId() != g_thread) {
        attached = AttachThreadInput(GetCurrentThreadId(), g_thread, TRUE) != FALSE;
    }
}

void post_key(HWND target, UINT vk, int modifiers, bool release) {
    bool alt = (modifiers & DRIVER_ALT) != 0;
    UINT message = release ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // Builds what the keyboard would deliver: repeat count 1, scan code from bit 16, extended bit
    // 24, Alt bit 29, and bits 30 and 31 on release. With scan code 0x50, Down gives 0x01500001
    // when pressed and 0xC1500001 when released.
    LPARAM lparam = 1 | (LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16) |
                    (extended_key(vk) ? LPARAM(1) << 24 : 0) | (alt ? LPARAM(1) << 29 : 0) |
                    (release ? (LPARAM(1) << 30) | (LPARAM(1) << 31) : 0);
    PostMessageW(target, message, vk, lparam);
}

// The focus comes first, then the active window, then the innermost modal one. Null when there is
// none of them.
HWND key_target() {
    GUITHREADINFO info = thread_info();
    if (info.hwndFocus != nullptr) {
        return info.hwndFocus;
    }
    if (info.hwndActive != nullptr) {
        return info.hwndActive;
    }
    return current_base();
}

// The open menu's own window: keys posted to it reach the menu's keyboard
// handling and no message filter that takes the keys of the program's windows.
HWND menu_window() {
    for (HWND window : thread_windows()) {
        // #32768 is the system's window class for menus.
        if (IsWindowVisible(window) && class_of(window) == L"#32768") {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

// The first caller's thread becomes the window thread for good, so that call must come from the
// thread that runs the windows. Later calls return at once.
void driver_init() {
    if (g_thread != 0) {
        return;
    }
    g_thread = GetCurrentThreadId();
    // A registered message has a number of its own, so it cannot be mistaken for one of the
    // program's WM_USER or WM_APP messages.
    g_marker = RegisterWindowMessageW(L"OrvikDriverMarker");
    g_taken_hook = SetWindowsHookExW(WH_GETMESSAGE, on_taken, nullptr, g_thread);
    g_sent_hook = SetWindowsHookExW(WH_CALLWNDPROC, on_sent, nullptr, g_thread);
    if (g_taken_hook == nullptr || g_sent_hook == nullptr) {
        ADD_FAILURE() << "cannot hook the window thread's messages: error " << GetLastError();
    }
    // Helper threads still running at the end are waited for.
    atexit(join_helpers);
}

// Call on the window thread: run blocks there in the modal loop while a helper thread carries out
// the script.
intptr_t driver_run_modal(const std::function<intptr_t()>& run, std::function<void(HWND)> script) {
    driver_init();
    int token = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        token = g_next_token++;
        // At the front, so that the window opened by run gets this script ahead of any that
        // driver_on_next_modal has queued.
        g_scripts.push_front({token, std::move(script)});
    }
    intptr_t result = run();
    // A window can close before its helper is done; joining ends the script's work before the
    // caller looks at the results.
    join_helpers();
    std::lock_guard<std::mutex> hold(g_lock);
    // A window that never showed leaves its script unused: drop it.
    for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
        if (it->token == token) {
            g_scripts.erase(it);
            break;
        }
    }
    return result;
}

// Scripts queued here are used in the order of the calls, one for each dialog or message box.
void driver_on_next_modal(std::function<void(HWND)> script) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_scripts.push_back({g_next_token++, std::move(script)});
}

// Replaces both callbacks. An empty first one makes each window a message box again; with an empty
// second one, windows of the other kind are simply cancelled.
void driver_set_modal_kinds(std::function<driver_modal_kind(HWND)> kind,
                            std::function<void(HWND)> handle_other) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_kind_of = std::move(kind);
    g_handle_other = std::move(handle_other);
}

// The modifiers exist just as key state, with no messages of their own. They stay held until press
// and release have been handled, because the program reads them at that time.
void driver_key(UINT vk, int modifiers) {
    attach_once();
    HWND target = key_target();
    if (target == nullptr) {
        ADD_FAILURE() << "no window to take the key " << vk;
        return;
    }
    hold_modifiers(modifiers);
    post_key(target, vk, modifiers, false);
    settle(current_base());
    // The press may have moved the focus or closed the window; the release follows the focus, as
    // it does with a real keyboard.
    HWND after = key_target();
    post_key(after != nullptr ? after : target, vk, modifiers, true);
    settle(current_base());
    hold_modifiers(0);
}

void driver_click(HWND window, int client_x, int client_y, bool right) {
    attach_once();
    POINT at = {client_x, client_y};
    HWND target = window;
    for (;;) {
        // Goes down one level at a time, converting the point to each child's coordinates, until
        // no deeper child lies under it. Disabled children are not skipped.
        HWND child = ChildWindowFromPointEx(target, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (child == nullptr || child == target) {
            break;
        }
        MapWindowPoints(target, child, &at, 1);
        target = child;
    }
    PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PostMessageW(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                 MAKELPARAM(at.x, at.y));
    // The press has to be handled first: it may capture the mouse, open a modal window or destroy
    // the target.
    settle(current_base());
    // The release goes to the window that took the mouse, if one did.
    HWND capture = thread_info().hwndCapture;
    HWND release_to = capture != nullptr ? capture : target;
    if (!IsWindow(release_to) || !IsWindow(window)) {
        return;
    }
    POINT up = {client_x, client_y};
    // Converted afresh from the caller's point, since the window with the capture may not be the
    // one that was pressed.
    MapWindowPoints(window, release_to, &up, 1);
    PostMessageW(release_to, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    settle(current_base());
}

void driver_settle() {
    settle(current_base());
}

HWND driver_focus() {
    return thread_info().hwndFocus;
}

HWND driver_active_modal() {
    return current_base();
}

int driver_live_windows() {
    int count = 0;
    for (HWND window : thread_windows()) {
        // The input method's windows are the system's, made when it likes.
        std::wstring name = class_of(window);
        // Each comparison adds 0 or 1.
        count += name != L"IME" && name != L"MSCTFIME UI";
    }
    return count;
}

bool driver_grab(HWND window, std::vector<uint32_t>& pixels, int& width, int& height) {
    // Lets pending input and painting finish before the pixels are copied.
    driver_settle();
    RECT client;
    if (!IsWindow(window) || !GetClientRect(window, &client)) {
        return false;
    }
    width = client.right;
    height = client.bottom;
    // Done before the size test, so an empty client area counts as a success with no pixels.
    pixels.assign(size_t(width) * size_t(height), 0);
    if (width <= 0 || height <= 0) {
        return true;
    }
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = screen != nullptr && memory != nullptr && dib != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, dib);
        ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
        // The bits are read directly below, so drawing that GDI still holds back must be carried
        // out first.
        GdiFlush();
        if (ok) {
            const uint32_t* words = static_cast<const uint32_t*>(bits);
            for (size_t i = 0; i < pixels.size(); ++i) {
                pixels[i] = words[i] & 0x00FFFFFFu;
            }
        }
        SelectObject(memory, old);
    }
    if (dib != nullptr) {
        DeleteObject(dib);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    if (screen != nullptr) {
        ReleaseDC(window, screen);
    }
    return ok;
}

// Hands over the rectangles and forgets them, so each call reports what was painted since the one
// before. Call it once before an action to clear older ones.
std::vector<RECT> driver_painted(HWND window) {
    driver_settle();
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<RECT> out;
    auto at = g_painted.find(window);
    if (at != g_painted.end()) {
        out.swap(at->second);
        g_painted.erase(at);
    }
    return out;
}

bool driver_system_command(HWND window, UINT id) {
    attach_once();
    HMENU menu = GetSystemMenu(window, FALSE);
    // A state of -1 means that the menu has no such command.
    if (menu == nullptr || GetMenuState(menu, id, MF_BYCOMMAND) == UINT(-1)) {
        return false;
    }
    HWND base = current_base();
    std::unique_lock<std::mutex> hold(g_lock);
    clock_type::time_point deadline = clock_type::now() + kPatience;
    // Noted before the menu is asked for, so an idle turn that comes quickly is not missed.
    uint64_t idles = g_menu_idles;
    g_menu_item = 0;
    hold.unlock();
    // The caption's context menu, as a right click there asks for it. (From
    // the keyboard, Alt+Space, some implementations open it by posting the
    // window a key press of their own, which a message filter that takes the
    // window's keys, as the program's does, then takes.)
    HWND target = key_target();
    RECT frame;
    GetWindowRect(window, &frame);
    POINT caption = {frame.left + GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXSIZE) + 8,
                     frame.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    LPARAM at = MAKELPARAM(caption.x, caption.y);
    // Posted, because the menu loop runs inside the handling of this message and a send would not
    // return until the menu closed.
    PostMessageW(window, WM_CONTEXTMENU, WPARAM(window), at);
    hold.lock();
    if (!wait_for(hold, deadline, [&] { return g_menu_open && g_menu_idles != idles; })) {
        ADD_FAILURE() << "the system menu did not open (" << (g_menu_open ? "open" : "not open") << ", "
                      << g_menu_idles - idles << " idle turns)";
        return false;
    }
    // Bounds the search to two passes: with 7 items at most 15 Down keys are sent. Separators are
    // counted but not stopped at, so this is more than enough.
    int items = GetMenuItemCount(menu);
    // Down moves through the items, wrapping at the end.
    for (int step = 0; step <= 2 * items && g_menu_item != id; ++step) {
        // Noted before the key is posted; the changed count shows that the menu has handled it.
        uint64_t selects = g_menu_selects;
        hold.unlock();
        HWND shown = menu_window();
        post_key(shown != nullptr ? shown : target, VK_DOWN, 0, false);
        hold.lock();
        if (!wait_for(hold, deadline, [&] { return g_menu_selects != selects; })) {
            ADD_FAILURE() << "the system menu did not follow the Down key";
            return false;
        }
    }
    bool found = g_menu_item == id;
    hold.unlock();
    HWND shown = menu_window();
    // Return carries out the highlighted command; Escape closes the menu when the command was not
    // reached.
    post_key(shown != nullptr ? shown : target, found ? VK_RETURN : VK_ESCAPE, 0, false);
    settle(base);
    return found;
}

// 0 when no menu is open or nothing in it is highlighted yet.
UINT driver_menu_item() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_menu_open ? g_menu_item : 0;
}

// Empties the list, so a box is reported once, in the order shown, as its title and message.
std::vector<std::pair<std::string, std::string>> driver_message_boxes() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<std::pair<std::string, std::string>> out;
    out.swap(g_boxes);
    return out;
}

std::string driver_window_text(HWND window) {
    int n = GetWindowTextLengthW(window);
    // One more character for the terminator. The reported length can exceed the real one, so the
    // text is cut to what was copied.
    std::wstring text(size_t(n > 0 ? n : 0) + 1, L'\0');
    int got = GetWindowTextW(window, &text[0], n + 1);
    text.resize(size_t(got > 0 ? got : 0));
    return to_cp932(text);
}
