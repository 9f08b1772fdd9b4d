// Private to the framework: text conversion, the handle maps, the window
// procedure the framework puts on the windows it attaches, and the dialogs it
// runs modally.
#ifndef ORVIK_FRAMEWORK_INTERNAL_H
#define ORVIK_FRAMEWORK_INTERNAL_H

#include "afxwin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvik_framework {

// The framework's texts are CP932 whatever the system's ANSI code page is.
const UINT kTextCodePage = 932;

typedef std::basic_string<WCHAR> wide_string;

// CP932 to UTF-16; null and undecodable text give the empty string.
wide_string to_wide(LPCSTR text);
// UTF-16 (`length` units, or up to the terminator when it is -1) to CP932.
std::string to_cp932(const WCHAR* text, int length = -1);

// The application's name: `title` when it is not empty, else the base name
// of `module_path` (after the last separator, before the last dot).
std::string application_name(const WCHAR* title, const WCHAR* module_path);

// Handle maps. An attached object is the window's own until WM_NCDESTROY;
// the wrappers of other windows and of menus live until their handle dies.
CWnd* attached_object(HWND hwnd);
void attach_object(HWND hwnd, CWnd* object);
void detach_object(HWND hwnd);
// Wrappers kept for handles whose window or menu is gone are freed.
void drop_dead_wrappers();
int wrapper_count();

// The objects the framework makes for handles that have no object of their
// own (controls, menus): one per handle, until the handle is gone. A wrapper
// lets go of its handle before it is freed, so its destructor leaves it alone.
template <class Handle, class Object, Handle Object::*Member>
class handle_wrappers {
public:
    bool has(Handle h) const { return m_wrappers.find(h) != m_wrappers.end(); }
    Object* get(Handle h) {
        std::unique_ptr<Object>& w = m_wrappers[h];
        if (!w) {
            w.reset(new Object);
            (*w).*Member = h;
        }
        return w.get();
    }
    void forget(Handle h) {
        auto it = m_wrappers.find(h);
        if (it != m_wrappers.end()) {
            (*it->second).*Member = NULL;
            m_wrappers.erase(it);
        }
    }
    template <class Alive>
    void drop_dead(Alive alive) {
        for (auto it = m_wrappers.begin(); it != m_wrappers.end();) {
            if (!alive(it->first)) {
                (*it->second).*Member = NULL;
                it = m_wrappers.erase(it);
            } else {
                ++it;
            }
        }
    }
    int size() const { return static_cast<int>(m_wrappers.size()); }

private:
    std::map<Handle, std::unique_ptr<Object>> m_wrappers;
};

// Puts the framework's window procedure on a window whose object has just
// been attached; the one it replaces becomes the object's m_pfnSuper.
void subclass_window(HWND hwnd, CWnd* object);
// Calls the object's WindowProc for one message, keeping the message for
// CWnd::Default, and finishes the object's part at WM_NCDESTROY.
LRESULT call_window_proc(CWnd* object, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The owner of a window the framework runs modally (a dialog, a message
// box): `parent` when given, else the thread's active window, else the main
// window; the first of these that is no child, then, with no parent given,
// the window it owns that was active last.
HWND modal_owner(HWND parent);

// The pre-translation of one message: the application's, else the walk.
BOOL pretranslate(MSG* msg);
// The PreTranslateMessage of the message's window and of its parents, up to
// the top-level window; TRUE when one of them took the message.
BOOL walk_pretranslate(MSG* msg);

void drop_dead_menu_wrappers();
int menu_wrapper_count();

// Sets the application's name when it is not set yet.
void set_application_name(CWinApp* app);

}  // namespace orvik_framework

#endif
