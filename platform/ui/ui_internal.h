// Private to the user-interface layer: the window and menu registries, the Qt
// widgets behind the platform's windows, and what the test seam reaches that
// only the toolkit has.
//
// How the layer models the platform. Every window has a window procedure
// (GWLP_WNDPROC): a dialog's is the default dialog procedure, which calls the
// dialog's DLGPROC first; a control's is the default handling of its kind
// (a push button is pressed by space or the mouse and clicks on release).
// SendMessage calls the procedure at once. A dialog is a top-level widget
// that paints from its back buffer; its controls are Qt widgets used for
// their looks only (they get no input of their own). A dialog's loop hands
// each message to IsDialogMessage, which calls the message filter
// (MSGF_DIALOGBOX) before its own keyboard handling. A message box is such a
// dialog, made from a template built in memory and run by the same modal
// loop, which passes its messages to the MSGF_MESSAGEBOX filter first. Menus
// are Qt's own modal windows: their keys go to Qt after the message filter
// hooks (MSGF_MENU); while they run, the thread's messages keep being
// dispatched (a menu or the save dialog dispatches from inside Qt's loop).
//
// The queue. The GUI thread (the one that started the layer) has one message
// queue. Any thread may post to it (PostMessage, PostThreadMessage): the
// queue is locked and the GUI thread's wait for Qt's events is woken; a post
// asks nothing of Qt but the wake-up. Keys and clicks aimed at a dialog's
// windows are caught by an application-wide input filter before Qt delivers
// them and go to the input list. GetMessage and PeekMessage take, of what the
// window and range filters let through:
//   1. posted messages, in the order they were posted (the characters of
//      TranslateMessage go ahead of them, so that they come next);
//   2. WM_QUIT, once PostQuitMessage has run, whatever the filters;
//   3. input, in the order it came;
//   4. WM_PAINT for a visible dialog with an update region, made when asked
//      for and left in place until BeginPaint takes the region; the program
//      paints only when it is dispatched (or UpdateWindow sends it), Qt's
//      paint events only show the back buffer;
//   5. WM_TIMER for a timer that has fired, made when asked for: one however
//      often it fired since, and none once it is killed or its window gone.
// SendMessage does not queue: the layer's windows all belong to the GUI
// thread. GetMessage runs Qt's event processing while nothing is there.
#ifndef ORVIK_UI_INTERNAL_H
#define ORVIK_UI_INTERNAL_H

#include <windows.h>

#include <orvik_resources.h>

#include <QFont>
#include <QImage>
#include <QLocale>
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
class QTranslator;

namespace orvik_ui {

// Handles of windows and menus: spaced by four, as the platform's are, and
// never reused.
const uintptr_t kFirstWindowHandle = 0x10010;
const uintptr_t kFirstMenuHandle = 0x20010;
const uintptr_t kHandleStep = 4;

enum class window_kind { dialog, button, static_text, static_icon, menu };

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
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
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
    WNDPROC proc = nullptr;  // GWLP_WNDPROC
    bool unicode = false;    // the procedure takes UTF-16 texts
    LONG_PTR user_data = 0;  // GWLP_USERDATA
    int busy = 0;            // calls holding this record (see busy_guard)
    bool alive = true;       // false once destroyed: the handle is invalid

