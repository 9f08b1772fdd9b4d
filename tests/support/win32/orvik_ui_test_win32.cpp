// The test seam's interface (orvik_ui_test.h) on Windows, over the test
// driver: the program's dialogs run on the test's thread under the system's
// own window manager, the scripts on driver threads, input posted as the
// system delivers it, pixels read back from what the windows show.
#include "orvik_ui_test.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "orvik_platform.h"
#include "orvik_ui_test_win32.h"
#include "ui_driver.h"

namespace {

// Guards the records below: dialogs are noted on the window thread, save dialogs are answered on
// driver threads, and tests collect the results.
std::mutex g_lock;
std::vector<UINT> g_dialogs;
int g_beeps = 0;
std::deque<std::function<bool(const std::string&, const std::string&, std::string&)>> g_save_answers;
std::vector<std::string> g_save_titles;

// The common file dialogs' file name: an edit control, or the edit inside a
// combo box.
const int kFileNameCombo = 0x47C;
const int kFileNameEdit = 0x480;

// Null when the window has neither control, which is how kind_of tells a message box from a file
// dialog.
HWND file_name_control(HWND dialog) {
    HWND control = GetDlgItem(dialog, kFileNameCombo);
    return control != NULL ? control : GetDlgItem(dialog, kFileNameEdit);
}

std::atomic<bool> g_modeless_dialogs(false);

driver_modal_kind kind_of(HWND window) {
    CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(window));
    if (dialog != NULL) {
        std::lock_guard<std::mutex> hold(g_lock);
        if (IS_INTRESOURCE(dialog->m_lpszTemplateName)) {
            g_dialogs.push_back(LOWORD(reinterpret_cast<ULONG_PTR>(dialog->m_lpszTemplateName)));
        }
        return DRIVER_DIALOG;
    }
    if (file_name_control(window) != NULL) {
        return DRIVER_OTHER;
    }
    // The system's message box shows its text in static 0xFFFF; it runs a
    // modal loop with or without an owner.
    if (GetDlgItem(window, 0xFFFF) != NULL) {
        return DRIVER_MESSAGE_BOX;
    }
    // A modal window shuts its owner out before it shows; one without an
    // owner, or whose owner still takes input, runs no modal loop.
    HWND owner = GetWindow(window, GW_OWNER);
    if (g_modeless_dialogs && (owner == NULL || IsWindowEnabled(owner))) {
        return DRIVER_NOT_MODAL;
    }
    return DRIVER_MESSAGE_BOX;
}

// The first call measures and the second fills. Empty or unconvertible text gives an empty string.
std::wstring to_wide(const std::string& cp932) {
    int n = MultiByteToWideChar(932, 0, cp932.data(), int(cp932.size()), NULL, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(932, 0, cp932.data(), int(cp932.size()), &out[0], n);
    }
    return out;
}

// A save-file dialog: the next answer queued gives the name, typed into the
// dialog's file name box before its OK button is pressed; none cancels.
void answer_save_dialog(HWND dialog) {
    std::string title = driver_window_text(dialog);
    std::string initial = driver_window_text(file_name_control(dialog));
    std::function<bool(const std::string&, const std::string&, std::string&)> answer;
    {
        // The lock covers only the queue. The answer itself runs after it is released, so it may
        // call the functions of this file that take g_lock.
        std::lock_guard<std::mutex> hold(g_lock);
        g_save_titles.push_back(title);
        if (!g_save_answers.empty()) {
            answer = std::move(g_save_answers.front());
            g_save_answers.pop_front();
        }
    }
    std::string path;
    // An answer that returns false cancels the dialog, just as a missing one does.
    if (answer && answer(title, initial, path)) {
        // Typed as a user of the system types it.
        std::replace(path.begin(), path.end(), '/', '\\');
        SetWindowTextW(file_name_control(dialog), to_wide(path).c_str());
        // Posted, not sent: a sent command would hold this thread until the dialog had handled it,
        // including any prompt the dialog opens meanwhile.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    } else {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     LPARAM(GetDlgItem(dialog, IDCANCEL)));
    }
    // Waits for the dialog to close; the driver answers a window that is still open after its
    // handler with Cancel.
    driver_settle();
}

