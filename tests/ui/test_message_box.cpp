// Message boxes, the bell, and the resources behind strings and icons.
#include "ui_fixture.h"
// Linux only: the message box's Qt widgets, our resource tables and live-object counts.
#ifndef _WIN32

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <cstring>

namespace ui_test {
namespace {

// Opens real message boxes, loads strings and icons and wraps drawing objects, then compares what
// the layer answers. A box call blocks, so a test first queues a callback with
// orvik_test_on_next_modal; it runs while the box is open, inspects it or types keys, and the
// blocking call then returns the chosen button's id. Findings travel out of the callback through
// captured locals, and captions and texts are read back afterwards with orvik_test_message_boxes.
// The application object the_app is shared state: its filter can take a message and its seen list
// records what the filter was offered, so tests clear them before relying on them.
class message_box_test : public ui_fixture {};

// The buffer starts zeroed, so a window without text gives an empty string. Text longer than 511
// bytes comes back cut.
std::string text_of(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Walks the direct children in sibling order and counts the visible ones whose class is exactly
// "Button". The conditional applies to the whole && expression, so a hidden button adds 0.
int buttons_in(HWND box) {
    int n = 0;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR name[32] = {};
        GetClassNameW(c, name, 32);
        n += wstring_t(name) == wtext("Button") && IsWindowVisible(c) ? 1 : 0;
    }
    return n;
}

// The expected name is that of the test executable, so renaming the program breaks this test and
// the caption checks in the next one.
TEST_F(message_box_test, ApplicationNameIsTheExecutablesBaseName) {
    ASSERT_NE(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetApp(), &the_app);
    EXPECT_EQ(AfxGetModuleState()->m_pCurrentWinApp, &the_app);
    EXPECT_STREQ(the_app.m_pszAppName, "test_ui");
    EXPECT_STREQ(AfxGetAppName(), "test_ui");
}

TEST_F(message_box_test, AfxMessageBoxShowsTextUnderTheApplicationsName) {
    std::string title;
    std::string text;
    int buttons = 0;
    // Title, text and button count are copied out here because the box's windows are gone once
    // AfxMessageBox returns. No key is sent, so the box is left to its first button, which gives
    // the IDOK.
    orvik_test_on_next_modal([&](HWND box) {
        EXPECT_EQ(orvik_test_active_modal(), box);
        title = text_of(box);
        text = text_of(GetDlgItem(box, 0xFFFF));
        buttons = buttons_in(box);
    });
    EXPECT_EQ(AfxMessageBox("この位置は道路ではありません"), IDOK);
    auto boxes = orvik_test_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "test_ui");
    EXPECT_EQ(boxes[0].second, "この位置は道路ではありません");
    EXPECT_EQ(title, "test_ui");
    EXPECT_EQ(text, "この位置は道路ではありません");
    EXPECT_EQ(buttons, 1) << "OK only";
}

TEST_F(message_box_test, KeysInTheBoxPassTheFilterFirst) {
    orvik_test_on_next_modal([&](HWND box) {
        // Returning TRUE takes the message away from the box, so the first Enter must leave it
        // open.
        the_app.filter = [](int code, MSG* m) -> BOOL {
            return code == MSGF_MESSAGEBOX && m->message == WM_KEYDOWN && m->wParam == VK_RETURN;
        };
        orvik_test_key(VK_RETURN);
        EXPECT_EQ(orvik_test_active_modal(), box) << "the filter took Enter: the box stays";
        // With the filter removed and the list emptied, the front entry below can come only from
        // the second Enter.
        the_app.filter = nullptr;
        the_app.seen.clear();
        orvik_test_key(VK_RETURN);
        ASSERT_FALSE(the_app.seen.empty());
        EXPECT_EQ(the_app.seen.front().code, MSGF_MESSAGEBOX);
        // The key goes to the box's focused button.
        EXPECT_TRUE(IsChild(box, the_app.seen.front().msg.hwnd));
        // The key is handled before orvik_test_key returns, so the box is already off the screen
        // while this callback is still running.
        EXPECT_FALSE(IsWindowVisible(box)) << "Enter answered the box";
    });
    EXPECT_EQ(MessageBoxA(nullptr, "本文", "題名", MB_OK), IDOK);
    auto boxes = orvik_test_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::pair<std::string, std::string>{"題名", "本文"}));
}