    // Dialogs
    const ORVIK_DIALOG_TEMPLATE* dialog_template = nullptr;
    DLGPROC dialog_proc = nullptr;  // DWLP_DLGPROC
    bool dialog_unicode = false;
    LONG_PTR msg_result = 0;   // DWLP_MSGRESULT
    LONG_PTR dialog_user = 0;  // DWLP_USER
    HFONT font_handle = nullptr;
    // DM_GETDEFID's button: the focus moves BS_DEFPUSHBUTTON among the push
    // buttons, and back to this one when it leaves them.
    int default_id = 0;
    // The control that had the focus when the dialog was last deactivated:
    // WM_SETFOCUS to the dialog hands the focus on to it.
    HWND saved_focus = nullptr;
    bool shown_once = false;
    bool message_box = false;  // a dialog MessageBox made
    // Buttons: pressed by space or the left button, not yet released.
    bool pressed = false;
    QString text;  // a control's own text, '&' marks and all
    QFont font;
    int base_x = 0;
    int base_y = 0;
    HMENU system_menu = nullptr;
    bool ended = false;
    bool destroying = false;
    INT_PTR result = 0;  // EndDialog's
    HICON icon_big = nullptr;
    HICON icon_small = nullptr;
    covered_focus covered;        // while the dialog runs modally
    bool owner_disabled = false;  // DialogBox disabled the owner for the run
    // A top-level window that no one owns: the window of its chain of owned
    // ones active last (GetLastActivePopup), null for itself.
    HWND last_active_popup = nullptr;
    // What WM_MOVE and WM_SIZE told the window last.
    QPoint sent_origin;
    QSize sent_size;

    // Painting: the back buffer the client area shows, and the update region.
    // Shared with the paint contexts drawing on it, which may outlive it.
    std::shared_ptr<QImage> back;
    QRegion update;
    bool erase_pending = false;
    bool painting = false;
    QRect paint_rect;
};

ui_window* find_window(HWND handle);
ui_window* find_window(const QObject* object);
// The window of `widget` or of its nearest ancestor that has one.
ui_window* window_of_widget(const QWidget* widget);
ui_window* add_window(window_kind kind, QWidget* widget);
// Takes the window and its controls out of the registry; widgets are deleted
// at once or, while a call holds one of their records, later.
void remove_window(ui_window* w);
int live_window_count();

// Calls the window's procedure, its texts converted when the sender's side
// (`unicode`) is not the procedure's; keeps track of the message being handled
// for Default().
LRESULT send_message(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam, bool unicode = false);
// Calls `proc` as a procedure of the `proc_unicode` side for a sender of the
// `unicode` side.
LRESULT call_procedure(WNDPROC proc, bool proc_unicode, bool unicode, HWND handle, UINT message,
                       WPARAM wparam, LPARAM lparam);
// Whether a procedure of the layer takes UTF-16 texts; false for any other.
bool procedure_is_unicode(WNDPROC proc, bool otherwise);
// The default handling of every window (DefWindowProc) and of dialogs once
// their DLGPROC has declined.
LRESULT default_window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool unicode);
LRESULT default_dialog_handling(ui_window* w, UINT message, WPARAM wparam, LPARAM lparam, bool unicode);
// The procedures of the controls' kinds.
WNDPROC control_procedure(window_kind kind, bool unicode);
const MSG* current_message();

// The window's text as the default handling keeps it.
QString window_text(const ui_window* w);
void set_window_text(ui_window* w, const QString& text);

