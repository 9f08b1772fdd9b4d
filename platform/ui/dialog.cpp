// The windows of a dialog template: the dialog's widget and its controls',
// their placement in dialog units, destruction, and the focus a modal window
// takes and gives back.
#include "ui_internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace orvik_ui {

namespace {

// A horizontal dialog unit is a quarter of the base width, a vertical one an
// eighth of the base height.
const int kUnitsPerBaseX = 4;
const int kUnitsPerBaseY = 8;

// A push button that marks the focus as the platform does, with a dotted
// rectangle inside its edge; the style marks the default button.
class push_button : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (hasFocus()) {
            QPainter p(this);
            QPen pen(palette().color(QPalette::ButtonText));
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawRect(rect().adjusted(3, 3, -4, -4));
        }
    }
};

// Dialog units to pixels with the dialog font's base units, rounded as the
// platform's MulDiv rounds.
int units(int value, int base, int divisor) {
    long long n = static_cast<long long>(value) * base;
    return static_cast<int>(n >= 0 ? (n + divisor / 2) / divisor : -((-n + divisor / 2) / divisor));
}

QRect dialog_rect(const ui_window* w, int x, int y, int cx, int cy) {
    return QRect(units(x, w->base_x, kUnitsPerBaseX), units(y, w->base_y, kUnitsPerBaseY),
                 units(cx, w->base_x, kUnitsPerBaseX), units(cy, w->base_y, kUnitsPerBaseY));
}

QString font_family(const char* face) {
    QString name = from_ansi(face);
    // The platform's Japanese UI faces and their metric matches on Debian.
    if (name == QString::fromUtf8("ＭＳ Ｐゴシック") || name == QLatin1String("MS PGothic") ||
        name == QLatin1String("MS UI Gothic")) {
        return QStringLiteral("IPAPGothic");
    }
    if (name == QString::fromUtf8("ＭＳ ゴシック") || name == QLatin1String("MS Gothic")) {
        return QStringLiteral("IPAGothic");
    }
    if (name == QString::fromUtf8("ＭＳ Ｐ明朝") || name == QLatin1String("MS PMincho")) {
        return QStringLiteral("IPAPMincho");
    }
    if (name == QString::fromUtf8("ＭＳ 明朝") || name == QLatin1String("MS Mincho")) {
        return QStringLiteral("IPAMincho");
    }
    return name;
}

void set_font(ui_window* w, const ORVIK_DIALOG_TEMPLATE* t) {
    QFont font = QApplication::font();
    if (t->font_face != nullptr && *t->font_face != '\0') {
        font = QFont(font_family(t->font_face));
    }
    if (t->font_size > 0) {
        font.setPointSize(t->font_size);
    }
    w->font = font;
    QFontMetrics metrics(font);
    // The average width of the alphabet, rounded, and the font's height.
    int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    w->base_x = (width / 26 + 1) / 2;
    w->base_y = metrics.height();
    if (w->base_x <= 0) {
        w->base_x = 1;
    }
    if (w->base_y <= 0) {
        w->base_y = 1;
    }
}

bool same_class(const char* a, const char* b) {
    if (a == nullptr) {
        return false;
    }
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char ca = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        if (ca != *b) {
            return false;
        }
    }
    return *a == *b;
}

