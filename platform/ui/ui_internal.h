// Private to the user-interface layer: the window and menu registries, the Qt
// widgets behind the platform's windows, and the hooks of the test seam.
//
// How the layer models the platform. There is no message queue: Qt's own
// event loop runs (a QEventLoop per modal window), and each Qt event that
// means a message is turned into that message as it arrives and sent, that
// is, the window's procedure is called at once (keys and clicks pass the
// message filter and PreTranslateMessage first). SendMessage is always that
// direct call; nothing is posted. A dialog is a top-level widget that paints from
// its back buffer; its controls are native Qt widgets (push buttons, labels)
// with no window procedure of their own: a message sent to a control gets
// the default handling of its kind (BM_CLICK clicks it, the text calls read
// the widget), and a button's clicked signal becomes WM_COMMAND/BN_CLICKED to
// its dialog. Keys and clicks are caught by one application-wide input filter
// before Qt delivers them; the system keys (Alt+Space, Alt+F4, Alt and a
// mnemonic) are handled there too, after the pre-translation, so no window
// procedure ever sees WM_SYSKEYDOWN and the default handling has no system
// key code.
#ifndef ORVIK_UI_INTERNAL_H
#define ORVIK_UI_INTERNAL_H

#include "afxwin.h"
#include "orvik_resources.h"

#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QMenu;

namespace orvik_ui {

// Handles of windows and menus: spaced by four, as the platform's are, and
// never reused.
const uintptr_t kFirstWindowHandle = 0x10010;
const uintptr_t kFirstMenuHandle = 0x20010;
const uintptr_t kHandleStep = 4;

enum class window_kind { dialog, button, static_text, static_icon, message_box, menu };

struct ui_window;

// The window a modal window covers, and its control that had the focus:
// given back when the modal window closes.
struct covered_focus {
    HWND window = nullptr;
    HWND focus = nullptr;
};

// The top-level widget of a dialog; it is also the dialog's client area.
class dialog_widget : public QWidget {
public:
    dialog_widget();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Focus moves only through the dialog's own keyboard handling.
    bool focusNextPrevChild(bool next) override;
};

struct ui_window {
    HWND handle = nullptr;
    window_kind kind = window_kind::dialog;
    QPointer<QWidget> widget;
    ui_window* parent = nullptr;       // the dialog of a control
    HWND owner = nullptr;              // the owner of a top-level window
    std::vector<ui_window*> children;  // controls, in template order
    int id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    CWnd* object = nullptr;         // the CWnd attached to the window
    std::unique_ptr<CWnd> wrapper;  // the layer's own CWnd for a control
    int busy = 0;                   // event handlers of this window running

    // Dialogs
    const ORVIK_DIALOG_TEMPLATE* dialog_template = nullptr;
    QFont font;
    int base_x = 0;
    int base_y = 0;
    HMENU system_menu = nullptr;
    bool ended = false;
    bool destroying = false;
    INT_PTR result = 0;
    INT_PTR* result_out = nullptr;  // DoModal's result while it runs
    QEventLoop* loop = nullptr;
    HICON icon_big = nullptr;
    HICON icon_small = nullptr;
    covered_focus covered;  // while the dialog runs modally

