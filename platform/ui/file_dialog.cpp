// The save-file dialog over Qt's file dialog. Names cross in CP932, as every
// name the program passes.
#include "ui_internal.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <string.h>

using namespace orvik_ui;

namespace {

DWORD g_last_error = 0;

// "description\0pattern;pattern\0...\0" as Qt's "description (pattern pattern)".
QStringList name_filters(const char* filter) {
    QStringList out;
    const char* p = filter;
    while (p != nullptr && p[0] != '\0') {
        const char* description = p;
        p += strlen(p) + 1;
        if (p[0] == '\0') {
            break;
        }
        QString patterns = from_ansi(p).replace(QLatin1Char(';'), QLatin1Char(' '));
        p += strlen(p) + 1;
        QString text = from_ansi(description);
        // A description that shows its patterns already would show them twice.
        if (!text.contains(QLatin1Char('('))) {
            text += QStringLiteral(" (") + patterns + QLatin1Char(')');
        } else {
            text = text.left(text.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + patterns +
                   QLatin1Char(')');
        }
        out << text;
    }
    return out;
}

// The chosen path into the caller's buffers, with the offsets of its name and extension.
BOOL hand_back(LPOPENFILENAMEA ofn, const std::string& path) {
    if (ofn->lpstrFile == nullptr || path.size() + 1 > ofn->nMaxFile) {
        // The size that would have been needed, in the buffer's first two bytes.
        if (ofn->lpstrFile != nullptr && ofn->nMaxFile >= 2) {
            WORD need = (WORD)(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
            memcpy(ofn->lpstrFile, &need, sizeof need);
        }
        g_last_error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t name = path.find_last_of("\\/");
    name = name == std::string::npos ? 0 : name + 1;
    size_t dot = path.find_last_of('.');
    size_t extension = dot == std::string::npos || dot < name ? path.size() : dot + 1;
    ofn->nFileOffset = (WORD)(name > 0xFFFF ? 0xFFFF : name);
    ofn->nFileExtension = (WORD)(extension > 0xFFFF ? 0xFFFF : extension);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        std::string title = path.substr(name);
        size_t n = title.size() < ofn->nMaxFileTitle ? title.size() : ofn->nMaxFileTitle - 1;
        memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    g_last_error = 0;
    if (ofn == nullptr || ofn->lStructSize < offsetof(OPENFILENAMEA, pvReserved)) {
        g_last_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    std::string title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : "";
    std::string initial = ofn->lpstrFile != nullptr ? std::string(ofn->lpstrFile) : std::string();
    if (test_hooks* h = hooks()) {
        if (h->save_file) {
            std::string chosen;
            return h->save_file(title, initial, chosen) ? hand_back(ofn, chosen) : FALSE;
        }
    }

    covered_focus covered = remember_focus(ofn->hwndOwner);
    ui_window* owner = find_window(ofn->hwndOwner);
    QWidget* parent = owner != nullptr && owner->widget != nullptr ? owner->widget->window() : nullptr;
    QFileDialog dialog(parent, title.empty() ? QString() : from_ansi(title.c_str()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if ((ofn->Flags & OFN_OVERWRITEPROMPT) == 0) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    QStringList filters = name_filters(ofn->lpstrFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        int index = ofn->nFilterIndex >= 1 ? (int)ofn->nFilterIndex - 1 : 0;
        if (index < filters.size()) {
            dialog.selectNameFilter(filters[index]);
        }
    }
    if (ofn->lpstrDefExt != nullptr && ofn->lpstrDefExt[0] != '\0') {
        dialog.setDefaultSuffix(from_ansi(ofn->lpstrDefExt));
    }
    if (ofn->lpstrInitialDir != nullptr && ofn->lpstrInitialDir[0] != '\0') {
        dialog.setDirectory(from_ansi(ofn->lpstrInitialDir));
    }
    if (!initial.empty()) {
        dialog.selectFile(from_ansi(initial.c_str()));
    }
    BOOL result = FALSE;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString chosen = dialog.selectedFiles().first();
        QStringList names = dialog.nameFilters();
        int picked = names.indexOf(dialog.selectedNameFilter());
        if (picked >= 0) {
            ofn->nFilterIndex = (DWORD)picked + 1;
        }
        result = hand_back(ofn, to_ansi(chosen));
    }
    give_back_focus(covered);
    return result;
}

extern "C" DWORD WINAPI CommDlgExtendedError(void) {
    return g_last_error;
}