TEST_F(message_box_test, ButtonSetsAnswerWithTheirIds) {
    orvik_test_on_next_modal([](HWND) {
        // Tab moves the focus from Yes to No, and Enter presses the focused button, hence IDNO.
        orvik_test_key(VK_TAB);
        orvik_test_key(VK_RETURN);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "?", "q", MB_YESNO | MB_ICONQUESTION), IDNO);
    orvik_test_on_next_modal([](HWND box) {
        orvik_test_key(VK_ESCAPE);
        EXPECT_TRUE(IsWindowVisible(box)) << "no Cancel: Escape does nothing";
        orvik_test_key(VK_TAB);
        orvik_test_key(VK_SPACE);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "?", "q", MB_YESNO), IDNO);
    orvik_test_on_next_modal([](HWND) { orvik_test_key(VK_ESCAPE); });
    EXPECT_EQ(MessageBoxA(nullptr, "?", "q", MB_OKCANCEL), IDCANCEL);
    orvik_test_on_next_modal([](HWND) { orvik_test_key(VK_ESCAPE); });
    EXPECT_EQ(MessageBoxA(nullptr, "!", "q", MB_OK), IDOK) << "Escape answers a box with OK alone";
    // No callback is queued for this box, so nothing presses a key in it.
    EXPECT_EQ(MessageBoxA(nullptr, "?", "q", MB_YESNOCANCEL), IDYES) << "unanswered: its first button";
    orvik_test_message_boxes();
}

TEST_F(message_box_test, BoxFromADialogIsOwnedByItAndNestsInItsLoop) {
    probe_dialog dlg;
    int answer = 0;
    // The handler runs inside the dialog's own loop, so the box it opens nests there and its
    // answer is stored before the handler returns.
    dlg.on_second = [&](probe_dialog&) { answer = AfxMessageBox("内側"); };
    orvik_test_run_modal(dlg, [&](HWND h) {
        HWND owner = nullptr;
        // Queued from within the dialog's callback, so the next modal window is the box, not the
        // dialog.
        orvik_test_on_next_modal([&](HWND box) { owner = GetWindow(box, GW_OWNER); });
        // SendMessage returns after the handler has finished and the box has closed; the owner is
        // therefore known on the next line and the dialog is the active modal window again.
        SendMessage(h, WM_COMMAND, MAKEWPARAM(kSecondButton, BN_CLICKED), 0);
        EXPECT_EQ(owner, h);
        EXPECT_EQ(orvik_test_active_modal(), h);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(orvik_test_message_boxes().size(), 1u);
}

// The image the box's icon control shows, null for none.
QImage shown_icon() {
    QWidget* box = shown_modal_widget();
    if (box == nullptr) {
        return QImage();
    }
    // The text sits in a label too, so the first label with a pixmap is taken as the icon.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            return label->pixmap().toImage();
        }
    }
    return QImage();
}

// Renders at the system icon size, because the comparison with the shown icon is by image and a
// different size would not be equal.
QImage style_icon(QStyle::StandardPixmap which) {
    int side = GetSystemMetrics(SM_CXICON);
    return QApplication::style()->standardIcon(which).pixmap(side, side).toImage();
}

TEST_F(message_box_test, FrameworkBoxWithoutAnIconGetsOneByItsButtons) {
    struct row {
        UINT type;
        int expected;  // a QStyle::StandardPixmap, -1 for no icon
    };
    // An icon given in the type wins over the one derived from the buttons: MB_YESNO alone shows
    // the question mark, but with MB_ICONASTERISK the information sign. Retry and abort sets get
    // none.
    const row rows[] = {
        {MB_OK, QStyle::SP_MessageBoxWarning},
        {MB_OKCANCEL, QStyle::SP_MessageBoxWarning},
        {MB_YESNO, QStyle::SP_MessageBoxQuestion},
        {MB_YESNOCANCEL, QStyle::SP_MessageBoxQuestion},
        {MB_RETRYCANCEL, -1},
        {MB_ABORTRETRYIGNORE, -1},
        {MB_OK | MB_ICONHAND, QStyle::SP_MessageBoxCritical},
        {MB_YESNO | MB_ICONASTERISK, QStyle::SP_MessageBoxInformation},
    };
    for (const row& r : rows) {
        QImage shown;
        orvik_test_on_next_modal([&](HWND) { shown = shown_icon(); });
        AfxMessageBox("Bitmapが大きすぎます(1025,10), Max(1024,1024)", r.type);
        if (r.expected < 0) {
            EXPECT_TRUE(shown.isNull()) << "type 0x" << std::hex << r.type;
        } else {
            EXPECT_EQ(shown, style_icon(static_cast<QStyle::StandardPixmap>(r.expected)))
                << "type 0x" << std::hex << r.type;
        }
    }
    // The platform's own call adds nothing.
    QImage bare = style_icon(QStyle::SP_MessageBoxWarning);
    // The variable starts with a real icon, so a callback that never ran would leave it non-null
    // and fail the check.
    orvik_test_on_next_modal([&](HWND) { bare = shown_icon(); });
    MessageBoxA(nullptr, "本文", "題名", MB_OK);
    EXPECT_TRUE(bare.isNull());
    orvik_test_message_boxes();
}

