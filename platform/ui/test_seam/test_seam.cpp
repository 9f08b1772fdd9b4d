// The test seam (orvik_ui_seam.h): dialogs in-process, input through Qt's
// normal delivery, pixels as shown, message boxes answered and recorded.
#include "orvik_ui_seam.h"
#include "script_runner.h"
#include "ui_internal.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>

using namespace orvik_ui;
using orvik_test_seam::wait_for_loop;

namespace {

// Guards the one-time part of orvik_test_init: the application object and the hook table. Start-up
// and the draining of WM_QUIT run on each call.
bool g_initialised = false;
QApplication* g_app = nullptr;
// QApplication keeps a reference to the argument count and the pointer to the arguments, so both
// need static storage, and the name is a writable array because Qt takes char**.
int g_argc = 1;
char g_arg0[] = "orvik_test";
char* g_argv[] = {g_arg0, nullptr};

struct queued_script {
    int token;
    std::function<void(HWND)> run;
};
std::deque<queued_script> g_scripts;
int g_next_token = 1;
std::vector<std::pair<std::string, std::string>> g_boxes;
std::vector<UINT> g_dialogs;
const orvik_test_framework_calls* g_framework = nullptr;
UINT g_menu_choice = 0;
bool g_menu_choice_found = false;
std::deque<std::function<bool(const std::string&, const std::string&, std::string&)>> g_save_answers;
std::vector<std::string> g_save_dialogs;

void answer(ui_window* w) {
    HWND handle = w->handle;
    if (w->ended || w->destroying) {
        return;
    }
    if (w->message_box) {
        // Its first button, as a click on it would answer.
        HWND first = nullptr;
        for (HWND c = GetWindow(handle, GW_CHILD); c != nullptr && first == nullptr;
             c = GetWindow(c, GW_HWNDNEXT)) {
            if (find_window(c)->kind == window_kind::button) {
                first = c;
            }
        }
        if (first != nullptr) {
            SendMessageW(handle, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(first), BN_CLICKED),
                         reinterpret_cast<LPARAM>(first));
        }
        return;
    }
    if (g_framework == nullptr || g_framework->end_dialog == nullptr ||
        !g_framework->end_dialog(handle, IDCANCEL)) {
        EndDialog(handle, IDCANCEL);
    }
}

std::string text_of(HWND window) {
    char text[4096] = {0};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A message box as the platform shows it: the caption, and the text of its
// static 0xFFFF.
void record_box(HWND box) {
    g_boxes.emplace_back(text_of(box), text_of(GetDlgItem(box, 0xFFFF)));
}

void modal_shown(ui_window* w) {
    HWND handle = w->handle;
    if (w->message_box) {
        record_box(handle);
    }
    if (w->widget != nullptr) {
        // Offscreen windows are activated by the platform later; tests need
        // the keyboard focus where the window has put it now.
        QWidget* top = w->widget->window();
        QWidget* focus = top->focusWidget();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QApplication::setActiveWindow(top);
#else
        top->activateWindow();
        QCoreApplication::processEvents();
#endif
        if (focus != nullptr && QApplication::focusWidget() != focus) {
            focus->setFocus(Qt::OtherFocusReason);
        }
        // What showing it asked for (its first paint) is done before the script.
        QCoreApplication::processEvents();
        if (find_window(handle) == nullptr) {
            return;
        }
    }
    std::function<void(HWND)> script;
    if (!g_scripts.empty()) {
        script = std::move(g_scripts.front().run);
        g_scripts.pop_front();
    }
    orvik_test_seam::start_script(handle, std::move(script), [](HWND h) {
        if (ui_window* still = find_window(h)) {
            answer(still);
        }
    });
}

void menu_shown(QMenu* menu) {
    // A menu a script opened with its keys is the script's to drive.
    if (g_menu_choice == 0 && orvik_test_seam::resume_innermost()) {
        if (menu->isVisible()) {
            menu->close();
        }
        return;
    }
    QAction* target = nullptr;
    if (g_menu_choice != 0) {
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator() && a->data().toULongLong() == g_menu_choice) {
                target = a;
            }
        }
    }
    g_menu_choice_found = target != nullptr;
    if (target != nullptr) {
        menu->setActiveAction(target);
    }
    // The menu's own keyboard handling chooses the item (or leaves the menu).
    QKeyEvent press(QEvent::KeyPress, target != nullptr ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier,
                    target != nullptr ? QStringLiteral("\r") : QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(menu, &press);
    if (menu->isVisible()) {
        menu->close();
    }
}

