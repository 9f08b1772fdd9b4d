// The save-file dialog's answers as the caller sees them: the full path of the
// name typed and its offsets, a buffer too small for it, a cancel, the
// question before a file is replaced.
#include "ui_fixture.h"
// Linux only: the save dialog of our layer is Qt's, whose widgets and translations these checks read.
#ifndef _WIN32

#include <commdlg.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QTranslator>

#include "temp_dir.h"

#include <cstring>
#include <filesystem>

namespace orvik_ui {
// The layer's own call, made by the program's entry point.
QTranslator* install_toolkit_translations(const QLocale& locale);
}  // namespace orvik_ui

namespace ui_test {
namespace {

// Drives GetSaveFileNameA and GetSaveFileNameW with nobody at the screen: a test queues a callback
// that plays the user, makes the call, then checks the return value, CommDlgExtendedError and what
// came back in the caller's buffers. The fixture prepares one ANSI request with an initial name
// already in its path buffer, so an ANSI test sets just the fields it cares about. The callback
// has to be queued before the call, because a call that finds none counts as cancelled.
class file_dialog_test : public ui_fixture {
protected:
    void SetUp() override {
        ui_fixture::SetUp();
        // The result is dropped on purpose: the tests compare this list with their own dialogs
        // alone, so titles recorded earlier must not be left in it.
        orvik_test_save_dialogs();
        memset(&m_ofn, 0, sizeof m_ofn);
        m_ofn.lStructSize = sizeof m_ofn;
        m_ofn.lpstrFile = m_path;
        m_ofn.nMaxFile = sizeof m_path;
        m_ofn.lpstrTitle = "保存";
        strcpy(m_path, "first.txt");
    }
    void answer(const std::string& path) {
        // The path is captured by value because the callback runs later, inside the call, when a
        // temporary passed to answer() is already gone.
        orvik_test_on_next_save_dialog([path](const std::string&, const std::string&, std::string& chosen) {
            chosen = path;
            return true;
        });
    }