TEST_F(message_box_test, TextAndButtonsAreInTheDialogFont) {
    QString text_face;
    QString button_face;
    // A failed ASSERT leaves just this lambda; the face names then stay empty and the comparisons
    // after the box fail as well.
    orvik_test_on_next_modal([&](HWND) {
        QWidget* b = shown_modal_widget();
        ASSERT_NE(b, nullptr);
        for (QLabel* label : b->findChildren<QLabel*>()) {
            // Skips the icon's label, which has no text.
            if (!label->text().isEmpty()) {
                // QFontInfo reports the face actually used for drawing, which can differ from the
                // one the font asks for.
                text_face = QFontInfo(label->font()).family();
            }
        }
        QPushButton* button = b->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        button_face = QFontInfo(button->font()).family();
    });
    AfxMessageBox("Bitmapが大きすぎます(1025,10), Max(1024,1024)");
    // The face that draws the kana draws the digits too.
    EXPECT_EQ(text_face, QStringLiteral("IPAPGothic"));
    EXPECT_EQ(button_face, QStringLiteral("IPAPGothic"));
    orvik_test_message_boxes();
}

TEST_F(message_box_test, MessageBeepRingsTheBell) {
    EXPECT_TRUE(MessageBeep(MB_ICONERROR));
    EXPECT_TRUE(MessageBeep(MB_OK));
    EXPECT_EQ(orvik_test_beeps(), 2);
}

class resources_test : public ui_fixture {};

TEST_F(resources_test, StringsLoadWholeCharactersOnly) {
    CString s;
    EXPECT_TRUE(s.LoadString(kText));
    EXPECT_STREQ(s, "テスト文字列(&A)...");
    // A missing id must also empty the string, which still holds the text loaded before.
    EXPECT_FALSE(s.LoadString(4040));
    EXPECT_TRUE(s.IsEmpty());
    struct row {
        int size;
        const char* expected;
    };
    // The size counts bytes including the terminator, and each kana takes two. A buffer of 5
    // leaves 4 bytes, two kana; one of 4 leaves 3, so one kana fits and the odd byte stays unused;
    // one of 1 holds the terminator alone.
    for (const row& r :
         {row{64, "テスト文字列(&A)..."}, row{5, "テス"}, row{4, "テ"}, row{3, "テ"}, row{1, ""}}) {
        char buffer[64];
        // Filling with 'x' makes a missing terminator show up as extra text.
        memset(buffer, 'x', sizeof buffer);
        int n = LoadStringA(AfxGetInstanceHandle(), kText, buffer, r.size);
        EXPECT_STREQ(buffer, r.expected) << "buffer of " << r.size;
        EXPECT_EQ(n, static_cast<int>(strlen(r.expected)));
    }
}

TEST_F(resources_test, IconsAreSharedAndTakeTheLargeImage) {
    HICON a = the_app.LoadIcon(kIcon);
    HICON b = LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kIcon));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    int w = 0;
    int h = 0;
    const uint32_t* pixels = orvik_icon_pixels(a, &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(h, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(pixels[0], kIconColor);
    EXPECT_TRUE(DestroyIcon(a));
    EXPECT_NE(orvik_icon_pixels(a, nullptr, nullptr), nullptr) << "a shared icon outlives DestroyIcon";
    EXPECT_EQ(the_app.LoadIcon(4041), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "named"), nullptr);
}

