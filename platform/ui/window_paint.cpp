// Painting through the back buffer: the update region, the window the queue
// makes WM_PAINT for, Qt's paint event that shows the buffer, and the device
// context over the buffer.
#include "ui_internal.h"

#include "orvik_platform.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstring>
#include <map>
#include <memory>

namespace orvik_ui {

namespace {

// A paint context and the buffer it draws on, from BeginPaint to EndPaint. The
// buffer stays while the context does, even when the window replaces it or is
// destroyed.
struct live_paint {
    HWND window;
    std::shared_ptr<QImage> surface;
    QRect clip;
};

std::map<HDC, live_paint>& live_paints() {
    static auto* paints = new std::map<HDC, live_paint>;
    return *paints;
}

// WM_ERASEBKGND with a context over the back buffer clipped to `clip`; once
// sent, BeginPaint sends it no more.
void erase_background(ui_window* w, const QRect& clip) {
    std::shared_ptr<QImage> surface = w->back;
    if (surface == nullptr || surface->isNull()) {
        return;
    }
    HDC dc = orvik_create_surface_dc(reinterpret_cast<uint32_t*>(surface->bits()), surface->width(),
                                     surface->height(), static_cast<int>(surface->bytesPerLine() / 4));
    if (dc == nullptr) {
        return;
    }
    RECT r = rect_of(clip);
    orvik_set_clip_rect(dc, &r);
    HWND handle = w->handle;
    w->erase_pending = false;
    SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    DeleteDC(dc);
    ui_window* again = find_window(handle);
    if (again != nullptr && again->widget != nullptr) {
        again->widget->update(clip);
    }
}

}  // namespace

void resize_back_buffer(ui_window* w) {
    if (w->kind != window_kind::dialog || w->widget == nullptr) {
        return;
    }
    QSize size = w->widget->size();
    if (w->back != nullptr && w->back->size() == size) {
        return;
    }
    auto next = std::make_shared<QImage>(size, QImage::Format_RGB32);
    if (next->isNull() && !size.isEmpty()) {
        return;  // no memory for it: keep the old buffer
    }
    next->fill(face_color(w));
    QRegion kept;
    if (w->back != nullptr && !w->back->isNull()) {
        QPainter p(next.get());
        p.drawImage(0, 0, *w->back);
        kept = QRegion(QRect(QPoint(0, 0), w->back->size()));
    }
    w->back = std::move(next);
    // What the old buffer did not cover is exposed and must be painted.
    QRegion exposed = QRegion(QRect(QPoint(0, 0), size)) - kept;
    if (!exposed.isEmpty()) {
        w->update += exposed;
        w->erase_pending = true;
    }
    w->update &= QRegion(QRect(QPoint(0, 0), size));
}

dialog_widget::dialog_widget() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void dialog_widget::paintEvent(QPaintEvent* event) {
    ui_window* w = find_window(this);
    if (w != nullptr) {
        paint_window(w, event);
    }
}

void dialog_widget::resizeEvent(QResizeEvent*) {
    ui_window* w = find_window(this);
    if (w != nullptr) {
        resize_back_buffer(w);
        notify_geometry(w);
    }
}

void dialog_widget::moveEvent(QMoveEvent*) {
    if (ui_window* w = find_window(this)) {
        notify_geometry(w);
    }
}

void dialog_widget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        notify_activation();
    }
}

