// The message queue of the GUI thread: posting (from any thread), retrieving
// in the platform's order (GetMessage runs Qt's event processing while
// nothing is there), translating keys into characters, dispatching.
#include "ui_internal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace orvik_ui {

namespace {

struct queued {
    MSG msg;
    int modifiers;  // an input message's modifier keys, -1 for none
};

// Shared with the threads that post: every member under `lock`.
struct thread_queue {
    std::mutex lock;
    std::deque<queued> posted;
    std::deque<queued> input;
    bool quit = false;
    int quit_code = 0;
};

thread_queue& the_queue() {
    static thread_queue* q = new thread_queue;
    return *q;
}

std::atomic<DWORD> g_owner_thread{0};
// Where the cursor was when the GUI thread last looked: what a post from
// another thread, which must not ask the window system, records.
std::atomic<long> g_cursor_x{0};
std::atomic<long> g_cursor_y{0};

bool on_owner_thread() {
    DWORD owner = g_owner_thread.load();
    return owner == 0 || owner == GetCurrentThreadId();
}

// A loop of Qt's own (a menu, the save dialog) running on the GUI thread:
// the thread's messages are dispatched from inside it, after the filter.
struct own_loop {
    int filter_code;
    QPointer<QWidget> window;  // closed when WM_QUIT comes
    HWND owner;                // told of the loop's idle states
};
std::vector<own_loop>& own_loops() {
    static std::vector<own_loop>* l = new std::vector<own_loop>;
    return *l;
}

const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::User + 0x1F0);
std::atomic<bool> g_pump_pending{false};

void dispatch_in_own_loop();

// Lives on the GUI thread; its event wakes the thread's wait for Qt's events
// and, inside a loop of Qt's own, dispatches what the queue holds.
class queue_pump : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kPumpEvent) {
            return QObject::event(e);
        }
        g_pump_pending = false;
        if (!own_loops().empty()) {
            dispatch_in_own_loop();
        }
        return true;
    }
};

std::atomic<queue_pump*> g_pump{nullptr};
std::atomic<QAbstractEventDispatcher*> g_dispatcher{nullptr};
// A post from another thread came since the GUI thread last woke.
std::atomic<bool> g_remote_post{false};

// On the GUI thread, an event for the pump; from another thread, only the
// dispatcher's wake-up, its one call made for any thread (a Qt object handed
// across would need Qt's own locks to be seen), and the GUI thread posts the
// pump's event once it is awake.
void wake() {
    if (!on_owner_thread()) {
        g_remote_post = true;
        if (QAbstractEventDispatcher* d = g_dispatcher.load()) {
            d->wakeUp();
        }
        return;
    }
    queue_pump* pump = g_pump.load();
    if (pump != nullptr && !g_pump_pending.exchange(true)) {
        QCoreApplication::postEvent(pump, new QEvent(kPumpEvent));
    }
}

// Messages whose parameters point into the sender's memory: they can only be
// sent, since a posted one would be read after the sender has moved on.
bool carries_pointer(UINT message) {
    switch (message) {
        case WM_CREATE:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_COMPAREITEM:
        case WM_HELP:
        case WM_GETDLGCODE:
            return true;
        default:
            return false;
    }
}