TEST_F(resources_test, LaterTablesWinAndCanBeRemoved) {
    // Static, because the layer is handed pointers to these tables and they must stay valid until
    // they are unregistered. One entry overrides an existing id, the other adds a new one.
    static const ORVIK_STRING_RESOURCE strings[] = {{kText, "上書き"}, {4042, "追加"}};
    static const ORVIK_RESOURCES more = {nullptr, 0, strings, 2, nullptr, 0};
    ASSERT_TRUE(orvik_register_resources(&more));
    CString s;
    s.LoadString(kText);
    EXPECT_STREQ(s, "上書き");
    EXPECT_STREQ(orvik_find_string(4042), "追加");
    EXPECT_NE(orvik_find_dialog(kButtonsDialog), nullptr) << "the other tables still answer";
    // Takes the same address that was registered. Left in place, the override would still answer
    // for kText in the checks below.
    orvik_unregister_resources(&more);
    s.LoadString(kText);
    EXPECT_STREQ(s, "テスト文字列(&A)...");
    EXPECT_EQ(orvik_find_string(4042), nullptr);
}

TEST_F(resources_test, StringFormatting) {
    CString s;
    s.Format("Bitmapが大きすぎます(%d,%d), Max(1024,1024)", 1025, 10);
    EXPECT_STREQ(s, "Bitmapが大きすぎます(1025,10), Max(1024,1024)");
    // 5000 characters and the exclamation mark make 5001, so a formatting buffer of fixed smaller
    // size would show as a short length.
    std::string long_text(5000, 'a');
    s.Format("%s!", long_text.c_str());
    EXPECT_EQ(s.GetLength(), 5001);
    s = "x";
    s += "y";
    EXPECT_TRUE(s == "xy");
}

TEST_F(resources_test, DrawingWrappersDeleteTheirObjects) {
    // Counts are compared with this starting value, since other drawing objects may be alive
    // already.
    int before = orvik_gdi_live_object_count();
    {
        CPen pen;
        EXPECT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
        EXPECT_EQ(static_cast<HPEN>(pen), pen.m_hObject);
        CBrush brush;
        EXPECT_TRUE(brush.Attach(CreateSolidBrush(RGB(0, 255, 0))));
        EXPECT_EQ(GetObjectType(static_cast<HBRUSH>(brush)), static_cast<DWORD>(OBJ_BRUSH));
        EXPECT_EQ(orvik_gdi_live_object_count(), before + 2);
        CBrush kept;
        kept.Attach(CreateSolidBrush(0));
        // Detach gives up ownership, so the wrapper's destructor no longer deletes the brush.
        // Without the DeleteObject below, the final count would be one above the start.
        HGDIOBJ detached = kept.Detach();
        EXPECT_EQ(kept.m_hObject, nullptr);
        DeleteObject(detached);
    }
    EXPECT_EQ(orvik_gdi_live_object_count(), before);
}

// A global, because a dialog procedure is a plain function and cannot capture a test's locals; the
// test resets it before use.
int g_probes_handled = 0;

INT_PTR CALLBACK plain_proc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == kProbeMessage) {
        ++g_probes_handled;
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST_F(message_box_test, BoxLoopDispatchesPostedMessagesAfterTheFilter) {
    HWND other = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPlainDialog), nullptr, &plain_proc, 0);
    ASSERT_NE(other, nullptr);
    the_app.seen.clear();
    g_probes_handled = 0;
    // Stays at -1 if the callback does not run or its ASSERT fails, which tells that case from a
    // message that was not handled.
    int handled_while_open = -1;
    orvik_test_on_next_modal([&](HWND) {
        ASSERT_TRUE(PostMessageA(other, kProbeMessage, 0, 0));
        orvik_test_process_events();
        // Read while the box is still open, so a dispatch after it closes cannot satisfy the
        // check.
        handled_while_open = g_probes_handled;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "本文", "題", MB_OK), IDOK);
    EXPECT_EQ(handled_while_open, 1) << "posted while the box was open, handled before it closed";
    bool probe_filtered = false;
    for (const filtered& f : the_app.seen) {
        // Comparing the window as well shows that the box's loop filters messages meant for
        // another window, not just its own.
        probe_filtered |= f.code == MSGF_MESSAGEBOX && f.msg.message == kProbeMessage && f.msg.hwnd == other;
    }
    EXPECT_TRUE(probe_filtered) << "the box's loop passes its messages to the filter";
    DestroyWindow(other);
}

}  // namespace
}  // namespace ui_test

#endif
