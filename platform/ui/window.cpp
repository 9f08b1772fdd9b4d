// The window registry, message sending, default window handling, geometry and
// painting through the back buffer.
#include "ui_internal.h"

#include "orvik_platform.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <map>

namespace orvik_ui {

namespace {

struct registry {
    // Owns each ui_window, keyed by its handle value. Erasing an entry frees the window, so any
    // raw pointer to it dies at that moment.
    std::map<uintptr_t, std::unique_ptr<ui_window>> windows;
    // Second index for finding a window from its Qt object. The pointers do not own anything, so
    // entries must leave together with those in windows.
    std::map<const QObject*, ui_window*> by_widget;
    // Handles are never reused, so a destroyed window's handle stays invalid.
    uintptr_t next_handle = 0x10010;
};

// The registry is allocated on first use and not deleted, so lookups still work from destructors
// that run while the program exits.
registry& reg() {
    static registry* r = new registry;
    return *r;
}

// The message being dispatched right now. send_message saves and restores it around each call, so
// after a nested send the outer message is visible again.
MSG g_current = {};

QRect rect_of(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT rect_of(const QRect& r) {
    // A RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
    // pixel itself. Adding width and height avoids that difference: a QRect at (10, 20) sized
    // 30x40 becomes {10, 20, 40, 60}.
    RECT out = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return out;
}

// Top-left of the client area on the screen.
QPoint client_origin(const ui_window* w) {
    if (w->widget == nullptr) {
        return QPoint();
    }
    // For a top-level widget geometry() leaves out the window frame while pos() includes it, so
    // geometry() gives the client corner.
    if (w->widget->isWindow()) {
        return w->widget->geometry().topLeft();
    }
    QPoint p = w->widget->pos();
    // Adds up offsets until the first top-level widget, whose geometry is already in screen
    // coordinates. A control at (10, 20) in a dialog whose client area starts at (300, 200) gives
    // (310, 220). Climbing further would wrongly add the position of an owner window.
    for (QWidget* up = w->widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        p += up->isWindow() ? up->geometry().topLeft() : up->pos();
        if (up->isWindow()) {
            break;
        }
    }
    return p;
}

// Brings the back buffer to the widget's current size, keeping the old pixels. Only dialogs have
// one. It returns early when the sizes match, so the painting and invalidation code can call it
// freely before relying on the buffer.
void resize_back_buffer(ui_window* w) {
    if (w->kind != window_kind::dialog || w->widget == nullptr) {
        return;
    }
    QSize size = w->widget->size();
    if (!w->back.isNull() && w->back.size() == size) {
        return;
    }
    QImage next(size, QImage::Format_RGB32);
    if (next.isNull() && !size.isEmpty()) {
        return;  // no memory for it: keep the old buffer
    }
    next.fill(face_color(w));
    QRegion kept;
    if (!w->back.isNull()) {
        QPainter p(&next);
        // The old picture stays anchored at the top left. Growing from 100x50 to 120x50 leaves a
        // 20x50 strip at x = 100 exposed; shrinking exposes nothing.
        p.drawImage(0, 0, w->back);
        kept = QRegion(QRect(QPoint(0, 0), w->back.size()));
    }
    w->back = next;
    // What the old buffer did not cover is exposed and must be painted.
    QRegion exposed = QRegion(QRect(QPoint(0, 0), size)) - kept;
    if (!exposed.isEmpty()) {
        w->update += exposed;
        w->erase_pending = true;
    }
    // After shrinking, the pending region may reach outside the window, so it is cut to the new
    // size.
    w->update &= QRegion(QRect(QPoint(0, 0), size));
}

void fill_background(ui_window* w) {
    // During painting only the rectangle being painted is erased, so finished pixels elsewhere in
    // the buffer survive. Otherwise the whole client area is filled.
    QRect r = w->painting ? w->paint_rect : client_rect(w);
    r &= client_rect(w);
    if (r.isEmpty() || w->back.isNull()) {
        return;
    }
    QPainter p(&w->back);
    p.fillRect(r, face_color(w));
}

void apply_window_icon(ui_window* w) {
    if (w->widget == nullptr) {
        return;
    }
    // The icon is rebuilt from both handles each time, so replacing one size keeps the other. With
    // both null an empty icon is set.
    QIcon icon;
    for (HICON h : {w->icon_big, w->icon_small}) {
        if (h != nullptr) {
            QImage image = icon_image(h);
            if (!image.isNull()) {
                icon.addPixmap(QPixmap::fromImage(image));
            }
        }
    }
    w->widget->setWindowIcon(icon);
}

// Handles what a dialog's own window procedure leaves over. Messages it does not know return 0.
LRESULT dialog_default_proc(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND handle = w->handle;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The pair is needed even though nothing is drawn: BeginPaint takes the update region
            // and sends the pending erase message, which fills the background.
            if (BeginPaint(handle, &ps) != nullptr) {
                EndPaint(handle, &ps);
            }
            return 0;
        }
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND:
            fill_background(w);
            // Nonzero tells BeginPaint that the background is done, so it reports fErase as 0.
            return 1;
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lparam);
            HICON previous;
            if (wparam == ICON_BIG) {
                previous = w->icon_big;
                w->icon_big = icon;
            } else {
                previous = w->icon_small;
                w->icon_small = icon;
            }
            apply_window_icon(w);
            // The caller gets the replaced handle back; the old icon is not destroyed here.
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->icon_big : w->icon_small);
        case WM_CLOSE: {
            // The close box cancels a dialog.
            HWND cancel = GetDlgItem(handle, IDCANCEL);
            // Sent as if the Cancel button had been clicked, so the dialog's command handler
            // decides whether to close. The lparam is null when the dialog has no such control.
            SendMessageA(handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command. A move started by dragging the
            // caption arrives as 0xF012 and is masked to 0xF010, which is SC_MOVE.
            switch (wparam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageA(handle, WM_CLOSE, 0, 0);
                    break;
                case SC_MOVE:
                    // The native window handle exists only once Qt has created the window, so a
                    // move before that is ignored.
                    if (w->widget != nullptr && w->widget->windowHandle() != nullptr) {
                        w->widget->windowHandle()->startSystemMove();
                    }
                    break;
                case SC_MINIMIZE:
                    if (w->widget != nullptr) {
                        w->widget->showMinimized();
                    }
                    break;
                case SC_RESTORE:
                    if (w->widget != nullptr) {
                        w->widget->showNormal();
                    }
                    break;
                case SC_KEYMENU:
                    open_system_menu(w, client_origin(w));
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETTEXT:
            if (w->widget != nullptr) {
                w->widget->setWindowTitle(from_ansi(reinterpret_cast<const char*>(lparam)));
            }
            return TRUE;
        case WM_INITDIALOG:
            return TRUE;
        default:
            return 0;
    }
}

}  // namespace

dialog_widget::dialog_widget(ui_window* owner) : m_window(owner) {
    // These two attributes tell Qt not to clear the widget before a paint event. The back buffer
    // supplies the pixels, and clearing first would cause flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The dialog surface itself takes no keyboard focus, so a click on its empty area does not
    // pull focus from a control.
    setFocusPolicy(Qt::NoFocus);
}

void dialog_widget::paintEvent(QPaintEvent* event) {
    ui_window* w = find_window(this);
    if (w != nullptr) {
        paint_window(w, event);
    }
}

// Qt may deliver this after the widget has left the registry, in which case there is no buffer to
// adjust.
void dialog_widget::resizeEvent(QResizeEvent*) {
    ui_window* w = find_window(this);
    if (w != nullptr) {
        resize_back_buffer(w);
    }
}

void dialog_widget::closeEvent(QCloseEvent* event) {
    // The close box is the system menu's Close; the dialog decides.
    event->ignore();
    ui_window* w = find_window(this);
    if (w != nullptr) {
        // Last step on purpose: the handler may end the dialog, so nothing of this widget is used
        // after the call. The path runs from SC_CLOSE through WM_CLOSE to the Cancel command,
        // unless the dialog's own procedure steps in.
        SendMessageA(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// Returning true tells Qt that Tab has been dealt with, so Qt does not move the focus by itself.
bool dialog_widget::focusNextPrevChild(bool) {
    return true;
}

// Marks a window as having code on the call stack. While the count is above zero, remove_window
// defers deleting the widget.
busy_guard::busy_guard(ui_window* w) : m_handle(w ? w->handle : nullptr) {
    if (w != nullptr) {
        ++w->busy;
    }
}

busy_guard::~busy_guard() {
    // Looks the window up again by handle instead of keeping a pointer, because the guarded code
    // may have destroyed it. A null handle finds nothing, since handles start at 0x10010.
    ui_window* w = find_window(m_handle);
    if (w != nullptr) {
        --w->busy;
    }
}

ui_window* find_window(HWND handle) {
    auto& r = reg();
    auto it = r.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == r.windows.end() ? nullptr : it->second.get();
}

// The object pointer serves only as a map key and is not dereferenced.
ui_window* find_window(const QObject* object) {
    auto& r = reg();
    auto it = r.by_widget.find(object);
    return it == r.by_widget.end() ? nullptr : it->second;
}

// Finds the registered window that a widget belongs to. An inner part of a composite control,
// which has no entry of its own, resolves to the nearest registered ancestor.
ui_window* window_of_widget(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        ui_window* found = find_window(w);
        if (found != nullptr) {
            return found;
        }
        // The parent of a top-level widget is its owner, a different window, so the search ends
        // here.
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// Registers a window and returns a pointer that stays valid until unregister erases the entry.
// Parent and child links, id and styles are not filled in here. A null widget is accepted and
// simply gets no widget index entry.
ui_window* add_window(window_kind kind, QWidget* widget) {
    auto& r = reg();
    std::unique_ptr<ui_window> w(new ui_window);
    w->kind = kind;
    w->widget = widget;
    w->handle = reinterpret_cast<HWND>(r.next_handle);
    r.next_handle += 4;
    // Taken before the move below, which leaves w empty.
    ui_window* raw = w.get();
    r.windows[reinterpret_cast<uintptr_t>(raw->handle)] = std::move(w);
    if (widget != nullptr) {
        r.by_widget[widget] = raw;
    }
    return raw;
}

// Checks the descendants too, because deleting a parent widget also deletes its child widgets, and
// one of them may still be running a handler.
static bool tree_busy(const ui_window* w) {
    if (w->busy > 0) {
        return true;
    }
    for (const ui_window* c : w->children) {
        if (tree_busy(c)) {
            return true;
        }
    }
    return false;
}

static void unregister(ui_window* w) {
    auto& r = reg();
    for (ui_window* c : w->children) {
        // Frees the child's ui_window, leaving a dangling pointer in this list. The list is only
        // walked here and is cleared right after the loop.
        unregister(c);
    }
    w->children.clear();
    if (w->widget != nullptr) {
        r.by_widget.erase(w->widget.data());
    }
    if (w->wrapper != nullptr) {
        w->wrapper->m_hWnd = nullptr;  // the wrapper goes with the window, not the other way
    }
    // Frees w itself, so this must come last and callers must not touch w afterwards.
    r.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
}

// Takes a window and its descendants out of the registry, then disposes of the widget. Whatever is
// needed after unregister is copied to locals first, since w no longer exists by then.
void remove_window(ui_window* w) {
    if (w == nullptr) {
        return;
    }
    bool busy = tree_busy(w);
    // Message boxes and menus belong to the code that made them.
    bool owns_widget = w->kind != window_kind::message_box && w->kind != window_kind::menu;
    QPointer<QWidget> widget = w->widget;
    if (w->parent != nullptr) {
        auto& siblings = w->parent->children;
        // Without this the parent would keep a pointer to a freed window and GetDlgItem could walk
        // into it.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    if (w->system_menu != nullptr) {
        destroy_menu(w->system_menu);
        w->system_menu = nullptr;
    }
    unregister(w);
    if (owns_widget && widget != nullptr) {
        // Hiding first makes the window vanish at once, even when the deletion has to wait.
        widget->hide();
        if (busy) {
            // A handler of this widget or of a child is still on the stack, so the deletion waits
            // for the event loop.
            widget->deleteLater();
        } else {
            delete widget.data();
        }
    }
}

int live_window_count() {
    return static_cast<int>(reg().windows.size());
}

// The pointer is to shared storage that changes with each send; copy the contents to keep them.
const MSG* current_message() {
    return &g_current;
}

// Delivers a message synchronously, to the attached object's WindowProc or else to the default
// handling. The window must not be null.
LRESULT send_message(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam) {
    busy_guard guard(w);
    MSG saved = g_current;
    g_current.hwnd = w->handle;
    g_current.message = message;
    g_current.wParam = wparam;
    g_current.lParam = lparam;
    LRESULT result = w->object != nullptr ? w->object->WindowProc(message, wparam, lparam)
                                          : default_window_proc(w->handle, message, wparam, lparam);
    // Uses only locals, because the handler may have destroyed the window. The restore makes
    // nested sends behave like a stack.
    g_current = saved;
    return result;
}

LRESULT default_window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    if (w->kind == window_kind::dialog) {
        return dialog_default_proc(w, message, wparam, lparam);
    }
    if (w->kind == window_kind::button && message == 0x00F5 /* BM_CLICK */) {
        if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
            button->click();
        }
    }
    return 0;
}

void place_top_level(ui_window* w, const QRect& client) {
    // Without a sizing frame the user cannot resize the window; the program can.
    if (!(w->style & WS_THICKFRAME)) {
        // Must precede setGeometry, which clamps to the widget's size limits: a window fixed at
        // 400x300 could not become 500x300 until the limits change.
        w->widget->setFixedSize(client.size());
    }
    w->widget->setGeometry(client);
}

void set_button_text(QAbstractButton* button, const char* text) {
    button->setText(control_text(text, true));
    // The mnemonic is the dialog's to handle, after the message filter; the
    // toolkit's own shortcut would act before the filter sees the key.
    button->setShortcut(QKeySequence());
}

// Returns the upper-case letter or digit after the first single ampersand, or 0. "&Save" gives
// 'S'; "R&&D" gives 0, because a doubled ampersand is a literal one and is skipped as a pair. The
// loop bound also ignores an ampersand at the very end.
UINT mnemonic_of(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            QChar c = text[i + 1].toUpper();
            if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
                return c.unicode();
            }
            // Only the first marked character counts; if it is not A to Z or 0 to 9, later marks
            // are not tried.
            return 0;
        }
    }
    return 0;
}

