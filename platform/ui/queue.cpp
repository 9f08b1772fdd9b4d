// The message queue of the GUI thread: posting, retrieving (GetMessage runs
// Qt's event processing while the queue is empty), translating keys into
// characters, dispatching.
#include "ui_internal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>

#include <deque>
#include <iterator>
#include <map>
#include <vector>

namespace orvik_ui {

namespace {

// A message and the side (CP932 or UTF-16) of the call that posted it.
struct queued {
    MSG msg;
    bool unicode;
    int modifiers;  // an input message's modifier keys, -1 for none
};

std::deque<queued>& queue() {
    static std::deque<queued>* q = new std::deque<queued>;
    return *q;
}

// Text messages taken from the queue and not yet dispatched, newest last: a
// pointer they carry is in the poster's texts, whoever dispatches them.
std::deque<queued>& taken_texts() {
    static std::deque<queued>* t = new std::deque<queued>;
    return *t;
}

bool carries_text(UINT message) {
    return message == WM_SETTEXT || message == WM_GETTEXT;
}

bool g_quit = false;
int g_quit_code = 0;
// The loops waiting, innermost last; a null entry for a menu's own loop.
std::vector<const void*>& waits() {
    static std::vector<const void*>* w = new std::vector<const void*>;
    return *w;
}
std::map<UINT, QString> g_key_texts;

void wake() {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        d->wakeUp();
    }
}

// The window filter: null for any message, -1 for the thread's own (no
// window), else the window's and its children's.
bool matches(const MSG& m, HWND window, UINT first, UINT last) {
    if (window == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd != nullptr) {
            return false;
        }
    } else if (window != nullptr && m.hwnd != window && !IsChild(window, m.hwnd)) {
        return false;
    }
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// Takes (or looks at) the first message that matches; WM_QUIT only once no
// other message is left.
bool take(LPMSG out, HWND window, UINT first, UINT last, bool remove) {
    auto& q = queue();
    // WM_TIMER comes only when no other message is there.
    auto it = q.begin();
    for (; it != q.end(); ++it) {
        if (it->msg.message != WM_TIMER && matches(it->msg, window, first, last)) {
            break;
        }
    }
    bool quit_first = g_quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last));
    if (it == q.end() && !quit_first) {
        for (it = q.begin(); it != q.end(); ++it) {
            if (matches(it->msg, window, first, last)) {
                break;
            }
        }
    }
    if (it != q.end()) {
        {
            *out = it->msg;
            if (remove) {
                if (it->modifiers >= 0) {
                    restore_input_state(it->modifiers);
                }
                if (carries_text(it->msg.message)) {
                    auto& t = taken_texts();
                    t.push_back(*it);
                    if (t.size() > 16) {
                        t.pop_front();
                    }
                }
                q.erase(it);
            }
            return true;
        }
    }
    if (quit_first) {
        MSG quit = {};
        quit.message = WM_QUIT;
        quit.wParam = static_cast<WPARAM>(g_quit_code);
        *out = quit;
        if (remove) {
            g_quit = false;
        }
        return true;
    }
    return false;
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
    if (take(msg, window, first, last, (remove & PM_REMOVE) != 0)) {
        return TRUE;
    }
    process_pending();
    return take(msg, window, first, last, (remove & PM_REMOVE) != 0);
}

// Not inlined: its frame names the loop that calls it, the same each time.
__attribute__((noinline)) BOOL get(LPMSG msg, HWND window, UINT first, UINT last) {
    if (msg == nullptr || (window != nullptr && window != reinterpret_cast<HWND>(-1) && !IsWindow(window))) {
        SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
        return -1;
    }
    for (;;) {
        if (take(msg, window, first, last, true)) {
            return msg->message != WM_QUIT;
        }
        if (QCoreApplication::instance() == nullptr) {
            // Nothing could ever arrive.
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        const void* loop = __builtin_frame_address(0);
        waits().push_back(loop);
        bool busy = false;
        if (test_hooks* h = hooks()) {
            if (h->idle) {
                busy = h->idle(loop);
            }
        }
        // Nothing this call wants is queued (others may be): Qt's events,
        // waiting for them, until a post wakes the wait.
        if (!busy) {
            QCoreApplication::sendPostedEvents();
            MSG peeked;
            if (!take(&peeked, window, first, last, false)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
        }
        waits().pop_back();
    }
}

// The characters of a key press: what the keyboard gave for it, else the
// key's own character on a plain layout.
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

}  // namespace

void post_message(const MSG& msg, bool unicode, int modifiers) {
    queue().push_back({msg, unicode, modifiers});
    wake();
}

bool is_queued(HWND window, UINT message, WPARAM wparam) {
    for (const queued& q : queue()) {
        if (q.msg.hwnd == window && q.msg.message == message && q.msg.wParam == wparam) {
            return true;
        }
    }
    return false;
}

void drop_queued(HWND window, UINT message, WPARAM wparam) {
    auto& q = queue();
    for (auto it = q.begin(); it != q.end();) {
        bool same = it->msg.hwnd == window && it->msg.message == message && it->msg.wParam == wparam;
        it = same ? q.erase(it) : it + 1;
    }
}

void drop_messages(HWND handle) {
    auto& q = queue();
    for (auto it = q.begin(); it != q.end();) {
        it = it->msg.hwnd == handle ? q.erase(it) : it + 1;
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
    return queue().empty() && !g_quit;
}

const void* waiting_loop() {
    return waits().empty() ? nullptr : waits().back();
}

void enter_own_loop() {
    waits().push_back(nullptr);
}

void leave_own_loop() {
    waits().pop_back();
}

void remember_key_text(UINT vk, const QString& text) {
    g_key_texts[vk] = text;
}

}  // namespace orvik_ui

using namespace orvik_ui;

namespace {

BOOL post(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool unicode) {
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(1400);
        return FALSE;
    }
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
    QPoint at = QCursor::pos();
    m.pt.x = at.x();
    m.pt.y = at.y();
    post_message(m, unicode);
    return TRUE;
}

LRESULT dispatch(const MSG* msg, bool unicode) {
    if (msg == nullptr) {
        return 0;
    }
    if (carries_text(msg->message)) {
        auto& t = taken_texts();
        for (auto it = t.rbegin(); it != t.rend(); ++it) {
            if (it->msg.hwnd == msg->hwnd && it->msg.message == msg->message &&
                it->msg.wParam == msg->wParam && it->msg.lParam == msg->lParam) {
                unicode = it->unicode;
                t.erase(std::next(it).base());
                break;
            }
        }
    }
    // A timer's own procedure, when it has one, instead of the window's.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    ui_window* w = find_window(msg->hwnd);
    return w != nullptr ? send_message(w, msg->message, msg->wParam, msg->lParam, unicode) : 0;
}

}  // namespace

extern "C" {

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return post(window, message, wparam, lparam, false);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return post(window, message, wparam, lparam, true);
}

void WINAPI PostQuitMessage(int exit_code) {
    g_quit = true;
    g_quit_code = exit_code;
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
    if (!queue_empty()) {
        return TRUE;
    }
    if (QCoreApplication::instance() == nullptr) {
        return FALSE;
    }
    while (queue_empty()) {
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
            if (w != nullptr && w->unicode) {
                for (QChar c : text) {
                    post(msg->hwnd, char_message, c.unicode(), msg->lParam, true);
                }
            } else {
                for (char c : to_ansi(text)) {
                    post(msg->hwnd, char_message, static_cast<unsigned char>(c), msg->lParam, false);
                }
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