QWidget* make_button(QWidget* parent, const ORVIK_DIALOG_ITEM& item) {
    auto* button = new push_button(parent);
    set_button_text(button, from_ansi(item.text));
    // Enter and Tab belong to the dialog's keyboard handling alone.
    button->setAutoDefault(false);
    button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A static control: an icon (which takes the icon's size) or a text.
QLabel* make_static(QWidget* parent, const ORVIK_DIALOG_ITEM& item, QRect& r, HICON& icon,
                    window_kind& kind) {
    auto* label = new QLabel(parent);
    // Statics take no clicks: they reach the dialog.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFocusPolicy(Qt::NoFocus);
    if ((item.style & SS_TYPEMASK) == SS_ICON) {
        HICON loaded = LoadIconA(GetModuleHandleW(nullptr), MAKEINTRESOURCEA(item.resource_id));
        QImage image = icon_image(loaded);
        if (!image.isNull()) {
            label->setPixmap(QPixmap::fromImage(image));
            icon = loaded;
            r.setSize(image.size());
        }
        kind = window_kind::static_icon;
        return label;
    }
    label->setText(control_text(from_ansi(item.text), (item.style & SS_NOPREFIX) != 0));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | ((item.style & SS_TYPEMASK) == SS_CENTER  ? Qt::AlignHCenter
                                        : (item.style & SS_TYPEMASK) == SS_RIGHT ? Qt::AlignRight
                                                                                 : Qt::AlignLeft));
    kind = window_kind::static_text;
    return label;
}

bool add_control(ui_window* dialog, const ORVIK_DIALOG_ITEM& item) {
    HICON static_icon = nullptr;
    QWidget* widget = nullptr;
    window_kind kind = window_kind::button;
    QRect r = dialog_rect(dialog, item.x, item.y, item.cx, item.cy);
    if (same_class(item.class_name, "BUTTON")) {
        widget = make_button(dialog->widget, item);
    } else if (same_class(item.class_name, "STATIC")) {
        widget = make_static(dialog->widget, item, r, static_icon, kind);
    } else {
        return false;
    }
    widget->setGeometry(r);
    widget->setEnabled((item.style & WS_DISABLED) == 0);
    widget->setVisible((item.style & WS_VISIBLE) != 0);
    ui_window* c = add_window(kind, widget);
    c->parent = dialog;
    c->id = item.id;
    c->style = item.style;
    c->text = from_ansi(item.text);
    c->icon_big = static_icon;
    c->proc = control_procedure(kind, dialog->unicode);
    remember_geometry(c);
    c->unicode = dialog->unicode;
    if (kind == window_kind::button && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
        dialog->default_id == 0) {
        dialog->default_id = item.id;
    }
    dialog->children.push_back(c);
    if (kind == window_kind::button) {
        // The toolkit's own click (an accessibility tool's, say) is BM_CLICK;
        // the user's input never reaches the widget.
        HWND button_handle = c->handle;
        QObject::connect(static_cast<QPushButton*>(widget), &QPushButton::clicked,
                         [button_handle]() { SendMessageW(button_handle, BM_CLICK, 0, 0); });
    }
    return true;
}

bool is_push_button(const ui_window* c) {
    DWORD type = c->style & BS_TYPEMASK;
    return c->kind == window_kind::button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

void show_default_button(ui_window* dialog) {
    if (dialog == nullptr || dialog->kind != window_kind::dialog) {
        return;
    }
    ui_window* focus = find_window(GetFocus());
    bool on_button = focus != nullptr && focus->parent == dialog && is_push_button(focus);
    for (ui_window* c : dialog->children) {
        if (!is_push_button(c)) {
            continue;
        }
        bool is_default = on_button ? c == focus : c->id == dialog->default_id;
        c->style =
            (c->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (auto* button = qobject_cast<QPushButton*>(c->widget.data())) {
            button->setDefault(is_default);
        }
    }
}

namespace {

ui_window* dialog_of(QWidget* widget) {
    ui_window* w = window_of_widget(widget);
    return w != nullptr && w->parent != nullptr ? w->parent : w;
}

}  // namespace

ui_window* first_tab_stop(ui_window* dialog) {
    for (ui_window* c : dialog->children) {
        if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && c->widget &&
            c->widget->isEnabled()) {
            return c;
        }
    }
    return nullptr;
}

namespace {

bool can_take_focus(const ui_window* c) {
    return (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && c->widget != nullptr &&
           c->widget->isEnabled() && c->widget->focusPolicy() != Qt::NoFocus;
}

}  // namespace

ui_window* focus_target(ui_window* dialog) {
    ui_window* saved = find_window(dialog->saved_focus);
    if (saved != nullptr && saved->parent == dialog && can_take_focus(saved)) {
        return saved;
    }
    if (ui_window* first = first_tab_stop(dialog)) {
        return first;
    }
    for (ui_window* c : dialog->children) {
        if (can_take_focus(c)) {
            return c;
        }
    }
    return nullptr;
}

void track_focus_marks() {
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app) == nullptr || app->property("orvik_focus_marks").toBool()) {
        return;
    }
    app->setProperty("orvik_focus_marks", true);
    QObject::connect(
        static_cast<QApplication*>(app), &QApplication::focusChanged, app,
        [](QWidget* old_focus, QWidget* new_focus) {
            ui_window* lost = window_of_widget(old_focus);
            ui_window* got = window_of_widget(new_focus);
            HWND lost_handle = lost != nullptr ? lost->handle : nullptr;
            HWND got_handle = got != nullptr ? got->handle : nullptr;
            // The window losing the focus hears it first.
            if (lost_handle != got_handle) {
                if (lost_handle != nullptr) {
                    SendMessageW(lost_handle, WM_KILLFOCUS, reinterpret_cast<WPARAM>(got_handle), 0);
                }
                if (got_handle != nullptr && IsWindow(got_handle)) {
                    SendMessageW(got_handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(lost_handle), 0);
                }
            }
            ui_window* before = dialog_of(old_focus);
            ui_window* now = dialog_of(new_focus);
            show_default_button(before);
            if (now != before) {
                show_default_button(now);
            }
        });
}

namespace {

// The decorations the style asks for and no others: the window manager would
// otherwise add its defaults.
Qt::WindowFlags window_flags(const ORVIK_DIALOG_TEMPLATE* t, bool owned) {
    Qt::WindowFlags flags = (t->ex_style & WS_EX_APPWINDOW) || !owned ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((t->style & WS_CAPTION) != WS_CAPTION) {
        return flags | Qt::FramelessWindowHint;
    }
    flags |= Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (t->style & WS_MINIMIZEBOX) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if (t->style & WS_MAXIMIZEBOX) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    return flags;
}

// The template places the outer window: on the screen, or from the owner's
// client area; centred when asked. Returns the client rectangle.
QRect place_from_template(ui_window* w, const ORVIK_DIALOG_TEMPLATE* t, ui_window* owner) {
    QWidget* owner_widget = owner != nullptr ? owner->widget.data() : nullptr;
    QRect client = dialog_rect(w, t->x, t->y, t->cx, t->cy);
    frame_metrics m = frame_of(w);
    QPoint origin(0, 0);
    if (owner != nullptr && !(t->style & DS_ABSALIGN)) {
        origin = client_origin(owner);
    }
    QPoint outer = origin + client.topLeft();
    if (t->style & DS_CENTER) {
        outer = centred_position(
            owner_widget, QSize(client.width() + m.left + m.right, client.height() + m.top + m.bottom));
    }
    place_top_level(w, QRect(outer.x() + m.left, outer.y() + m.top, client.width(), client.height()));
    remember_geometry(w);
    return client;
}

}  // namespace

HWND create_dialog(const ORVIK_DIALOG_TEMPLATE* t, HWND owner, bool unicode) {
    ui_window* owner_window = find_window(owner);
    QWidget* owner_widget = owner_window != nullptr ? owner_window->widget.data() : nullptr;
    auto* widget = new dialog_widget;
    ui_window* w = add_window(window_kind::dialog, widget);
    w->dialog_template = t;
    w->style = t->style;
    w->ex_style = t->ex_style;
    w->owner = owner_window != nullptr ? owner : nullptr;
    w->unicode = unicode;
    w->proc = unicode ? &DefDlgProcW : &DefDlgProcA;

    Qt::WindowFlags flags = window_flags(t, owner_widget != nullptr);
    if (owner_widget != nullptr) {
        widget->setParent(owner_widget, flags);
    } else {
        widget->setWindowFlags(flags);
    }
    widget->setWindowTitle(from_ansi(t->caption));

    set_font(w, t);
    widget->setFont(w->font);
    QRect client = place_from_template(w, t, owner_window);

    for (int i = 0; i < t->item_count; ++i) {
        if (!add_control(w, t->items[i])) {
            remove_window(w);
            return nullptr;
        }
    }
    // The whole client area is to be painted when first shown.
    w->back = std::make_shared<QImage>(client.size(), QImage::Format_RGB32);
    w->back->fill(face_color(w));
    w->update = QRegion(QRect(QPoint(0, 0), client.size()));
    w->erase_pending = true;
    return w->handle;
}

namespace {

// The top-level windows `owner` owns, in the order they were made.
std::vector<HWND> owned_windows(HWND owner) {
    std::vector<HWND> out;
    for (HWND h : top_level_windows()) {
        ui_window* w = find_window(h);
        if (w != nullptr && w->owner == owner && w->kind != window_kind::menu) {
            out.push_back(h);
        }
    }
    return out;
}

// WM_DESTROY goes to the window before its children, WM_NCDESTROY to the
// children before the window.
void send_destroy_messages(HWND handle) {
    std::vector<HWND> children;
    if (ui_window* w = find_window(handle)) {
        for (ui_window* c : w->children) {
            children.push_back(c->handle);
        }
    }
    SendMessageW(handle, WM_DESTROY, 0, 0);
    for (HWND c : children) {
        SendMessageW(c, WM_DESTROY, 0, 0);
    }
    children.push_back(handle);
    for (HWND c : children) {
        if (IsWindow(c)) {
            SendMessageW(c, WM_NCDESTROY, 0, 0);
        }
        drop_messages(c);
        kill_window_timers(c);
    }
}

}  // namespace

bool destroy_window(ui_window* w) {
    if (w->destroying || !w->alive) {
        return true;
    }
    HWND handle = w->handle;
    busy_guard guard(w);
    w->destroying = true;
    if (cbt_refuses_destruction(handle)) {
        w->destroying = false;
        return false;
    }
    if (!w->alive) {
        return true;
    }
    // Hidden without WM_SHOWWINDOW, as the platform hides a window it destroys.
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (w->widget != nullptr) {
        w->widget->hide();
    }
    // The windows it owns go first, each whole.
    for (HWND owned : owned_windows(handle)) {
        if (ui_window* o = find_window(owned)) {
            destroy_window(o);
        }
    }
    send_destroy_messages(handle);
    auto& stack = modal_stack();
    stack.erase(std::remove(stack.begin(), stack.end(), handle), stack.end());
    // A loop waiting for this window's end looks again.
    PostMessageW(nullptr, WM_NULL, 0, 0);
    if (w->alive) {
        covered_focus covered = w->covered;
        remove_window(w);
        give_back_focus(covered);
    }
    return true;
}

covered_focus remember_focus(HWND owner) {
    covered_focus covered;
    covered.window = GetActiveWindow();
    if (covered.window == nullptr) {
        covered.window = IsWindow(owner) ? owner : nullptr;
    }
    HWND focus = GetFocus();
    if (focus != nullptr && covered.window != nullptr &&
        (focus == covered.window || IsChild(covered.window, focus))) {
        covered.focus = focus;
    }
    return covered;
}

void give_back_focus(const covered_focus& covered) {
    ui_window* w = find_window(covered.window);
    if (w == nullptr || w->widget == nullptr) {
        return;
    }
    QWidget* top = w->widget->window();
    if (!top->isVisible()) {
        return;
    }
    // A window a modal one still shuts out takes no activation; a WH_CBT
    // hook is asked first, as for every activation.
    if (!IsWindowEnabled(covered.window) || cbt_refuses_activation(covered.window, GetActiveWindow())) {
        return;
    }
    HWND focus = nullptr;
    if (covered.focus != nullptr && covered.focus != covered.window &&
        IsChild(covered.window, covered.focus) && IsWindowVisible(covered.focus) &&
        IsWindowEnabled(covered.focus)) {
        focus = covered.focus;
    } else if (w->kind == window_kind::dialog) {
        // The dialog hands it on (WM_SETFOCUS), or keeps it with no control.
        focus = covered.window;
    }
    // The window system is asked; where the toolkit allows, its own idea of
    // the active window follows at once, so that the next key reaches it
    // (otherwise once the window system's activation has been delivered).
    top->activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(top);
#endif
    if (focus != nullptr) {
        SetFocus(focus);
    }
}

}  // namespace orvik_ui
