// Message boxes: a real modal QMessageBox with the caption, the text and the
// buttons the type asks for.
#include "ui_internal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace orvik_ui {

std::vector<HWND>& modal_stack() {
    static std::vector<HWND>* stack = new std::vector<HWND>;
    return *stack;
}

}  // namespace orvik_ui

using namespace orvik_ui;

namespace {

struct button_def {
    int id;
    const char* text;  // UTF-8
    QMessageBox::ButtonRole role;
};

std::vector<button_def> buttons_for(UINT type) {
    const button_def ok = {IDOK, "OK", QMessageBox::AcceptRole};
    const button_def cancel = {IDCANCEL, "キャンセル", QMessageBox::RejectRole};
    const button_def yes = {IDYES, "はい(&Y)", QMessageBox::YesRole};
    const button_def no = {IDNO, "いいえ(&N)", QMessageBox::NoRole};
    const button_def retry = {IDRETRY, "再試行(&R)", QMessageBox::AcceptRole};
    const button_def abort = {IDABORT, "中止(&A)", QMessageBox::RejectRole};
    const button_def ignore = {IDIGNORE, "無視(&I)", QMessageBox::AcceptRole};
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

QMessageBox::Icon icon_for(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The box's procedure: WM_COMMAND with a button's identifier answers it with
// that button, as a click would.
LRESULT CALLBACK message_box_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) {
        ui_window* w = find_window(handle);
        auto* box = w != nullptr ? qobject_cast<QMessageBox*>(w->widget.data()) : nullptr;
        if (box != nullptr) {
            for (QAbstractButton* b : box->buttons()) {
                if (b->property("orvik_id").toInt() == static_cast<int>(LOWORD(wparam))) {
                    b->click();
                    break;
                }
            }
        }
        return 0;
    }
    return DefWindowProcW(handle, message, wparam, lparam);
}

struct box_buttons {
    std::vector<std::pair<QAbstractButton*, int>> ids;
    int escape_id = 0;  // 0: the box cannot be dismissed
};

// The box, its text and its buttons, in the dialogs' font.
QMessageBox* make_box(QWidget* parent, const QString& body, const QString& caption_text, UINT type,
                      box_buttons& buttons) {
    auto* box = new QMessageBox(parent);
    // The platform's message font, the dialogs' own: digits and kana of one
    // text then come from the same face.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSize(9);
    box->setFont(font);
    box->setWindowTitle(caption_text);
    box->setTextFormat(Qt::PlainText);
    box->setText(body);
    box->setIcon(icon_for(type));
    for (const button_def& def : buttons_for(type)) {
        QPushButton* b = box->addButton(QString::fromUtf8(def.text), def.role);
        buttons.ids.push_back({b, def.id});
        b->setProperty("orvik_id", def.id);
        if (def.id == IDCANCEL) {
            buttons.escape_id = def.id;
        }
    }
    box->setDefaultButton(static_cast<QPushButton*>(buttons.ids.front().first));
    // A box with OK alone closes with OK on Escape too, as on the platform;
    // one without Cancel (or OK alone) cannot be dismissed at all.
    if ((type & MB_TYPEMASK) == MB_OK) {
        buttons.escape_id = IDOK;
    }
    for (const auto& entry : buttons.ids) {
        if (entry.second == buttons.escape_id) {
            box->setEscapeButton(entry.first);
        }
    }
    if (buttons.escape_id == 0) {
        box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    box->setProperty("orvik_escapable", buttons.escape_id != 0);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// The box at its own size, centred over its owner (else the screen), so that
// an activation hook sees the rectangle it will have.
void lay_out(QMessageBox* box, QWidget* parent) {
    box->adjustSize();
    box->move(centred_position(parent, box->size()));
}

void announce_to_seam(QMessageBox* box, HWND handle) {
    test_hooks* h = hooks();
    if (h == nullptr || !h->modal_shown) {
        return;
    }
    QMetaObject::invokeMethod(
        box,
        [handle]() {
            ui_window* shown = find_window(handle);
            test_hooks* later = hooks();
            if (shown != nullptr && later != nullptr && later->modal_shown) {
                later->modal_shown(shown);
            }
        },
        Qt::QueuedConnection);
}

// The box's own modal loop, as the platform's: every message of the thread
// is dispatched meanwhile, after the message filter (MSGF_MESSAGEBOX); the
// box's own keys are Qt's, after the filter too.
void run_box(QPointer<QMessageBox> box, const bool& done) {
    while (!done && box != nullptr) {
        MSG msg;
        if (!next_message(&msg)) {
            break;
        }
        if (!CallMsgFilterW(&msg, MSGF_MESSAGEBOX)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

int answer_of(const QMessageBox* box, const box_buttons& buttons) {
    int result = buttons.escape_id != 0 ? buttons.escape_id : buttons.ids.front().second;
    if (box != nullptr) {
        for (const auto& entry : buttons.ids) {
            if (entry.first == box->clickedButton()) {
                result = entry.second;
            }
        }
    }
    return result;
}

int message_box(HWND owner, const QString& body, const QString& caption_text, UINT type) {
    if (test_hooks* h = hooks()) {
        if (h->message_box) {
            h->message_box(to_ansi(caption_text), to_ansi(body));
        }
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;  // no desktop to show it on
    }
    covered_focus covered = remember_focus(owner);
    ui_window* owner_window = find_window(owner);
    QWidget* parent =
        owner_window != nullptr && owner_window->widget != nullptr ? owner_window->widget->window() : nullptr;
    // The owner's window takes no input while the box runs, as under a modal dialog.
    HWND shut_out = owner_window != nullptr ? top_of(owner_window)->handle : nullptr;
    bool disabled = shut_out != nullptr && IsWindowEnabled(shut_out);
    box_buttons buttons;
    QPointer<QMessageBox> box = make_box(parent, body, caption_text, type, buttons);
    ui_window* w = add_window(window_kind::message_box, box);
    w->owner = owner_window != nullptr ? owner : nullptr;
    w->proc = &message_box_proc;
    w->unicode = true;
    HWND handle = w->handle;
    modal_stack().push_back(handle);
    announce_to_seam(box, handle);
    bool done = false;
    // The owner comes back as the box is answered, before it hides.
    QObject::connect(box, &QMessageBox::buttonClicked, [&disabled, shut_out]() {
        if (disabled) {
            disabled = false;
            EnableWindow(shut_out, TRUE);
        }
    });
    QObject::connect(box, &QDialog::finished, [&done]() {
        done = true;
        PostMessageW(nullptr, WM_NULL, 0, 0);  // wakes the loop
    });
    if (disabled) {
        EnableWindow(shut_out, FALSE);
    }
    lay_out(box, parent);
    // The box is shown whatever a CBT hook answers: it is the platform's own.
    cbt_refuses_activation(handle, GetActiveWindow());
    if (box != nullptr) {
        box->show();
    }
    run_box(box, done);
    int result = answer_of(box, buttons);
    if (disabled) {
        EnableWindow(shut_out, TRUE);
    }
    auto& stack = modal_stack();
    stack.erase(std::remove(stack.begin(), stack.end(), handle), stack.end());
    if (ui_window* again = find_window(handle)) {
        remove_window(again);
    }
    delete box.data();
    give_back_focus(covered);
    return result;
}

}  // namespace

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return message_box(owner, from_ansi(text),
                       caption != nullptr ? from_ansi(caption) : QString::fromUtf8("エラー"), type);
}

extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return message_box(owner, from_wide(text),
                       caption != nullptr ? from_wide(caption) : QString::fromUtf8("エラー"), type);
}