void dialog_widget::closeEvent(QCloseEvent* event) {
    // The close box is the system menu's Close; the dialog decides. A
    // disabled window (the owner of a modal one) takes no close request.
    event->ignore();
    ui_window* w = find_window(this);
    if (w != nullptr && IsWindowEnabled(w->handle)) {
        SendMessageA(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

bool dialog_widget::focusNextPrevChild(bool) {
    return true;
}

QColor face_color(const ui_window* w) {
    if (w != nullptr && w->widget != nullptr) {
        return w->widget->palette().color(QPalette::Window);
    }
    return QColor(0xF0, 0xF0, 0xF0);
}

// Qt's paint shows what the buffer holds; the program draws into the buffer
// only when WM_PAINT is dispatched (or UpdateWindow sends it), never from
// inside Qt's event processing.
void paint_window(ui_window* w, QPaintEvent* event) {
    busy_guard guard(w);
    resize_back_buffer(w);
    if (w->widget == nullptr || w->back == nullptr || w->back->isNull()) {
        return;
    }
    QPainter p(w->widget);
    for (const QRect& r : event->region()) {
        p.drawImage(r, *w->back, r);
    }
}

HWND window_to_paint(const std::function<bool(HWND)>& wanted) {
    for (HWND handle : top_level_windows()) {
        ui_window* w = find_window(handle);
        if (w != nullptr && w->kind == window_kind::dialog && w->widget != nullptr && !w->update.isEmpty() &&
            IsWindowVisible(handle) && wanted(handle)) {
            return handle;
        }
    }
    return nullptr;
}

}  // namespace orvik_ui

using namespace orvik_ui;

extern "C" {

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    QRect client = client_rect(w);
    if (w->kind != window_kind::dialog) {
        w->widget->update();
        return TRUE;
    }
    resize_back_buffer(w);
    QRect r = (rect != nullptr ? rect_of(*rect) : client) & client;
    if (!r.isEmpty()) {
        w->update += r;
        if (erase) {
            w->erase_pending = true;
        }
        w->widget->update(r);
        wake_queue();
    }
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND handle) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return FALSE;
    }
    // Past the queue: WM_PAINT goes to the procedure at once.
    if (w->kind == window_kind::dialog && !w->update.isEmpty() && w->widget->isVisible()) {
        SendMessageA(handle, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND handle, LPRECT rect, BOOL erase) {
    ui_window* w = find_window(handle);
    // A control's looks are the toolkit's: it keeps no update region of ours.
    QRect r = w != nullptr && w->kind == window_kind::dialog && w->widget != nullptr
                  ? w->update.boundingRect() & client_rect(w)
                  : QRect();
    if (rect != nullptr) {
        *rect = r.isEmpty() ? RECT{0, 0, 0, 0} : rect_of(r);
    }
    if (r.isEmpty()) {
        return FALSE;
    }
    if (erase && w->erase_pending) {
        erase_background(w, r);
    }
    return TRUE;
}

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
    std::shared_ptr<QImage> surface = w->back;
    HDC dc = surface == nullptr
                 ? nullptr
                 : orvik_create_surface_dc(reinterpret_cast<uint32_t*>(surface->bits()), surface->width(),
                                           surface->height(), static_cast<int>(surface->bytesPerLine() / 4));
    if (dc == nullptr) {
        if (outside_paint) {
            w->painting = false;
            w->paint_rect = QRect();
        }
        return nullptr;
    }
    orvik_set_clip_rect(dc, &clip);
    live_paints()[dc] = live_paint{handle, std::move(surface), w->paint_rect};
    paint->hdc = dc;
    paint->rcPaint = clip;
    if (w->erase_pending) {
        w->erase_pending = false;
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    if (outside_paint) {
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
    auto& paints = live_paints();
    auto it = paints.find(paint->hdc);
    if (it == paints.end()) {
        DeleteDC(paint->hdc);
        return TRUE;
    }
    live_paint done = std::move(it->second);
    paints.erase(it);
    DeleteDC(paint->hdc);
    // The window changed its buffer while the context drew on the old one:
    // what was drawn, inside the clip, goes over to the new one.
    ui_window* w = find_window(done.window);
    if (w != nullptr && w->back != nullptr && w->back != done.surface && w->widget != nullptr) {
        QRect r = done.clip & QRect(QPoint(0, 0), w->back->size()) & done.surface->rect();
        if (!r.isEmpty()) {
            QPainter p(w->back.get());
            p.drawImage(r.topLeft(), *done.surface, r);
            w->widget->update(r);
        }
    }
    return TRUE;
}

}  // extern "C"
