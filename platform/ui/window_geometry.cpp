// Geometry: client and outer rectangles, placement, and screen coordinates.
#include "ui_internal.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace orvik_ui {

QRect rect_of(const RECT& r) {
    // A RECT's right and bottom lie just outside it, so differences give the size: {10, 20, 110,
    // 70} becomes 100 by 50 at (10, 20).
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT rect_of(const QRect& r) {
    // Adds the width and height because QRect's own right() and bottom() are one less than the
    // edges a RECT needs.
    RECT out = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return out;
}

QPoint client_origin(const ui_window* w) {
    if (w->widget == nullptr) {
        return QPoint();
    }
    if (w->widget->isWindow()) {
        // For a top-level widget geometry() leaves the frame out, while pos() includes it.
        return w->widget->geometry().topLeft();
    }
    QPoint p = w->widget->pos();
    // Adds up positions until the top-level widget: a control at (5, 6) in a panel at (10, 20), in
    // a dialog whose client area starts at (100, 80), is at (115, 106).
    for (QWidget* up = w->widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        p += up->isWindow() ? up->geometry().topLeft() : up->pos();
        if (up->isWindow()) {
            break;
        }
    }
    return p;
}

void place_top_level(ui_window* w, const QRect& client) {
    // Without a sizing frame the user cannot resize the window; the program can.
    if (!(w->style & WS_THICKFRAME)) {
        // Comes before setGeometry, as an earlier fixed size would otherwise hold the widget to
        // its old measure.
        w->widget->setFixedSize(client.size());
    }
    w->widget->setGeometry(client);
}

namespace {

// Where WM_MOVE places a window: a top-level window's client area on the
// screen, a control in its dialog's client area.
QPoint move_origin(const ui_window* w) {
    // The widget is used without a check here, so callers test it first.
    return w->parent == nullptr ? client_origin(w) : w->widget->pos();
}

}  // namespace

QPoint centred_position(const QWidget* over, QSize outer) {
    // The frame of the window beneath counts, or else the primary screen; with no screen the area
    // is empty and lies at the origin.
    QRect area = over != nullptr                               ? over->frameGeometry()
                 : QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->geometry()
                                                               : QRect(0, 0, 0, 0);
    // An outer size of 400 by 300 on a 1920 by 1080 screen gives (760, 390). A window larger than
    // the area starts above and to the left of it.
    return QPoint(area.x() + (area.width() - outer.width()) / 2,
                  area.y() + (area.height() - outer.height()) / 2);
}

void remember_geometry(ui_window* w) {
    if (w->widget != nullptr) {
        // Records the present state without a message, so that notify_geometry reports only what
        // changes afterwards.
        w->sent_origin = move_origin(w);
        w->sent_size = w->widget->size();
    }
}

void notify_geometry(ui_window* w) {
    if (w->widget == nullptr || !w->alive) {
        return;
    }
    HWND handle = w->handle;
    QPoint origin = move_origin(w);
    QSize size = w->widget->size();
    bool moved = origin != w->sent_origin;
    bool sized = size != w->sent_size;
    // Stored before sending, because a handler may move the window and come back here. It also
    // keeps a change from being told twice when both a toolkit event and MoveWindow report it.
    w->sent_origin = origin;
    w->sent_size = size;
    if (moved) {
        SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(origin.x(), origin.y()));
    }
    // The WM_MOVE handler may have destroyed the window.
    w = find_window(handle);
    if (sized && w != nullptr && w->widget != nullptr) {
        // Only a top-level window can be minimised or maximised, so a control's size change is
        // sent as SIZE_RESTORED.
        WPARAM kind = w->widget->isWindow() && w->widget->isMinimized()   ? SIZE_MINIMIZED
                      : w->widget->isWindow() && w->widget->isMaximized() ? SIZE_MAXIMIZED
                                                                          : SIZE_RESTORED;
        SendMessageW(handle, WM_SIZE, kind, MAKELPARAM(size.width(), size.height()));
    }
}

QRect client_rect(const ui_window* w) {
    if (w == nullptr || w->widget == nullptr) {
        return QRect();
    }
    return QRect(QPoint(0, 0), w->widget->size());
}

}  // namespace orvik_ui

using namespace orvik_ui;

namespace {

// `point` moved by the window's client origin, `sign` times.
BOOL move_by_client_origin(HWND handle, LPPOINT point, int sign) {
    ui_window* w = find_window(handle);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    // A sign of 1 turns client coordinates into screen ones, and -1 turns them back.
    QPoint origin = client_origin(w);
    point->x += sign * origin.x();
    point->y += sign * origin.y();
    return TRUE;
}

}  // namespace

extern "C" {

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
    QRect client(client_origin(w), w->widget->size());
    frame_metrics m = frame_of(w);
    // Widens the client area by the frame: a 300 by 200 area at (100, 130) with margins of 8, and
    // 30 on top, gives (92, 100) to (408, 338).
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
        // The reverse of GetWindowRect: with those margins, 316 by 238 at (92, 100) gives back a
        // 300 by 200 client area at (100, 130). A size smaller than the frame becomes 0, not
        // negative.
        place_top_level(w, QRect(x + m.left, y + m.top, std::max(0, width - m.left - m.right),
                                 std::max(0, height - m.top - m.bottom)));
        // Qt holds back the resize event of a hidden widget until it is shown, so the buffer is
        // fitted here, before WM_SIZE goes out.
        resize_back_buffer(w);
    } else {
        w->widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    // The handle outlives the pointer: a handler of the messages sent next may destroy the window,
    // and the repaint is then skipped.
    HWND moved = w->handle;
    notify_geometry(w);
    w = find_window(moved);
    if (repaint && w != nullptr && w->widget != nullptr) {
        w->widget->update();
    }
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
    return move_by_client_origin(handle, point, 1);
}

BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point) {
    return move_by_client_origin(handle, point, -1);
}

}  // extern "C"