QRect client_rect(const ui_window* w) {
    if (w == nullptr || w->widget == nullptr) {
        return QRect();
    }
    return QRect(QPoint(0, 0), w->widget->size());
}

QColor face_color(const ui_window* w) {
    if (w != nullptr && w->widget != nullptr) {
        return w->widget->palette().color(QPalette::Window);
    }
    return QColor(0xF0, 0xF0, 0xF0);
}

// Runs the window's WM_PAINT handling into the back buffer if something is pending, then copies
// the buffer to the screen. If Windows-side content has not changed, for example when another
// window moved away, only the copy happens.
void paint_window(ui_window* w, QPaintEvent* event) {
    busy_guard guard(w);
    HWND handle = w->handle;
    resize_back_buffer(w);
    if (!w->update.isEmpty()) {
        w->paint_rect = w->update.boundingRect() & client_rect(w);
        // Cleared before the message goes out, so anything invalidated by the handler is kept for
        // the next paint instead of being lost.
        w->update = QRegion();
        w->painting = true;
        SendMessageA(handle, WM_PAINT, 0, 0);
        // The handler may have destroyed the window, so the old pointer cannot be used. Since
        // handles are not reused, a hit is certain to be the same window.
        w = find_window(handle);
        if (w == nullptr) {
            return;
        }
        w->painting = false;
        w->paint_rect = QRect();
    }
    if (w->widget == nullptr || w->back.isNull()) {
        return;
    }
    QPainter p(w->widget);
    // Source and target rectangles are equal, so the copy is unscaled and covers only what Qt
    // asked for.
    for (const QRect& r : event->region()) {
        p.drawImage(r, w->back, r);
    }
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    return send_message(w, message, wparam, lparam);
}