std::function<void()> g_inside_save_dialog;

// The toolkit's dialog, answered from outside as a user would: the name
// typed into its file name box and the dialog accepted, else cancelled. It
// gives back the full path of what was typed, as the system's does.
void answer_save_dialog(QPointer<QFileDialog> dialog) {
    if (dialog == nullptr) {
        return;
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    std::string title = to_ansi(dialog->windowTitle());
    g_save_dialogs.push_back(title);
    if (g_inside_save_dialog) {
        auto inside = std::move(g_inside_save_dialog);
        g_inside_save_dialog = nullptr;
        inside();
    } else if (!g_save_answers.empty()) {
        auto answer = std::move(g_save_answers.front());
        g_save_answers.pop_front();
        std::string path;
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (name != nullptr && answer(title, to_ansi(name->text()), path) && save != nullptr) {
            name->setText(from_ansi(path.c_str()));
            // Enabled once the dialog takes the name as one it can save to.
            save->click();
        }
    }
    // Cancelled, or the dialog did not take the name: never left open.
    if (dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
    }
}

// A question the toolkit's dialog asks (whether to replace a file): recorded
// as a message box and answered with its first button, Yes, as the system's
// box is.
void answer_toolkit_box(QPointer<QMessageBox> box) {
    if (box == nullptr) {
        return;
    }
    g_boxes.emplace_back(to_ansi(box->windowTitle()), to_ansi(box->text()));
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    if (yes != nullptr) {
        yes->click();
    }
    if (box != nullptr && box->isVisible()) {
        box->reject();
    }
}

// The toolkit's own modal windows the save dialog opens, each answered once
// from a turn of its loop; true while one is open.
bool toolkit_modal_idle() {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (box != nullptr && qobject_cast<QFileDialog*>(box->parentWidget()) == nullptr) {
        box = nullptr;
    }
    if (box == nullptr && dialog == nullptr) {
        return false;
    }
    const char* seen = "orvik_test_seen";
    if (!modal->property(seen).toBool()) {
        modal->setProperty(seen, true);
        if (box != nullptr) {
            QMetaObject::invokeMethod(
                box, [guarded = QPointer<QMessageBox>(box)] { answer_toolkit_box(guarded); },
                Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(
                dialog, [guarded = QPointer<QFileDialog>(dialog)] { answer_save_dialog(guarded); },
                Qt::QueuedConnection);
        }
    }
    return true;
}

HHOOK g_idle_hook = nullptr;
// Handles are never reused: a window seen once stays seen.
std::set<HWND> g_modals_seen;

// The thread is about to wait: a modal window it has not seen idle before
// has been shown and its loop runs; its script starts. Otherwise the script
// waiting on the innermost modal window's loop goes on; one that still waits
// with nothing queued (it yielded to what a closed menu does) is resumed at
// the next look.
LRESULT CALLBACK on_idle(int code, WPARAM wparam, LPARAM lparam) {
    // The save dialog's loop: the scripts waiting outside it wait on.
    if (toolkit_modal_idle()) {
        return CallNextHookEx(g_idle_hook, code, wparam, lparam);
    }
    HWND innermost = modal_stack().empty() ? nullptr : modal_stack().back();
    ui_window* w = find_window(innermost);
    if (w != nullptr && g_modals_seen.insert(innermost).second) {
        if (!w->message_box && w->dialog_template != nullptr) {
            g_dialogs.push_back(w->dialog_template->id);
        }
        modal_shown(w);
    } else if (innermost != nullptr && orvik_test_seam::resume_on(innermost) &&
               orvik_test_seam::waits_on(innermost) && queue_empty()) {
        PostMessageW(nullptr, WM_NULL, 0, 0);
    }
    return CallNextHookEx(g_idle_hook, code, wparam, lparam);
}

HHOOK g_cbt_hook = nullptr;

// A window about to be destroyed: the scripts waiting on it go to their end.
LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_DESTROYWND) {
        orvik_test_seam::finish_scripts_of(reinterpret_cast<HWND>(wparam));
    }
    return CallNextHookEx(g_cbt_hook, code, wparam, lparam);
}