// The WH_CBT hooks before `window` is activated (`active` the active one
// now): true when one refuses.
bool cbt_refuses_activation(HWND window, HWND active);
// The WH_CBT hooks before `window` is destroyed: true when one refuses.
bool cbt_refuses_destruction(HWND window);
// The WH_CALLWNDPROC hooks, before a sent message reaches its procedure.
void call_window_proc_hooks(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The WH_FOREGROUNDIDLE hooks: GetMessage has nothing and is about to wait.
void foreground_idle();
// The WH_GETMESSAGE hooks, with the message about to be returned (`removed`:
// taken off the queue); they may change it.
void get_message_hooks(MSG* msg, bool removed);
// Timers of a window that is gone go with it.
void kill_window_timers(HWND window);
// The WM_TIMER of the first timer that has fired whose window `wanted`
// takes; `remove`: it counts as taken.
bool take_due_timer(const std::function<bool(HWND)>& wanted, bool remove, MSG* out);
// Whether `proc` is the procedure of a timer alive now.
bool is_timer_procedure(TIMERPROC proc);
// A visible dialog with something to paint that `wanted` takes, null for none.
HWND window_to_paint(const std::function<bool(HWND)>& wanted);
// Top-level windows of the thread, in the order they were made.
std::vector<HWND> top_level_windows();

// The message queue of the GUI thread, which calls this once it runs Qt.
void bind_queue_to_this_thread();
void post_message(const MSG& msg);
// `modifiers`: the modifier keys held when the input came (GetKeyState gives
// them again once it is taken from the queue).
void post_input(const MSG& msg, int modifiers);
void restore_input_state(int modifiers);
// Drops the queued messages of a window that is gone.
void drop_messages(HWND handle);
bool queue_empty();
// The next message for a modal loop of the system's own; false at WM_QUIT
// (posted again, for the loops outside) or on failure.
bool next_message(MSG* msg);
// The text a key press gave, for TranslateMessage's characters.
void remember_key_text(UINT vk, const QString& text);

// Dialogs
HWND create_dialog(const ORVIK_DIALOG_TEMPLATE* tmpl, HWND owner, bool unicode);
HWND create_dialog_param(const ORVIK_DIALOG_TEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM param,
                         bool unicode);
// The dialog manager's modal loop: messages go to `filter_code`'s message
// filter first when it is not 0 (a message box's MSGF_MESSAGEBOX), then to
// IsDialogMessage.
INT_PTR dialog_box(HWND dialog, HWND owner, int filter_code = 0);
// DialogBoxIndirectParam: the owner disabled, the dialog made from `tmpl`
// and run by dialog_box.
INT_PTR dialog_box_indirect(const ORVIK_DIALOG_TEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM param,
                            bool unicode, int filter_code);
// False when a WH_CBT hook refused.
bool destroy_window(ui_window* w);
// A dialog made from a template is shown for the first time.
void dialog_first_shown(ui_window* w);
ui_window* first_tab_stop(ui_window* dialog);
// Where WM_SETFOCUS to a dialog hands the focus on: the control saved last,
// else the first tab stop, else the first control that can take it; null
// when the dialog has none.
ui_window* focus_target(ui_window* dialog);
// The dialog's default push button (DM_GETDEFID), null for none.
ui_window* default_button(ui_window* dialog);
// Gives BS_DEFPUSHBUTTON, and the mark, to the push button with the focus,
// else to the dialog's default one.
void show_default_button(ui_window* dialog);
// WM_COMMAND/BN_CLICKED of control `id` to the dialog.
void send_command(HWND dialog, int id);
void move_focus(ui_window* dialog, bool backwards);
// The arrow keys: the next (or previous) control of the focused one's group.
void move_in_group(ui_window* dialog, bool backwards);
// The modal windows open, innermost last: message boxes, and dialogs made
// from templates that shut their owner out when first shown (or have none);
// a modeless dialog is none.
std::vector<HWND>& modal_stack();
// The top-level window of `w` (itself for a top-level one).
ui_window* top_of(ui_window* w);
// Taken just before a modal window is shown: the active window (else
// `owner`) and its focus.
covered_focus remember_focus(HWND owner);
// Once the modal window has gone: the covered window is active again, with
// the focus on its control if that can still take it, else on its first tab
// stop.
void give_back_focus(const covered_focus& covered);
// A menu or the save dialog runs Qt's own loop from here to the matching
// leave; meanwhile the thread's messages are dispatched from inside it, each
// first passed to the message filter hooks with `filter_code`. WM_QUIT
// closes `window`. A menu's `owner` is sent WM_ENTERIDLE each time the
// loop has nothing left; inside the save dialog's (MSGF_DIALOGBOX) the
// WH_FOREGROUNDIDLE hooks are called as the thread is about to wait.
void enter_own_loop(int filter_code, QWidget* window, HWND owner = nullptr);
void leave_own_loop();
// Something for the queue to look at has come (a timer fired, a region was
// invalidated): a loop that waits or a loop of Qt's own looks again.
void wake_queue();
void paint_window(ui_window* w, QPaintEvent* event);
// Brings a dialog's back buffer to its client size; what the old buffer did
// not cover becomes part of the update region.
void resize_back_buffer(ui_window* w);
QRect client_rect(const ui_window* w);
QRect rect_of(const RECT& r);
RECT rect_of(const QRect& r);
// Top-left of the client area on the screen.
QPoint client_origin(const ui_window* w);
// Where a top-level window of outer size `outer` goes to be centred over
// `over`'s frame, else over the screen: the one place windows are centred.
QPoint centred_position(const QWidget* over, QSize outer);
// Sets a top-level window's client area on the screen.
void place_top_level(ui_window* w, const QRect& client);
// WM_MOVE and WM_SIZE for what changed since they were sent last;
// remember_geometry takes the window's place as told without telling it.
void notify_geometry(ui_window* w);
void remember_geometry(ui_window* w);
// WM_ACTIVATE to the window that lost the activation, then to the one that
// has it now, once the toolkit's active window has changed.
void notify_activation();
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
    QString text;
    std::string ansi;  // the bytes an A call gave, kept as they were
};
const std::vector<menu_item>* menu_items(HMENU menu);