bool in_range(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// The window filter: null for any message, -1 for the thread's own (no
// window), else the window's and its children's.
bool for_window(HWND hwnd, HWND window) {
    if (window == reinterpret_cast<HWND>(-1)) {
        return hwnd == nullptr;
    }
    return window == nullptr || hwnd == window || IsChild(window, hwnd);
}

bool take_from(std::deque<queued>& q, LPMSG out, HWND window, UINT first, UINT last, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (in_range(it->msg.message, first, last) && for_window(it->msg.hwnd, window)) {
            *out = it->msg;
            if (remove) {
                if (it->modifiers >= 0) {
                    restore_input_state(it->modifiers);
                }
                q.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Takes (or looks at) the next message, in the platform's order: posted
// messages, WM_QUIT (whatever the filter), input, WM_PAINT for a window with
// something to paint, WM_TIMER for a timer that has fired.
bool take(LPMSG out, HWND window, UINT first, UINT last, bool remove) {
    {
        thread_queue& q = the_queue();
        std::lock_guard<std::mutex> held(q.lock);
        if (take_from(q.posted, out, window, first, last, remove)) {
            return true;
        }
        if (q.quit) {
            MSG quit = {};
            quit.message = WM_QUIT;
            quit.wParam = static_cast<WPARAM>(q.quit_code);
            quit.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
            *out = quit;
            if (remove) {
                q.quit = false;
            }
            return true;
        }
        if (take_from(q.input, out, window, first, last, remove)) {
            return true;
        }
    }
    // Painting and timers are the GUI thread's own state, not the queue's:
    // their messages are made when asked for.
    auto wanted = [window](HWND hwnd) { return for_window(hwnd, window); };
    if (in_range(WM_PAINT, first, last)) {
        if (HWND paint = window_to_paint(wanted)) {
            MSG m = {};
            m.hwnd = paint;
            m.message = WM_PAINT;
            m.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
            *out = m;
            return true;
        }
    }
    return in_range(WM_TIMER, first, last) && take_due_timer(wanted, remove, out);
}

void process_pending() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

BOOL peek(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) {
        return FALSE;
    }
    bool removing = (remove & PM_REMOVE) != 0;
    if (!take(msg, window, first, last, removing)) {
        process_pending();
        if (!take(msg, window, first, last, removing)) {
            return FALSE;
        }
    }
    get_message_hooks(msg, removing);
    return TRUE;
}

BOOL get(LPMSG msg, HWND window, UINT first, UINT last) {
    if (msg == nullptr || (window != nullptr && window != reinterpret_cast<HWND>(-1) && !IsWindow(window))) {
        SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
        return -1;
    }
    for (;;) {
        if (take(msg, window, first, last, true)) {
            get_message_hooks(msg, true);
            return msg->message != WM_QUIT;
        }
        if (QCoreApplication::instance() == nullptr) {
            // Nothing could ever arrive.
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        // About to wait: the WH_FOREGROUNDIDLE hooks, which may queue
        // something themselves.
        foreground_idle();
        // Nothing this call wants is there (others may be): Qt's events,
        // waiting for them, until a post wakes the wait. A post between the
        // look and the wait is not lost: the wake-up is kept for the wait.
        QCoreApplication::sendPostedEvents();
        MSG peeked;
        if (!take(&peeked, window, first, last, false)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
}

// As the platform's menu loop does: every message passes the loop's filter
// (MSGF_MENU for a menu) and is dispatched unless a hook takes it; WM_QUIT
// ends the loop and is posted again for the loops outside.
void dispatch_in_own_loop() {
    own_loop loop = own_loops().back();
    size_t depth = own_loops().size();
    MSG m;
    while (own_loops().size() == depth && take(&m, nullptr, 0, 0, true)) {
        get_message_hooks(&m, true);
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            if (loop.window != nullptr) {
                loop.window->close();
            }
            return;
        }
        if (CallMsgFilterW(&m, loop.filter_code)) {
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Nothing left: the menu's owner hears of the idle state, as from the
    // platform's menu loop. (The save dialog is the toolkit's, with no
    // handle of ours to tell the owner.)
    if (loop.filter_code == MSGF_MENU && own_loops().size() == depth && IsWindow(loop.owner)) {
        SendMessageW(loop.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(loop.owner));
    }
}

// The characters of a key press: what the keyboard gave for it, else the
// key's own character on a plain layout.
std::map<UINT, QString> g_key_texts;

QString characters_of(UINT vk) {
    auto it = g_key_texts.find(vk);
    if (it != g_key_texts.end() && !it->second.isEmpty()) {
        return it->second;
    }
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (vk >= 'A' && vk <= 'Z') {
        return QString(QChar(static_cast<char16_t>(shift ? vk : vk + 32)));
    }
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) {
        return QString(QChar(static_cast<char16_t>(vk)));
    }
    switch (vk) {
        case VK_TAB:
            return QStringLiteral("\t");
        case VK_RETURN:
            return QStringLiteral("\r");
        case VK_ESCAPE:
            return QStringLiteral("\x1b");
        case VK_BACK:
            return QStringLiteral("\b");
        default:
            return QString();
    }
}

MSG stamped(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
    if (on_owner_thread() && QCoreApplication::instance() != nullptr) {
        QPoint at = QCursor::pos();
        g_cursor_x = at.x();
        g_cursor_y = at.y();
    }
    m.pt.x = g_cursor_x.load();
    m.pt.y = g_cursor_y.load();
    return m;
}

}  // namespace

void bind_queue_to_this_thread() {
    g_owner_thread = GetCurrentThreadId();
    if (g_pump.load() == nullptr) {
        g_pump = new queue_pump;
    }
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (d != nullptr && d != g_dispatcher.load()) {
        g_dispatcher = d;
        QObject::connect(d, &QAbstractEventDispatcher::awake, g_pump.load(), [] {
            if (g_remote_post.exchange(false)) {
                wake();
            }
        });
        // Inside the save dialog's loop the thread goes idle in Qt's wait,
        // not in GetMessage: the idle hooks are called from there, as from
        // the dialog manager's loop. (A menu's loop tells its owner with
        // WM_ENTERIDLE instead.)
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, g_pump.load(), [] {
            if (!own_loops().empty() && own_loops().back().filter_code == MSGF_DIALOGBOX && queue_empty()) {
                foreground_idle();
            }
        });
    }
}

void wake_queue() {
    wake();
}

void post_message(const MSG& msg) {
    thread_queue& q = the_queue();
    {
        std::lock_guard<std::mutex> held(q.lock);
        q.posted.push_back({msg, -1});
    }
    wake();
}

void post_input(const MSG& msg, int modifiers) {
    thread_queue& q = the_queue();
    g_cursor_x = msg.pt.x;
    g_cursor_y = msg.pt.y;
    {
        std::lock_guard<std::mutex> held(q.lock);
        q.input.push_back({msg, modifiers});
    }
    wake();
}

void drop_messages(HWND handle) {
    thread_queue& q = the_queue();
    std::lock_guard<std::mutex> held(q.lock);
    for (std::deque<queued>* list : {&q.posted, &q.input}) {
        for (auto it = list->begin(); it != list->end();) {
            it = it->msg.hwnd == handle ? list->erase(it) : it + 1;
        }
    }
}

bool next_message(MSG* msg) {
    BOOL got = GetMessageW(msg, nullptr, 0, 0);
    if (got == 0) {
        PostQuitMessage(static_cast<int>(msg->wParam));
    }
    return got > 0;
}

bool queue_empty() {
    thread_queue& q = the_queue();
    std::lock_guard<std::mutex> held(q.lock);
    return q.posted.empty() && q.input.empty() && !q.quit;
}

void enter_own_loop(int filter_code, QWidget* window, HWND owner) {
    own_loops().push_back({filter_code, window, owner});
    // What waits already goes out as soon as the loop runs.
    wake();
}

void leave_own_loop() {
    own_loops().pop_back();
}

void remember_key_text(UINT vk, const QString& text) {
    g_key_texts[vk] = text;
}

}  // namespace orvik_ui

using namespace orvik_ui;

namespace {

BOOL post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(1400);
        return FALSE;
    }
    if (carries_pointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    post_message(stamped(window, message, wparam, lparam));
    return TRUE;
}

BOOL post_thread(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD owner = g_owner_thread.load();
    if (owner == 0 || thread != owner) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return post(nullptr, message, wparam, lparam);
}

// The characters go ahead of everything posted, in their order, so that the
// next message taken is the first of them.
void post_characters(HWND window, UINT char_message, const std::vector<WPARAM>& units, LPARAM lparam) {
    thread_queue& q = the_queue();
    {
        std::lock_guard<std::mutex> held(q.lock);
        auto at = q.posted.begin();
        for (WPARAM unit : units) {
            at = q.posted.insert(at, {stamped(window, char_message, unit, lparam), -1}) + 1;
        }
    }
    wake();
}

LRESULT dispatch(const MSG* msg, bool unicode) {
    if (msg == nullptr) {
        return 0;
    }
    // A timer's own procedure, when it has one, instead of the window's; only
    // one that SetTimer was given, never whatever lParam a post carried.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (is_timer_procedure(proc)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        }
        return 0;
    }
    // WM_PAINT comes again until the procedure (or the default handling it
    // leaves it to) has painted the window.
    ui_window* w = find_window(msg->hwnd);
    return w != nullptr ? send_message(w, msg->message, msg->wParam, msg->lParam, unicode) : 0;
}

}  // namespace

extern "C" {

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return post(window, message, wparam, lparam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return post(window, message, wparam, lparam);
}

BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
    return post_thread(thread, message, wparam, lparam);
}

BOOL WINAPI PostThreadMessageW(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
    return post_thread(thread, message, wparam, lparam);
}

void WINAPI PostQuitMessage(int exit_code) {
    // It ends the calling thread's loops: another thread has none here.
    if (!on_owner_thread()) {
        return;
    }
    thread_queue& q = the_queue();
    {
        std::lock_guard<std::mutex> held(q.lock);
        q.quit = true;
        q.quit_code = exit_code;
    }
    wake();
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
    return get(msg, window, first, last);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
    return get(msg, window, first, last);
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    return peek(msg, window, first, last, remove);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    return peek(msg, window, first, last, remove);
}

BOOL WINAPI WaitMessage(void) {
    MSG m;
    if (take(&m, nullptr, 0, 0, false)) {
        return TRUE;
    }
    if (QCoreApplication::instance() == nullptr) {
        return FALSE;
    }
    foreground_idle();
    while (!take(&m, nullptr, 0, 0, false)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (msg == nullptr) {
        return FALSE;
    }
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            UINT char_message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            QString text = characters_of(static_cast<UINT>(msg->wParam));
            ui_window* w = find_window(msg->hwnd);
            // A procedure of the UTF-16 side gets code units, one of the
            // CP932 side bytes.
            std::vector<WPARAM> units;
            if (w != nullptr && w->unicode) {
                for (QChar c : text) {
                    units.push_back(c.unicode());
                }
            } else {
                for (char c : to_ansi(text)) {
                    units.push_back(static_cast<unsigned char>(c));
                }
            }
            if (!units.empty()) {
                post_characters(msg->hwnd, char_message, units, msg->lParam);
            }
            return TRUE;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    return dispatch(msg, false);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    return dispatch(msg, true);
}

}  // extern "C"