std::map<HWND, std::vector<RECT>> g_painted;

// Before a WM_PAINT reaches its window: the region it is about to paint.
void record_paint(HWND window) {
    RECT update;
    if (GetUpdateRect(window, &update, FALSE)) {
        g_painted[window].push_back(update);
    }
}

HHOOK g_taken_hook = nullptr;

LRESULT CALLBACK on_taken(int code, WPARAM removal, LPARAM lparam) {
    const auto* msg = reinterpret_cast<const MSG*>(lparam);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_PAINT) {
        record_paint(msg->hwnd);
    }
    return CallNextHookEx(g_taken_hook, code, removal, lparam);
}

HHOOK g_sent_hook = nullptr;
std::set<HWND> g_menus_seen;

// A menu's loop is idle (WM_ENTERIDLE to its owner): the menu open is
// driven once, from inside that loop.
LRESULT CALLBACK on_sent(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && sent->message == WM_PAINT) {
        record_paint(sent->hwnd);  // UpdateWindow's
    }
    if (code == HC_ACTION && sent->message == WM_ENTERIDLE && sent->wParam == MSGF_MENU) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ui_window* w = window_of_widget(menu);
        if (menu != nullptr && w != nullptr && g_menus_seen.insert(w->handle).second) {
            menu_shown(menu);
        }
    }
    return CallNextHookEx(g_sent_hook, code, wparam, lparam);
}

void shutdown_test_app() {
    for (HHOOK* hook : {&g_idle_hook, &g_cbt_hook, &g_sent_hook, &g_taken_hook}) {
        if (*hook != nullptr) {
            UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }
    }
    // Windows a failed test left open go before Qt does.
    modal_stack().clear();
    for (HWND h : top_level_windows()) {
        if (ui_window* w = find_window(h)) {
            if (w->kind == window_kind::dialog) {
                destroy_window(w);
            }
        }
    }
    // The application object stays: Qt's own globals, made lazily after it,
    // are already gone at this point and its destructor would use them.
}

// A Qt key and the text it types; key 0 means the virtual key has no translation here.
struct key_stroke {
    int key;
    QString text;
};

// Only Shift affects the result: it picks the letter's case and turns Tab into Backtab. Control
// and Alt leave the text as it is, so Ctrl+C still carries "c", and Shift+1 still carries "1".
key_stroke qt_key_of(UINT vk, int modifiers) {
    bool shift = (modifiers & ORVIK_TEST_SHIFT) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Virtual keys of letters are the upper-case ASCII codes, as Qt's are, and lower case lies
        // 32 above: 'A' is 65, so without Shift the text is 'a', 97.
        QChar c(static_cast<char16_t>(shift ? vk : vk + 32));
        return {static_cast<int>(vk), QString(c)};
    }
    if (vk >= '0' && vk <= '9') {
        return {static_cast<int>(vk), QString(QChar(static_cast<char16_t>(vk)))};
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        // Both sets of function keys are consecutive, so the offset carries over: VK_F4 is VK_F1 +
        // 3 and gives Qt::Key_F4.
        return {Qt::Key_F1 + static_cast<int>(vk - VK_F1), QString()};
    }
    switch (vk) {
        case VK_TAB:
            return {shift ? Qt::Key_Backtab : Qt::Key_Tab, QStringLiteral("\t")};
        case VK_RETURN:
            return {Qt::Key_Return, QStringLiteral("\r")};
        case VK_ESCAPE:
            return {Qt::Key_Escape, QStringLiteral("\x1b")};
        case VK_SPACE:
            return {Qt::Key_Space, QStringLiteral(" ")};
        case VK_BACK:
            return {Qt::Key_Backspace, QStringLiteral("\b")};
        case VK_LEFT:
            return {Qt::Key_Left, QString()};
        case VK_UP:
            return {Qt::Key_Up, QString()};
        case VK_RIGHT:
            return {Qt::Key_Right, QString()};
        case VK_DOWN:
            return {Qt::Key_Down, QString()};
        case VK_HOME:
            return {Qt::Key_Home, QString()};
        case VK_END:
            return {Qt::Key_End, QString()};
        case VK_PRIOR:
            return {Qt::Key_PageUp, QString()};
        case VK_NEXT:
            return {Qt::Key_PageDown, QString()};
        case VK_INSERT:
            return {Qt::Key_Insert, QString()};
        case VK_DELETE:
            return {Qt::Key_Delete, QString()};
        case VK_SHIFT:
            return {Qt::Key_Shift, QString()};
        case VK_CONTROL:
            return {Qt::Key_Control, QString()};
        case VK_MENU:
            return {Qt::Key_Alt, QString()};
        default:
            return {0, QString()};
    }
}