    // Painting: the back buffer the client area shows, and the update region.
    // Shared with the paint contexts drawing on it, which may outlive it.
    std::shared_ptr<QImage> back;
    QRegion update;
    bool erase_pending = false;
    bool painting = false;
    QRect paint_rect;
    std::vector<RECT> invalidated;
};

ui_window* find_window(HWND handle);
ui_window* find_window(const QObject* object);
// The window of `widget` or of its nearest ancestor that has one.
ui_window* window_of_widget(const QWidget* widget);
ui_window* add_window(window_kind kind, QWidget* widget);
// Takes the window and its controls out of the registry; widgets are deleted
// at once or, while one of their handlers runs, later.
void remove_window(ui_window* w);
int live_window_count();

// Sends a message to the window's object, or to its default handling when no
// object is attached; keeps track of the message being handled for Default().
LRESULT send_message(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT default_window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam);
const MSG* current_message();

// Dialogs
HWND create_dialog(const ORVIK_DIALOG_TEMPLATE* tmpl, CWnd* object, HWND owner);
INT_PTR run_modal(ui_window* w);
void destroy_window(ui_window* w);
// The platform's dialog keyboard handling (message filter included); TRUE
// when the message was taken.
BOOL is_dialog_message(HWND dialog, MSG* msg);
// The application's PreTranslateMessage chain, then dispatch to the dialog
// client area itself; true when Qt must not deliver the event.
bool pretranslate(MSG* msg);
// PreTranslateMessage of the message's window and its parents.
bool walk_pretranslate(MSG* msg);
// The application's main window is gone: the main loop, if one runs, ends.
void main_window_destroyed();
BOOL call_message_filter(int code, MSG* msg);
// The modal windows open (dialogs and message boxes), innermost last.
std::vector<HWND>& modal_stack();
// Taken just before a modal window is shown: the active window (else
// `owner`) and its focus.
covered_focus remember_focus(HWND owner);
// Once the modal window has gone: the covered window is active again, with
// the focus on its control if that can still take it, else on its first tab
// stop.
void give_back_focus(const covered_focus& covered);
// Runs the main loop until the main window is destroyed.
int run_main_loop();
// The platform's entry point after the display check.
int run_program(int argc, char** argv);
// Makes sure the application's names are set (from the executable's name).
void set_application_names(CWinApp* app);
void paint_window(ui_window* w, QPaintEvent* event);
// Brings a dialog's back buffer to its client size; what the old buffer did
// not cover becomes part of the update region.
void resize_back_buffer(ui_window* w);
QRect client_rect(const ui_window* w);
QRect rect_of(const RECT& r);
RECT rect_of(const QRect& r);
// Top-left of the client area on the screen.
QPoint client_origin(const ui_window* w);
// Sets a top-level window's client area on the screen.
void place_top_level(ui_window* w, const QRect& client);
struct frame_metrics {
    int left, top, right, bottom;
};
// The window's frame: fixed metrics on the test platforms; on a screen the
// window manager's (none without one), guessed from the last window shown
// until the window itself is.
frame_metrics frame_of(const ui_window* w);
// Whether the window manager can move the window (the system menu's Move).
bool system_move_available(const ui_window* w);
QColor face_color(const ui_window* w);

// Menus
bool open_system_menu(ui_window* w, QPoint global_position);
void destroy_menu(HMENU menu);
struct menu_item {
    UINT flags;
    UINT_PTR id;
    std::string text;
};
const std::vector<menu_item>* menu_items(HMENU menu);

// Text: CP932 at the platform's interface, UTF-16 in Qt.
QString from_ansi(const char* text);
std::string to_ansi(const QString& text);
// Bytes of `text` that fit in `limit` without cutting a character in two.
size_t whole_characters(const char* text, size_t limit);
// The text of a static control or a button: "&&" is "&", a single "&" marks
// the mnemonic.
QString control_text(const char* text, bool mnemonic_for_qt);
void set_button_text(QAbstractButton* button, const char* text);
// The letter or digit a control's text marks with '&', 0 for none.
UINT mnemonic_of(const QString& text);

QImage icon_image(HICON icon);
// Icon group `id` as an image of the given size or the nearest one.
const ORVIK_ICON_IMAGE* pick_icon_image(const ORVIK_ICON_GROUP* group, int width, int height);

// Start-up shared by the entry point and the test seam.
void startup();
void install_input_filter();
// Keeps the focus and each dialog's default push button marked on screen
// while the focus moves.
void track_focus_marks();
// Virtual key and scan code of a Qt key, 0 when the platform has none.
UINT virtual_key(int qt_key, Qt::KeyboardModifiers modifiers, quint32 native_scan_code, UINT* scan_code,
                 bool* extended);
// The key message of a Qt key event for `target`, all but its cursor position.
MSG key_message(HWND target, UINT vk, const QKeyEvent* e);
// A WM_SYSKEYDOWN of a dialog's window `top` that the pre-translation left.
void handle_system_key(HWND top, UINT vk);

// Test seam hooks: run when a modal window has been shown, inside its loop.
struct test_hooks {
    std::function<void(ui_window*)> modal_shown;
    std::function<void(QMenu*, ui_window*)> menu_shown;
    std::function<void(const std::string&, const std::string&)> message_box;
    std::function<void(UINT)> dialog_shown;
    // Answers a save-file dialog in its place: (title, initial name) in, the
    // chosen path out (CP932); false cancels.
    std::function<bool(const std::string&, const std::string&, std::string&)> save_file;
};
test_hooks* hooks();  // null outside tests
void set_hooks(test_hooks* h);
// Times the bell rang since last asked.
int take_beep_count();

// Guards a window's event handler so that the window is not deleted under it.
class busy_guard {
public:
    explicit busy_guard(ui_window* w);
    ~busy_guard();

private:
    HWND m_handle;
};

}  // namespace orvik_ui

#endif