    OPENFILENAMEA m_ofn;
    char m_path[64];
};

// Where a name typed without a folder goes: the folder the dialog opened in,
// the current one when the caller names none.
std::string in_current_folder(const std::string& name) {
    return std::filesystem::current_path().string() + "/" + name;
}

TEST_F(file_dialog_test, GivesThePathWithTheOffsetsOfItsNameAndExtension) {
    std::string initial;
    orvik_test_on_next_save_dialog([&](const std::string&, const std::string& shown, std::string& chosen) {
        initial = shown;
        chosen = "/home/user/走行/drive.txt";
        return true;
    });
    char title[16] = {0};
    m_ofn.lpstrFileTitle = title;
    m_ofn.nMaxFileTitle = sizeof title;
    ASSERT_TRUE(GetSaveFileNameA(&m_ofn));
    EXPECT_EQ("first.txt", initial);
    EXPECT_STREQ("/home/user/走行/drive.txt", m_path);
    // The offsets count bytes: with UTF-8 literals the directory part is 11 + 6 + 1 = 18 bytes, so
    // the name starts at 18 and the extension at 24.
    EXPECT_STREQ("drive.txt", m_path + m_ofn.nFileOffset);
    EXPECT_STREQ("txt", m_path + m_ofn.nFileExtension);
    EXPECT_STREQ("drive.txt", title);
    EXPECT_EQ(std::vector<std::string>{"保存"}, orvik_test_save_dialogs());
}

TEST_F(file_dialog_test, APathWithoutExtensionPointsTheExtensionAtItsEnd) {
    answer("dir.d/name");
    char path[MAX_PATH] = "";
    m_ofn.lpstrFile = path;
    m_ofn.nMaxFile = sizeof path;
    ASSERT_TRUE(GetSaveFileNameA(&m_ofn));
    EXPECT_EQ(in_current_folder("dir.d/name"), path) << "the full path, as the system's dialog gives it";
    EXPECT_STREQ("name", path + m_ofn.nFileOffset);
    EXPECT_STREQ("", path + m_ofn.nFileExtension);
}

TEST_F(file_dialog_test, ABufferTooSmallGetsTheSizeNeededInItsFirstTwoBytes) {
    std::string longer(100, 'a');
    answer(longer);
    EXPECT_FALSE(GetSaveFileNameA(&m_ofn));
    EXPECT_EQ(DWORD(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
    WORD need = 0;
    memcpy(&need, m_path, sizeof need);
    EXPECT_EQ(in_current_folder(longer).size() + 1, need);
}

TEST_F(file_dialog_test, ACancelIsNoErrorAndAWrongSizeIsOne) {
    EXPECT_FALSE(GetSaveFileNameA(&m_ofn)) << "no answer queued: cancelled";
    EXPECT_EQ(0u, CommDlgExtendedError());
    EXPECT_STREQ("first.txt", m_path);
    m_ofn.lStructSize = 12;
    EXPECT_FALSE(GetSaveFileNameA(&m_ofn));
    EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());
    // The wrong structure size is refused before a dialog is recorded, so the count stays at one.
    EXPECT_EQ(1u, orvik_test_save_dialogs().size()) << "only the first was asked";
}

// The W call: the title and initial name reach the dialog as the same texts,
// the path and its offsets come back in UTF-16 units.
TEST_F(file_dialog_test, TheWideCallTakesAndGivesUtf16) {
    std::string title, initial;
    orvik_test_on_next_save_dialog(
        [&](const std::string& shown_title, const std::string& shown, std::string& chosen) {
            title = shown_title;
            initial = shown;
            chosen = "/home/user/走行/ドライブ.txt";
            return true;
        });
    WCHAR path[64] = u"最初.txt";
    WCHAR name[4] = {0};
    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = path;
    ofn.nMaxFile = 64;
    ofn.lpstrFileTitle = name;
    ofn.nMaxFileTitle = 4;
    ofn.lpstrTitle = u"走行を保存";
    ofn.lpstrFilter = u"走行 (*.txt)\0*.txt\0";
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ("走行を保存", title);
    EXPECT_EQ("最初.txt", initial);
    EXPECT_EQ(std::u16string(u"/home/user/走行/ドライブ.txt"), std::u16string(path));
    EXPECT_EQ(std::u16string(u"ドライブ.txt"), std::u16string(path + ofn.nFileOffset));
    EXPECT_EQ(std::u16string(u"txt"), std::u16string(path + ofn.nFileExtension));
    EXPECT_EQ(std::u16string(u"ドライ"), std::u16string(name)) << "cut to the title buffer's 4 units";

    std::string longer(64, 'a');
    answer(longer);
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(DWORD(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
    WORD need = 0;
    memcpy(&need, path, sizeof need);
    EXPECT_EQ(in_current_folder(longer).size() + 1, need) << "ASCII: as many units as bytes";
}

// A file that is there already: the dialog asks before it gives the name
// back, when the caller wants it to.
TEST_F(file_dialog_test, AFileThereAlreadyIsReplacedOnlyAfterTheDialogAsks) {
    struct replace_case {
        const char* name;
        DWORD flags;
        size_t questions;
    };
    const replace_case cases[] = {
        {"asked", OFN_OVERWRITEPROMPT, 1},
        {"not asked", 0, 0},
    };
    temp_dir dir;
    std::string kept = dir.file("kept.txt");
    write_file(kept, "x");
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.name);
        orvik_test_message_boxes();
        char path[MAX_PATH] = "";
        m_ofn.lpstrFile = path;
        m_ofn.nMaxFile = sizeof path;
        m_ofn.Flags = c.flags;
        answer(kept);
        ASSERT_TRUE(GetSaveFileNameA(&m_ofn)) << "the seam answers Yes";
        EXPECT_EQ(kept, path);
        std::vector<std::pair<std::string, std::string>> boxes = orvik_test_message_boxes();
        ASSERT_EQ(c.questions, boxes.size());
        if (!boxes.empty()) {
            EXPECT_NE(std::string::npos, boxes[0].second.find("kept.txt")) << boxes[0].second;
        }
    }
}

// How many of the toolkit's own save dialog's labels and buttons show kana or kanji.
int japanese_texts_in_the_toolkits_dialog() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto japanese = [](const QString& text) {
        for (QChar c : text) {
            if (c.unicode() >= 0x3040 && c.unicode() < 0xA000) {
                return 1;
            }
        }
        return 0;
    };
    int count = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        count += japanese(label->text());
    }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        count += japanese(button->text());
    }
    return count;
}

TEST_F(file_dialog_test, TheToolkitsDialogSpeaksTheDesktopsLanguage) {
    EXPECT_EQ(0, japanese_texts_in_the_toolkits_dialog()) << "English without the translations";
    QTranslator* japanese =
        orvik_ui::install_toolkit_translations(QLocale(QLocale::Japanese, QLocale::Japan));
    ASSERT_NE(nullptr, japanese) << "the system has no Japanese for the toolkit (qt6-translations-l10n)";
    int shown = japanese_texts_in_the_toolkits_dialog();
    QCoreApplication::removeTranslator(japanese);
    delete japanese;
    EXPECT_GE(shown, 3) << "its labels and buttons in Japanese";
    // A language the system has no translations for changes nothing.
    EXPECT_EQ(nullptr, orvik_ui::install_toolkit_translations(QLocale(QLocale::C)));
    EXPECT_EQ(0, japanese_texts_in_the_toolkits_dialog());
}

}  // namespace
}  // namespace ui_test

#endif
