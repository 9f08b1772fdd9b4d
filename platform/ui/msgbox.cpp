// Message boxes as the platform makes them: a dialog of the dialog manager
// from a template built here, its text in static 0xFFFF, the icon the type
// asks for and its buttons, laid out to the text before it is shown, and run
// by the dialog manager's modal loop with the MSGF_MESSAGEBOX filter.
#include "ui_internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <algorithm>

using namespace orvik_ui;

namespace {

// The platform's identifiers of the box's text and icon.
const int kTextId = 0xFFFF;
const int kIconId = 20;

struct button_def {
    int id;
    const char16_t* text;
};

std::vector<button_def> buttons_for(UINT type) {
    const button_def ok = {IDOK, u"OK"};
    const button_def cancel = {IDCANCEL, u"キャンセル"};
    const button_def yes = {IDYES, u"はい(&Y)"};
    const button_def no = {IDNO, u"いいえ(&N)"};
    const button_def retry = {IDRETRY, u"再試行(&R)"};
    const button_def abort = {IDABORT, u"中止(&A)"};
    const button_def ignore = {IDIGNORE, u"無視(&I)"};
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {ok, cancel};
        case MB_ABORTRETRYIGNORE:
            return {abort, retry, ignore};
        case MB_YESNOCANCEL:
            return {yes, no, cancel};
        case MB_YESNO:
            return {yes, no};
        case MB_RETRYCANCEL:
            return {retry, cancel};
        default:
            return {ok};
    }
}

QStyle::StandardPixmap icon_for(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QStyle::SP_MessageBoxCritical;
        case MB_ICONQUESTION:
            return QStyle::SP_MessageBoxQuestion;
        case MB_ICONEXCLAMATION:
            return QStyle::SP_MessageBoxWarning;
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

bool has_icon(UINT type) {
    UINT icon = type & MB_ICONMASK;
    return icon == MB_ICONHAND || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION ||
           icon == MB_ICONASTERISK;
}

// What the box's procedure knows of its box.
struct box_request {
    UINT type = 0;
    QString text;
    QString caption;
    std::vector<button_def> buttons;
    size_t default_button = 0;
    // The answer of Escape and the close box; 0 where the platform allows
    // neither: only a box with Cancel, or with OK alone, can be dismissed.
    int escape_answer = 0;
    // MB_TASKMODAL without an owner: the thread's windows it shut out.
    std::vector<HWND> shut_out;
};

box_request request_for(const QString& text, const QString& caption, UINT type) {
    box_request r;
    r.type = type;
    r.text = text;
    r.caption = caption;
    r.buttons = buttons_for(type);
    size_t wanted = (type & MB_DEFMASK) >> 8;
    r.default_button = wanted < r.buttons.size() ? wanted : 0;
    for (const button_def& b : r.buttons) {
        if (b.id == IDCANCEL) {
            r.escape_answer = IDCANCEL;
        }
    }
    if ((type & MB_TYPEMASK) == MB_OK) {
        r.escape_answer = IDOK;
    }
    return r;
}

// The template: the icon, the text and the buttons, placed once the text is
// measured; their texts are set then too (they need not be CP932).
struct box_template {
    std::vector<ORVIK_DIALOG_ITEM> items;
    ORVIK_DIALOG_TEMPLATE dialog = {};
};

void make_template(const box_request& r, box_template& t) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    if (has_icon(r.type)) {
        t.items.push_back({"STATIC", "", 0, kIconId, child | SS_ICON, 0, 0, 0, 0});
    }
    t.items.push_back({"STATIC", "", 0, kTextId, child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0});
    for (size_t i = 0; i < r.buttons.size(); ++i) {
        DWORD style = child | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                      (i == r.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.items.push_back({"BUTTON", "", 0, r.buttons[i].id, style, 0, 0, 0, 0});
    }
    t.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    if (r.type & (MB_TOPMOST | MB_SYSTEMMODAL)) {
        t.dialog.ex_style = WS_EX_TOPMOST;
    }
    t.dialog.caption = "";
    // The platform's message font, the dialogs' own: digits and kana of one
    // text then come from the same face.
    t.dialog.font_size = 9;
    t.dialog.font_face = "MS PGothic";
    t.dialog.items = t.items.data();
    t.dialog.item_count = static_cast<int>(t.items.size());
}

void set_texts(HWND box, const box_request& r) {
    set_window_text(find_window(box), r.caption);
    set_window_text(find_window(GetDlgItem(box, kTextId)), r.text);
    for (const button_def& b : r.buttons) {
        set_window_text(find_window(GetDlgItem(box, b.id)), QString::fromUtf16(b.text));
    }
    ui_window* icon = find_window(GetDlgItem(box, kIconId));
    auto* label = icon != nullptr ? qobject_cast<QLabel*>(icon->widget.data()) : nullptr;
    if (label != nullptr) {
        int side = GetSystemMetrics(SM_CXICON);
        label->setPixmap(QApplication::style()->standardIcon(icon_for(r.type)).pixmap(side, side));
    }
}

// Dialog units of the box's font to pixels.
int units_x(const ui_window* w, int n) {
    return (n * w->base_x + 2) / 4;
}
int units_y(const ui_window* w, int n) {
    return (n * w->base_y + 4) / 8;
}

// The box fitted to its text, the buttons in a row centred below it, the
// whole centred over the owner (else the screen) before it is shown.
void lay_out(HWND box, const box_request& r) {
    ui_window* w = find_window(box);
    QFontMetrics metrics(w->font);
    const int margin_x = units_x(w, 8);
    const int margin_y = units_y(w, 8);
    QSize icon = has_icon(r.type) ? QSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)) : QSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    int widest = screen != nullptr ? screen->availableGeometry().width() * 3 / 4 : 600;
    QRect text = metrics.boundingRect(QRect(0, 0, widest, 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs,
                                      r.text.isEmpty() ? QStringLiteral(" ") : r.text);
    int button_w = units_x(w, 50);
    for (const button_def& b : r.buttons) {
        button_w =
            std::max(button_w, metrics.horizontalAdvance(control_text(QString::fromUtf16(b.text), false)) +
                                   units_x(w, 8));
    }
    const int button_h = units_y(w, 14);
    const int gap = units_x(w, 4);
    const int count = static_cast<int>(r.buttons.size());
    const int row = count * button_w + (count - 1) * gap;
    const int text_x = margin_x + (icon.isValid() ? icon.width() + margin_x : 0);
    const int content_h = std::max(icon.isValid() ? icon.height() : 0, text.height());
    const int client_w = std::max(text_x + text.width() + margin_x, row + 2 * margin_x);
    const int client_h = margin_y + content_h + margin_y + button_h + margin_y;
    if (icon.isValid()) {
        MoveWindow(GetDlgItem(box, kIconId), margin_x, margin_y, icon.width(), icon.height(), FALSE);
    }
    MoveWindow(GetDlgItem(box, kTextId), text_x, margin_y + (content_h - text.height()) / 2, text.width() + 1,
               text.height(), FALSE);
    int x = (client_w - row) / 2;
    for (const button_def& b : r.buttons) {
        MoveWindow(GetDlgItem(box, b.id), x, client_h - margin_y - button_h, button_w, button_h, FALSE);
        x += button_w + gap;
    }
    frame_metrics m = frame_of(w);
    QSize outer(client_w + m.left + m.right, client_h + m.top + m.bottom);
    ui_window* owner = find_window(w->owner);
    QPoint at = centred_position(owner != nullptr ? owner->widget.data() : nullptr, outer);
    MoveWindow(box, at.x(), at.y(), outer.width(), outer.height(), FALSE);
}