BOOL WINAPI IsWindow(HWND handle) {
    return find_window(handle) != nullptr;
}

BOOL WINAPI IsChild(HWND parent, HWND handle) {
    ui_window* p = find_window(parent);
    ui_window* w = find_window(handle);
    if (p == nullptr || w == nullptr) {
        return FALSE;
    }
    // Starts at the parent, so a window is not its own child. Grandchildren count; owner links are
    // not followed.
    for (ui_window* up = w->parent; up != nullptr; up = up->parent) {
        if (up == p) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI IsIconic(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->widget != nullptr && w->widget->isWindow() && w->widget->isMinimized();
}

BOOL WINAPI IsWindowVisible(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->widget != nullptr && w->widget->isVisible();
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    ui_window* w = find_window(handle);
    return w != nullptr && w->widget != nullptr && w->widget->isEnabled();
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    // Read before the change, because the return value reports the previous state: nonzero if the
    // window was disabled.
    BOOL was_disabled = !w->widget->isEnabled();
    w->widget->setEnabled(enable != FALSE);
    return was_disabled;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    // The result is the earlier visibility, not whether the call worked.
    BOOL was_visible = w->widget->isVisible();
    switch (command) {
        case SW_HIDE:
            w->widget->hide();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            w->widget->showMinimized();
            break;
        case SW_RESTORE:
            w->widget->showNormal();
            break;
        default:
            w->widget->show();
            break;
    }
    return was_visible;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return FALSE;
    }
    destroy_window(w);
    return TRUE;
}

HWND WINAPI GetParent(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return nullptr;
    }
    // A child reports its parent; a window without one reports its owner, which may be null.
    return w->parent != nullptr ? w->parent->handle : w->owner;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    ui_window* w = find_window(dialog);
    if (w == nullptr) {
        return nullptr;
    }
    // Looks at direct children only, and with duplicate ids the first in the list wins.
    for (ui_window* c : w->children) {
        if (c->id == id) {
            return c->handle;
        }
    }
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
    ui_window* w = find_window(handle);
    // The id counts only for a child window, so one without a parent yields 0.
    return w != nullptr && w->parent != nullptr ? w->id : 0;
}