// Text: CP932 at the platform's interface, UTF-16 in Qt.
QString from_ansi(const char* text);
std::string to_ansi(const QString& text);
QString from_wide(const WCHAR* text);
// Copies `text` into `buffer` of `size` units, cut by whole characters;
// returns the units copied, the terminator left out.
int copy_text_out(const QString& text, char* buffer, int size);
int copy_text_out(const QString& text, WCHAR* buffer, int size);
// Bytes of `text` that fit in `limit` without cutting a character in two.
size_t whole_characters(const char* text, size_t limit);
// The text of a static control or a button: "&&" is "&", a single "&" marks
// the mnemonic.
QString control_text(const QString& text, bool mnemonic_for_qt);
void set_button_text(QAbstractButton* button, const QString& text);
// The letter or digit a control's text marks with '&', 0 for none.
UINT mnemonic_of(const QString& text);

QImage icon_image(HICON icon);
// Icon group `id` as an image of the given size or the nearest one.
const ORVIK_ICON_IMAGE* pick_icon_image(const ORVIK_ICON_GROUP* group, int width, int height);

// Start-up shared by the entry point and the test seam, once the
// QApplication exists.
void startup();
void install_input_filter();
// Keeps the focus and each dialog's default push button marked on screen
// while the focus moves.
void track_focus_marks();
// The virtual key of a Qt key, 0 when the platform has none.
UINT virtual_key(int qt_key, Qt::KeyboardModifiers modifiers);
// The key message of a Qt key event for `target`, all but its cursor position.
MSG key_message(HWND target, UINT vk, const QKeyEvent* e);
// The button of `dialog` whose text marks `c` as its mnemonic, null for none.
ui_window* mnemonic_button(ui_window* dialog, UINT c);

// Times the bell rang since last asked.
int take_beep_count();
// A message box's sound for its icon type: the system's own, not a
// MessageBeep of the program, so it is not counted.
void ring_box_sound(UINT type);

// Loads the toolkit's own texts (its file dialog's labels and buttons) for
// `locale` from the translations the system keeps; the translator installed,
// or null when there are none for that language.
QTranslator* install_toolkit_translations(const QLocale& locale);

// Held by every call that keeps a window's record across a call that may
// destroy the window: the record (alive false by then) and its widget stay
// until the last guard goes.
class busy_guard {
public:
    explicit busy_guard(ui_window* w);
    ~busy_guard();
    busy_guard(const busy_guard&) = delete;
    busy_guard& operator=(const busy_guard&) = delete;

private:
    ui_window* m_window;
};

}  // namespace orvik_ui

#endif