// The window manager's decorations the box's type allows.
void set_decorations(HWND box, const box_request& r) {
    ui_window* w = find_window(box);
    if (w == nullptr || w->widget == nullptr) {
        return;
    }
    // For tools that look at the toolkit's windows (the package check).
    w->widget->setObjectName(QStringLiteral("message_box"));
    if (r.escape_answer == 0) {
        w->widget->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    if (r.type & (MB_TOPMOST | MB_SYSTEMMODAL)) {
        w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
}

void init_box(HWND box, box_request& r) {
    if (ui_window* w = find_window(box)) {
        w->message_box = true;
        w->dialog_user = reinterpret_cast<LONG_PTR>(&r);
    }
    set_texts(box, r);
    set_decorations(box, r);
    lay_out(box, r);
    SetFocus(GetDlgItem(box, r.buttons[r.default_button].id));
    if (has_icon(r.type)) {
        ring_box_sound(r.type & MB_ICONMASK);
    }
}

// The windows come back before the box hides, as its owner does.
void answer_box(HWND box, box_request& r, int answer) {
    for (HWND h : r.shut_out) {
        EnableWindow(h, TRUE);
    }
    r.shut_out.clear();
    EndDialog(box, answer);
}

// MB_TASKMODAL with no owner shuts out every top-level window of the thread.
void shut_out_thread(box_request& r) {
    for (HWND h : top_level_windows()) {
        ui_window* w = find_window(h);
        if (w != nullptr && w->kind == window_kind::dialog && IsWindowEnabled(h)) {
            EnableWindow(h, FALSE);
            r.shut_out.push_back(h);
        }
    }
}

INT_PTR CALLBACK message_box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        init_box(box, *reinterpret_cast<box_request*>(lparam));
        return FALSE;  // the focus is on the default button already
    }
    ui_window* w = find_window(box);
    if (message != WM_COMMAND || w == nullptr || w->dialog_user == 0) {
        return FALSE;
    }
    box_request& r = *reinterpret_cast<box_request*>(w->dialog_user);
    int id = LOWORD(wparam);
    if (id == IDCANCEL && r.escape_answer != 0) {
        answer_box(box, r, r.escape_answer);
        return TRUE;
    }
    for (const button_def& b : r.buttons) {
        if (b.id == id) {
            answer_box(box, r, id);
            return TRUE;
        }
    }
    return TRUE;  // Escape or the close box in a box that cannot be dismissed
}

int message_box(HWND owner, const QString& text, const QString& caption, UINT type) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;  // no desktop to show it on
    }
    // The box is owned by the top-level window of the window named.
    ui_window* owner_window = find_window(owner);
    HWND top = owner_window != nullptr ? top_of(owner_window)->handle : nullptr;
    box_request request = request_for(text, caption, type);
    box_template t;
    make_template(request, t);
    if (top == nullptr && (type & MB_TASKMODAL)) {
        shut_out_thread(request);
    }
    INT_PTR answer = dialog_box_indirect(&t.dialog, top, &message_box_proc,
                                         reinterpret_cast<LPARAM>(&request), true, MSGF_MESSAGEBOX);
    for (HWND h : request.shut_out) {
        EnableWindow(h, TRUE);  // the box went another way
    }
    return answer > 0 ? static_cast<int>(answer) : 0;
}

}  // namespace

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return message_box(owner, from_ansi(text),
                       caption != nullptr ? from_ansi(caption) : QString::fromUtf16(u"エラー"), type);
}

extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return message_box(owner, from_wide(text),
                       caption != nullptr ? from_wide(caption) : QString::fromUtf16(u"エラー"), type);
}