HWND WINAPI GetFocus(void) {
    // Focus may sit on an inner part of a control, so the registered window around it is reported.
    ui_window* w = window_of_widget(QApplication::focusWidget());
    return w != nullptr ? w->handle : nullptr;
}

HWND WINAPI SetFocus(HWND handle) {
    // Must be read before the focus moves. A null handle clears the focus, while an unknown one
    // leaves it alone.
    HWND previous = GetFocus();
    ui_window* w = find_window(handle);
    if (w != nullptr && w->widget != nullptr) {
        w->widget->setFocus(Qt::OtherFocusReason);
    } else if (handle == nullptr && QApplication::focusWidget() != nullptr) {
        QApplication::focusWidget()->clearFocus();
    }
    return previous;
}

HWND WINAPI GetActiveWindow(void) {
    ui_window* w = window_of_widget(QApplication::activeWindow());
    return w != nullptr ? w->handle : nullptr;
}

LONG WINAPI GetWindowLongA(HWND handle, int index) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->ex_style);
        case GWL_ID:
            return w->id;
        default:
            return 0;
    }
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    switch (w->kind) {
        case window_kind::button:
            if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
                set_button_text(button, text);
            }
            break;
        case window_kind::static_text:
            if (auto* label = qobject_cast<QLabel*>(w->widget.data())) {
                label->setText(control_text(text, (w->style & SS_NOPREFIX) != 0));
            }
            break;
        default:
            w->widget->setWindowTitle(from_ansi(text));
            break;
    }
    return TRUE;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int size) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr || text == nullptr || size <= 0) {
        return 0;
    }
    QString value;
    if (auto* button = qobject_cast<QAbstractButton*>(w->widget.data())) {
        value = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(w->widget.data())) {
        value = label->text();
    } else {
        value = w->widget->windowTitle();
    }
    std::string bytes = to_ansi(value);
    // One byte is reserved for the terminator, so size 4 leaves room for 3 bytes of text.
    size_t n = std::min(bytes.size(), static_cast<size_t>(size - 1));
    // Never end on the first byte of a double-byte character.
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // These ranges are the lead bytes of Shift-JIS. With bytes 41 82 A0 and room for 2, the
        // loop takes 41, sees that the pair would end at 3, and stops with i = 1.
        size_t width = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
        if (i + width > n) {
            break;
        }
        i += width;
    }
    memcpy(text, bytes.data(), i);
    text[i] = '\0';
    return static_cast<int>(i);
}

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    QRect client = client_rect(w);
    // Kept for the test seam only: the program would otherwise collect one
    // rectangle per move for as long as it runs.
    if (hooks() != nullptr) {
        w->invalidated.push_back(rect != nullptr ? *rect : rect_of(client));
    }
    if (w->kind != window_kind::dialog) {
        // Other kinds are drawn by their Qt widgets, so the whole widget is repainted and no
        // update region is kept.
        w->widget->update();
        return TRUE;
    }
    resize_back_buffer(w);
    // Parts outside the client area are dropped: {-5, -5, 10, 10} becomes (0, 0) to (10, 10).
    QRect r = (rect != nullptr ? rect_of(*rect) : client) & client;
    if (!r.isEmpty()) {
        w->update += r;
        if (erase) {
            // Only ever set here, so a later call without erase does not cancel an erase already
            // requested.
            w->erase_pending = true;
        }
        // Only schedules a paint event; the region collected above is what paint_window turns into
        // WM_PAINT.
        w->widget->update(r);
    }
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    if (!w->update.isEmpty() && w->widget->isVisible()) {
        // Unlike update(), repaint() runs the paint event before returning, so the WM_PAINT
        // handler has finished by then. Hidden windows keep their region for later.
        w->widget->repaint(w->update.boundingRect());
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    ui_window* w = find_window(handle);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = rect_of(client_rect(w));
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr || rect == nullptr) {
        return FALSE;
    }
    // Starts from the client area and grows it by the frame. A 400x300 client at (100, 130) with
    // margins of 4 left, right and bottom and 30 on top gives {96, 100, 504, 434}.
    QRect client(client_origin(w), w->widget->size());
    frame_metrics m = frame_of(w);
    rect->left = client.x() - m.left;
    rect->top = client.y() - m.top;
    rect->right = client.x() + client.width() + m.right;
    rect->bottom = client.y() + client.height() + m.bottom;
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    if (w->widget->isWindow()) {
        frame_metrics m = frame_of(w);
        // The inverse of GetWindowRect: the caller gives the outer rectangle, Qt wants the client
        // area. With those same margins, (96, 100) sized 408x334 becomes a 400x300 client at (100,
        // 130). Sizes smaller than the frame end at 0.
        place_top_level(w, QRect(x + m.left, y + m.top, std::max(0, width - m.left - m.right),
                                 std::max(0, height - m.top - m.bottom)));
        // Qt holds back resize events for a hidden widget until it is shown, so the buffer is
        // adjusted here directly.
        resize_back_buffer(w);
    } else {
        // Child positions are relative to the parent's client area and have no frame correction.
        w->widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    if (repaint) {
        w->widget->update();
    }
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
    ui_window* w = find_window(handle);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    QPoint origin = client_origin(w);
    point->x += origin.x();
    point->y += origin.y();
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point) {
    ui_window* w = find_window(handle);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    QPoint origin = client_origin(w);
    point->x -= origin.x();
    point->y -= origin.y();
    return TRUE;
}

