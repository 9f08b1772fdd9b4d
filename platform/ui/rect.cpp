// Rectangle helpers and system metrics.
#include "ui_internal.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// Frame metrics used where the window manager's frame is not known (the
// offscreen platform, or a window not yet framed): a fixed dialog frame of
// 3 pixels each side and a caption bar of 26 pixels, so that
// outer width = client width + 6 and outer height = client height + 32.
constexpr int kFrameBorder = 3;
constexpr int kCaptionHeight = 26;
constexpr int kIconSize = 32;
constexpr int kSmallIconSize = 16;

}  // namespace

extern "C" {

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr) {
        return FALSE;
    }
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL WINAPI IsRectEmpty(const RECT* rect) {
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    bool a_empty = IsRectEmpty(a);
    bool b_empty = IsRectEmpty(b);
    if (a_empty && b_empty) {
        SetRectEmpty(dest);
        return FALSE;
    }
    if (a_empty) {
        *dest = *b;
        return TRUE;
    }
    if (b_empty) {
        *dest = *a;
        return TRUE;
    }
    RECT r = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
    *dest = r;
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    RECT r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
              std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dest);
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) {
        return FALSE;
    }
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    return rect != nullptr && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                  ? QGuiApplication::primaryScreen()
                                  : nullptr;
            if (screen == nullptr) {
                return 0;
            }
            return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
        }
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kFrameBorder;
        case SM_CXICON:
        case SM_CYICON:
            return kIconSize;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return kSmallIconSize;
        default:
            return 0;
    }
}

}  // extern "C"

namespace orvik_ui {

namespace {

bool fixed_frames() {
    QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The frame of the last captioned window shown, for windows not shown yet.
bool g_frame_seen = false;
frame_metrics g_frame_seen_last = {0, 0, 0, 0};

}  // namespace

frame_metrics frame_of(const ui_window* w) {
    frame_metrics fixed = {kFrameBorder, kCaptionHeight + kFrameBorder, kFrameBorder, kFrameBorder};
    if (w == nullptr || w->widget == nullptr || !w->widget->isWindow()) {
        return {0, 0, 0, 0};
    }
    if (fixed_frames()) {
        return fixed;
    }
    // Once a window is on the screen its frame is the window manager's; with
    // no window manager there is none, and the outer rectangle is the client
    // rectangle.
    QWindow* handle = w->widget->windowHandle();
    if (handle != nullptr && handle->isExposed()) {
        QMargins m = handle->frameMargins();
        frame_metrics real = {m.left(), m.top(), m.right(), m.bottom()};
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
            g_frame_seen = true;
            g_frame_seen_last = real;
        }
        return real;
    }
    return g_frame_seen ? g_frame_seen_last : fixed;
}

bool system_move_available(const ui_window* w) {
    if (w == nullptr || w->widget == nullptr || !w->widget->isWindow() || fixed_frames()) {
        return false;
    }
    // The move is the window manager's: a window it has not framed has none.
    QWindow* handle = w->widget->windowHandle();
    return handle != nullptr && handle->isExposed() && !handle->frameMargins().isNull();
}

}  // namespace orvik_ui