void count_beep(UINT) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_beeps;
}

}  // namespace

void orvik_test_modeless_dialogs(bool made) {
    g_modeless_dialogs = made;
}

// May be called again: driver_init acts only the first time and the other calls just set the same
// handlers. The first call must come from the thread that will run the dialogs.
void orvik_test_init() {
    driver_init();
    driver_set_modal_kinds(kind_of, answer_save_dialog);
    orvik_set_beep_handler(count_beep);
}

INT_PTR orvik_test_run_modal_call(const std::function<INT_PTR()>& run, std::function<void(HWND)> script) {
    orvik_test_init();
    return driver_run_modal([&] { return intptr_t(run()); }, std::move(script));
}

void orvik_test_on_next_modal(std::function<void(HWND)> script) {
    driver_on_next_modal(std::move(script));
}

void orvik_test_key(UINT vk, int modifiers) {
    driver_key(vk, modifiers);
}

void orvik_test_click(HWND window, int client_x, int client_y, bool right) {
    driver_click(window, client_x, client_y, right);
}

HWND orvik_test_focus() {
    return driver_focus();
}

HWND orvik_test_active_modal() {
    return driver_active_modal();
}

int orvik_test_live_windows() {
    return driver_live_windows();
}

bool orvik_test_grab(HWND window, std::vector<uint32_t>& pixels, int& width, int& height) {
    return driver_grab(window, pixels, width, height);
}

std::vector<RECT> orvik_test_invalidated(HWND window) {
    return driver_painted(window);
}

bool orvik_test_system_command(HWND window, UINT id) {
    return driver_system_command(window, id);
}

UINT orvik_test_menu_selection() {
    return driver_menu_item();
}

// Lists the items in menu order; a separator appears as id 0 with empty text.
std::vector<std::pair<UINT, std::string>> orvik_test_system_menu_items(HWND window) {
    std::vector<std::pair<UINT, std::string>> out;
    HMENU menu = GetSystemMenu(window, FALSE);
    int count = menu != NULL ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out.emplace_back(0u, std::string());
            continue;
        }
        WCHAR text[256] = {0};
        int n = GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        // Code page 932 needs at most two bytes for a UTF-16 unit, so n * 2 is enough: five units
        // get ten bytes, and the resize below cuts the string to the bytes written.
        std::string cp932(size_t(n > 0 ? n * 2 : 0), '\0');
        int bytes =
            n > 0 ? WideCharToMultiByte(932, 0, text, n, &cp932[0], int(cp932.size()), NULL, NULL) : 0;
        cp932.resize(size_t(bytes > 0 ? bytes : 0));
        out.emplace_back(GetMenuItemID(menu, i), cp932);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> orvik_test_message_boxes() {
    return driver_message_boxes();
}

// Answers are used in the order queued, one for each save dialog. They run on a driver thread, so
// whatever they capture must live until then.
void orvik_test_on_next_save_dialog(
    std::function<bool(const std::string& title, const std::string& initial, std::string& path)> answer) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_save_answers.push_back(std::move(answer));
}

// Hands over the titles gathered since the last call and leaves the list empty, so a later call
// reports only newer dialogs.
std::vector<std::string> orvik_test_save_dialogs() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<std::string> out;
    out.swap(g_save_titles);
    return out;
}

std::vector<UINT> orvik_test_dialogs_shown() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<UINT> out;
    out.swap(g_dialogs);
    return out;
}

int orvik_test_beeps() {
    std::lock_guard<std::mutex> hold(g_lock);
    int n = g_beeps;
    g_beeps = 0;
    return n;
}

void orvik_test_process_events() {
    driver_settle();
}