// Opens a drawing context over the back buffer, limited to the area that needs painting. Inside a
// paint event that area was already set by paint_window; otherwise it is taken from the update
// region here.
HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    ui_window* w = find_window(handle);
    if (w == nullptr || paint == nullptr || w->kind != window_kind::dialog) {
        return nullptr;
    }
    memset(paint, 0, sizeof(*paint));
    resize_back_buffer(w);
    bool outside_paint = !w->painting;
    if (outside_paint) {
        // Painting outside a paint event takes the update region now and
        // shows the result at the next repaint.
        w->paint_rect = w->update.boundingRect() & client_rect(w);
        w->update = QRegion();
        w->painting = true;
        if (!w->paint_rect.isEmpty()) {
            w->widget->update(w->paint_rect);
        }
    }
    RECT clip = rect_of(w->paint_rect);
    // The context gets a raw pointer to the buffer's pixels. Format_RGB32 uses 4 bytes per pixel,
    // so dividing the line length by 4 gives the stride in pixels.
    HDC dc = orvik_create_surface_dc(reinterpret_cast<uint32_t*>(w->back.bits()), w->back.width(),
                                     w->back.height(), static_cast<int>(w->back.bytesPerLine() / 4));
    if (dc == nullptr) {
        // Undoes only the state set by this call. Within a paint event, paint_window resets it.
        if (outside_paint) {
            w->painting = false;
            w->paint_rect = QRect();
        }
        return nullptr;
    }
    // Set before the erase message, whose handler receives this context and must be held to the
    // same area.
    orvik_set_clip_rect(dc, &clip);
    paint->hdc = dc;
    paint->rcPaint = clip;
    if (w->erase_pending) {
        // Cleared before sending, so a nested BeginPaint in the handler does not erase a second
        // time.
        w->erase_pending = false;
        // fErase becomes nonzero only when the handler returned 0, meaning the caller still has to
        // draw the background.
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    if (outside_paint) {
        // The erase handler may have destroyed the window, hence the new lookup.
        if (ui_window* again = find_window(handle)) {
            again->painting = false;
            again->paint_rect = QRect();
        }
    }
    return dc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) {
        return FALSE;
    }
    // Only the context is released. What was drawn stays in the back buffer until paint_window
    // copies it to the screen.
    DeleteDC(paint->hdc);
    return TRUE;
}

}  // extern "C"
