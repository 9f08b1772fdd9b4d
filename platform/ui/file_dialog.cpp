// The save-file dialog over Qt's file dialog. The A call's names and texts
// cross in CP932, as every name the program passes; the W call's in UTF-16.
#include "ui_internal.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <string.h>

#include <string>

using namespace orvik_ui;

namespace {

// Each save_file_name call sets this back to 0 before anything else, so a cancelled dialog leaves
// 0 behind and CommDlgExtendedError can tell cancelling from failing.
DWORD g_last_error = 0;

// The overloads from here to units_of let one template body serve both calls. Lengths count the
// call's units, so a double-byte CP932 character counts as 2.
size_t length_of(const char* text) {
    return strlen(text);
}
size_t length_of(const WCHAR* text) {
    return std::char_traits<char16_t>::length(text);
}
QString text_of(const char* text) {
    return from_ansi(text);
}
QString text_of(const WCHAR* text) {
    return from_wide(text);
}

// The chosen path in the call's own units.
std::string units_of(const QString& path, const char*) {
    return to_ansi(path);
}
std::u16string units_of(const QString& path, const WCHAR*) {
    return path.toStdU16String();
}

// "description\0pattern;pattern\0...\0" as Qt's "description (pattern pattern)".
template <class Char>
QStringList name_filters(const Char* filter) {
    // Walks the pairs until an empty description: "Text\0*.txt;*.log\0\0" gives the one entry
    // "Text (*.txt *.log)". A null filter gives an empty list, and the dialog is then left without
    // name filters.
    QStringList out;
    const Char* p = filter;
    while (p != nullptr && p[0] != 0) {
        const Char* description = p;
        p += length_of(p) + 1;
        // A description with no pattern after it ends the list; stepping on from here would read
        // beyond the closing null.
        if (p[0] == 0) {
            break;
        }
        QString patterns = text_of(p).replace(QLatin1Char(';'), QLatin1Char(' '));
        p += length_of(p) + 1;
        QString text = text_of(description);
        // A description that shows its patterns already would show them twice.
        if (!text.contains(QLatin1Char('('))) {
            text += QStringLiteral(" (") + patterns + QLatin1Char(')');
        } else {
            // Qt takes the patterns from the parentheses, so the description's own are replaced by
            // the real list: "Text (*.txt)" with the pattern "*.txt;*.log" becomes "Text (*.txt
            // *.log)".
            text = text.left(text.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + patterns +
                   QLatin1Char(')');
        }
        out << text;
    }
    return out;
}

// The chosen path into the caller's buffers, with the offsets of its name and
// extension, in the call's units.
template <class Ofn, class Char>
BOOL hand_back(Ofn* ofn, const std::basic_string<Char>& path) {
    // The + 1 is the terminator: a path of 10 units needs nMaxFile of at least 11. On failure no
    // part of the path is written.
    if (ofn->lpstrFile == nullptr || path.size() + 1 > ofn->nMaxFile) {
        // The size that would have been needed, in the buffer's first two bytes.
        if (ofn->lpstrFile != nullptr && ofn->nMaxFile * sizeof(Char) >= 2) {
            WORD need = (WORD)(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
            memcpy(ofn->lpstrFile, &need, sizeof need);
        }
        g_last_error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(Char));
    // For "/home/a/x.txt" the last separator is at 7, so the name starts at 8; the dot at 9 puts
    // the extension at 10. Both offsets count from the start of the path.
    size_t name = path.find_last_of(std::basic_string<Char>{Char('\\'), Char('/')});
    name = name == std::basic_string<Char>::npos ? 0 : name + 1;
    size_t dot = path.find_last_of(Char('.'));
    size_t extension = dot == std::basic_string<Char>::npos || dot < name ? path.size() : dot + 1;
    ofn->nFileOffset = (WORD)(name > 0xFFFF ? 0xFFFF : name);
    ofn->nFileExtension = (WORD)(extension > 0xFFFF ? 0xFFFF : extension);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        std::basic_string<Char> title = path.substr(name);
        // A title longer than its buffer is cut to leave room for the terminator, and the call
        // still succeeds; only the full path must fit.
        size_t n = title.size() < ofn->nMaxFileTitle ? title.size() : ofn->nMaxFileTitle - 1;
        memcpy(ofn->lpstrFileTitle, title.data(), n * sizeof(Char));
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

// Runs both calls: the type of the structure's text pointers picks the overloads above. The
// structure is input and output at once: the path, its offsets, the title and the filter index go
// back into it.
template <class Ofn>
BOOL save_file_name(Ofn* ofn) {
    g_last_error = 0;
    // Only the fields before pvReserved are used, so a caller with the shorter structure that ends
    // there is accepted too.
    if (ofn == nullptr || ofn->lStructSize < offsetof(Ofn, pvReserved)) {
        g_last_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    using text = decltype(ofn->lpstrFile);
    QString title = ofn->lpstrTitle != nullptr ? text_of(ofn->lpstrTitle) : QString();
    QString initial = ofn->lpstrFile != nullptr ? text_of(ofn->lpstrFile) : QString();

    // Taken before the dialog exists, since showing it moves the focus; give_back_focus at the end
    // is its counterpart and runs whether the user accepts or cancels.
    covered_focus covered = remember_focus(ofn->hwndOwner);
    ui_window* owner = find_window(ofn->hwndOwner);
    // The toolkit's parent is the top-level widget around the owner. Without a known owner it is
    // null and the dialog stands alone.
    QWidget* parent = owner != nullptr && owner->widget != nullptr ? owner->widget->window() : nullptr;
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, the reverse of the platform's flag, so the
    // option is set when the flag is missing.
    if ((ofn->Flags & OFN_OVERWRITEPROMPT) == 0) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    QStringList filters = name_filters(ofn->lpstrFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // nFilterIndex counts from 1: 3 selects filters[2], and 0 falls back to the first. An
        // index past the end leaves the dialog's own selection.
        int index = ofn->nFilterIndex >= 1 ? (int)ofn->nFilterIndex - 1 : 0;
        if (index < filters.size()) {
            dialog.selectNameFilter(filters[index]);
        }
    }
    if (ofn->lpstrDefExt != nullptr && ofn->lpstrDefExt[0] != 0) {
        dialog.setDefaultSuffix(text_of(ofn->lpstrDefExt));
    }
    if (ofn->lpstrInitialDir != nullptr && ofn->lpstrInitialDir[0] != 0) {
        dialog.setDirectory(text_of(ofn->lpstrInitialDir));
    }
    if (!initial.isEmpty()) {
        dialog.selectFile(initial);
    }
    BOOL result = FALSE;
    // The dialog manager's loop: the thread's messages keep flowing.
    enter_own_loop(MSGF_DIALOGBOX, &dialog);
    int answer = dialog.exec();
    leave_own_loop();
    if (answer == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString chosen = dialog.selectedFiles().first();
        QStringList names = dialog.nameFilters();
        // The index is looked up among the dialog's own strings. Without filters nothing is found,
        // and the caller's nFilterIndex stays as it was.
        int picked = names.indexOf(dialog.selectedNameFilter());
        if (picked >= 0) {
            ofn->nFilterIndex = (DWORD)picked + 1;
        }
        // text() is a null pointer of the call's text type; it carries no data and only selects
        // the units_of overload.
        result = hand_back(ofn, units_of(chosen, text()));
    }
    give_back_focus(covered);
    return result;
}

}  // namespace

QTranslator* orvik_ui::install_toolkit_translations(const QLocale& locale) {
    // The dialog is the toolkit's, not the system's: without its translations
    // it speaks English in an otherwise Japanese program.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Qt tries the locale's names from the most to the least specific, so a Japanese locale can be
    // served by qtbase_ja. The application must exist by now: it owns the translator, and
    // installing needs it.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

extern "C" BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return save_file_name(ofn);
}

extern "C" BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return save_file_name(ofn);
}

extern "C" DWORD WINAPI CommDlgExtendedError(void) {
    return g_last_error;
}