// sendEvent delivers to exactly the widget it is given, so the choice Qt makes for real keys is
// made here: an open popup comes before the focus widget. Null when no window is active either.
QWidget* key_target() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup;
    }
    if (QWidget* focus = QApplication::focusWidget()) {
        return focus;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

}  // namespace

void orvik_test_init() {
    if (!g_initialised) {
        if (QCoreApplication::instance() == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            g_app = new QApplication(g_argc, g_argv);
            atexit(shutdown_test_app);
        }
        g_sent_hook = SetWindowsHookExW(WH_CALLWNDPROC, &on_sent, nullptr, GetCurrentThreadId());
        g_taken_hook = SetWindowsHookExW(WH_GETMESSAGE, &on_taken, nullptr, GetCurrentThreadId());
        g_idle_hook = SetWindowsHookExW(WH_FOREGROUNDIDLE, &on_idle, nullptr, GetCurrentThreadId());
        g_cbt_hook = SetWindowsHookExW(WH_CBT, &on_cbt, nullptr, GetCurrentThreadId());
        g_initialised = true;
    }
    startup();
    if (g_framework != nullptr && g_framework->start != nullptr) {
        g_framework->start();
    }
    // A program starts with nothing queued: the end of a program run before
    // (its main window gone) leaves no WM_QUIT behind.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

INT_PTR orvik_test_run_modal_call(const std::function<INT_PTR()>& run, std::function<void(HWND)> script) {
    orvik_test_init();
    int token = g_next_token++;
    g_scripts.push_front({token, std::move(script)});
    INT_PTR result = run();
    // A dialog that never showed leaves its script unused: drop it.
    for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
        if (it->token == token) {
            g_scripts.erase(it);
            break;
        }
    }
    return result;
}

void orvik_test_use_framework(const orvik_test_framework_calls* calls) {
    g_framework = calls;
}

void orvik_test_on_next_modal(std::function<void(HWND)> script) {
    g_scripts.push_back({g_next_token++, std::move(script)});
}

void orvik_test_key(UINT vk, int modifiers) {
    key_stroke stroke = qt_key_of(vk, modifiers);
    if (stroke.key == 0) {
        return;
    }
    Qt::KeyboardModifiers mods;
    if (modifiers & ORVIK_TEST_SHIFT) {
        mods |= Qt::ShiftModifier;
    }
    if (modifiers & ORVIK_TEST_CONTROL) {
        mods |= Qt::ControlModifier;
    }
    if (modifiers & ORVIK_TEST_ALT) {
        mods |= Qt::AltModifier;
    }
    QPointer<QWidget> target = key_target();
    if (target == nullptr) {
        return;
    }
    bool menu_open = QApplication::activePopupWidget() != nullptr;
    QKeyEvent press(QEvent::KeyPress, stroke.key, mods, stroke.text);
    QCoreApplication::sendEvent(target, &press);
    // The release goes where the keyboard focus is now.
    QPointer<QWidget> after = key_target();
    if (after == nullptr) {
        after = target;
    }
    if (after != nullptr) {
        QKeyEvent release(QEvent::KeyRelease, stroke.key, mods, stroke.text);
        QCoreApplication::sendEvent(after, &release);
    }
    // A key that closed a menu: what it chose happens once Qt's loop of the
    // menu has returned.
    if (menu_open && QApplication::activePopupWidget() == nullptr) {
        orvik_test_seam::yield_to_loop();
    } else {
        wait_for_loop();
    }
}

