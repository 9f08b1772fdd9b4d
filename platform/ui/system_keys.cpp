// The system keys of a dialog's window: Alt+Space opens the system menu,
// Alt+F4 closes, Alt and a button's mnemonic press the button.
#include "ui_internal.h"

#include <QAbstractButton>

namespace orvik_ui {

void handle_system_key(HWND top, UINT vk) {
    if (vk == VK_SPACE) {
        SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    } else if (vk == VK_F4) {
        SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (ui_window* dialog = find_window(top)) {
        for (ui_window* c : dialog->children) {
            auto* button = qobject_cast<QAbstractButton*>(c->widget.data());
            if (button != nullptr && button->isEnabled() && button->isVisibleTo(dialog->widget) &&
                mnemonic_of(button->text()) == vk) {
                SendMessageA(c->handle, BM_CLICK, 0, 0);
                break;
            }
        }
    }
}

}  // namespace orvik_ui