void orvik_test_click(HWND handle, int client_x, int client_y, bool right) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return;
    }
    QWidget* base = w->widget;
    QPoint point(client_x, client_y);
    // childAt gives null where no visible child lies under the point; the click then goes to the
    // window itself.
    QWidget* target = base->childAt(point);
    if (target == nullptr) {
        target = base;
    }
    // The event needs the point in the target's own coordinates: (50, 30) in the window is (10,
    // 10) in a direct child placed at (40, 20).
    QPoint local = target->mapFrom(base, point);
    QPoint global = base->mapToGlobal(point);
    Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    QPointer<QWidget> guarded = target;
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (guarded != nullptr) {
        // The release goes to the widget that took the press, as Qt's mouse grab would have it,
        // unless the press deleted it. No button is held any more, hence NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(guarded, &release);
    }
    wait_for_loop();
}

HWND orvik_test_focus() {
    return GetFocus();
}

HWND orvik_test_active_modal() {
    return modal_stack().empty() ? nullptr : modal_stack().back();
}

int orvik_test_live_windows() {
    return live_window_count();
}

bool orvik_test_grab(HWND handle, std::vector<uint32_t>& pixels, int& width, int& height) {
    ui_window* w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return false;
    }
    // What is left to paint is painted first, as the window's loop would.
    UpdateWindow(handle);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    w = find_window(handle);
    if (w == nullptr || w->widget == nullptr) {
        return false;
    }
    QImage image = w->widget->grab(QRect(QPoint(0, 0), w->widget->size())).toImage();
    image = image.convertToFormat(QImage::Format_RGB32);
    width = image.width();
    height = image.height();
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                row[x] & 0x00FFFFFFu;
        }
    }
    return true;
}

std::vector<RECT> orvik_test_invalidated(HWND handle) {
    // What is left to paint is painted by the window's loop first.
    wait_for_loop();
    std::vector<RECT> out;
    auto at = g_painted.find(handle);
    if (at != g_painted.end()) {
        out.swap(at->second);
        g_painted.erase(at);
    }
    return out;
}

bool orvik_test_system_command(HWND handle, UINT id) {
    ui_window* w = find_window(handle);
    if (w == nullptr) {
        return false;
    }
    POINT origin = {0, 0};
    ClientToScreen(handle, &origin);
    // Set before the menu opens, since menu_shown reads it from inside open_system_menu, and
    // cleared afterwards so that a menu opened later is not answered with this id. The found flag
    // starts false in case no menu is shown.
    g_menu_choice = id;
    g_menu_choice_found = false;
    open_system_menu(w, QPoint(origin.x, origin.y));
    g_menu_choice = 0;
    return g_menu_choice_found;
}

std::vector<std::pair<UINT, std::string>> orvik_test_system_menu_items(HWND handle) {
    std::vector<std::pair<UINT, std::string>> out;
    // FALSE asks for the window's current menu; TRUE would reset it to the default one. The items
    // are read from the registry without opening the menu.
    const std::vector<menu_item>* items = menu_items(GetSystemMenu(handle, FALSE));
    if (items != nullptr) {
        for (const menu_item& i : *items) {
            out.emplace_back(static_cast<UINT>(i.id), i.ansi);
        }
    }
    return out;
}

UINT orvik_test_menu_selection() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* active = menu != nullptr ? menu->activeAction() : nullptr;
    return active != nullptr ? static_cast<UINT>(active->data().toULongLong()) : 0;
}

std::vector<std::pair<std::string, std::string>> orvik_test_message_boxes() {
    std::vector<std::pair<std::string, std::string>> out;
    out.swap(g_boxes);
    return out;
}

void orvik_test_on_next_save_dialog(
    std::function<bool(const std::string& title, const std::string& initial, std::string& path)> answer) {
    // Answers are used in the order queued, one for each save-file dialog.
    g_save_answers.push_back(std::move(answer));
}

void orvik_test_inside_next_save_dialog(std::function<void()> inside) {
    g_inside_save_dialog = inside ? std::move(inside) : [] {};
}

std::vector<std::string> orvik_test_save_dialogs() {
    std::vector<std::string> out;
    out.swap(g_save_dialogs);
    return out;
}

std::vector<UINT> orvik_test_dialogs_shown() {
    std::vector<UINT> out;
    out.swap(g_dialogs);
    return out;
}

int orvik_test_beeps() {
    return take_beep_count();
}

void orvik_test_process_events() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Widgets whose deletion waited for their own handler to return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    wait_for_loop();
}
