// Texts: CP932 at the framework's interface, UTF-16 towards the system,
// converted with code page 932 whatever the ANSI code page is. These tests
// also run under a locale whose code page is not 932.
#include "framework_fixture.h"
#include "framework_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Texts go through the framework's CP932 interface and are compared with the UTF-16 the system
// holds, read by direct calls to the wide functions. Window and menu texts need live handles, so
// those tests work in a step of a running dialog and check their copies after DoModal(). The
// string, application name and conversion tests need no window.
typedef FrameworkTest Text;

// "終了" and "日本語" as the system holds them.
const WCHAR kEnd16[] = {0x7D42, 0x4E86, 0};
const WCHAR kJapanese16[] = {0x65E5, 0x672C, 0x8A9E, 0};

// Widens by a plain cast, which is right for ASCII only. It keeps the expected values independent
// of to_wide(), itself under test here.
orvik_framework::wide_string widen_ascii(const char* text) {
    orvik_framework::wide_string out;
    for (; *text != '\0'; ++text) {
        out += static_cast<WCHAR>(*text);
    }
    return out;
}

// The loop stops at the first difference or at the end of `a`, so the last comparison is true only
// when both strings end together. "ab" against "abc" stops at 0 against 'c' and gives false.
bool same_wide(const WCHAR* a, const WCHAR* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// 70 times 5 characters make 350 characters, or 700 bytes in CP932.
std::string long_text() {
    std::string text;
    for (int i = 0; i < 70; ++i) {
        text += "長い文字列";
    }
    return text;
}

TEST_F(Text, LoadStringGivesCp932Bytes) {
    struct {
        const char* name;
        UINT id;
        BOOL found;
        std::string text;
    } cases[] = {
        {"Japanese", IDS_JAPANESE, TRUE, "日本語のテキスト(&A)..."},
        {"ASCII", IDS_ASCII, TRUE, "plain text"},
        {"longer than a first buffer", IDS_LONG, TRUE, long_text()},
        {"absent", 999, FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a text so that the absent identifier shows that a failed load empties the
        // string and does not merely leave it alone.
        CString s("left over");
        EXPECT_EQ(c.found, s.LoadString(c.id));
        EXPECT_EQ(c.text, std::string(s));
    }
}

TEST_F(Text, FormatFillsTheTemplate) {
    CString s;
    s.Format("Bitmapが大きすぎます(%d,%d), %s", 1025, 10, "表示");
    EXPECT_STREQ("Bitmapが大きすぎます(1025,10), 表示", s);
}

TEST_F(Text, WindowTextsCrossAsUtf16) {
    ScriptDialog dlg(IDD_SHOWN);
    CString caption;
    WCHAR shown[16] = {};
    CString back;
    dlg.steps.push_back([&](ScriptDialog& d) {
        d.GetWindowText(caption);
        CWnd* button = d.GetDlgItem(IDC_FIRST_STOP);
        button->SetWindowText("終了");
        ::GetWindowTextW(button->m_hWnd, shown, 16);
        button->GetWindowText(back);
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_STREQ("試験", caption);
    // Reading the caption directly as UTF-16 matters: two wrong conversions that cancel out would
    // still pass the comparison of `back`.
    EXPECT_TRUE(same_wide(kEnd16, shown));
    EXPECT_STREQ("終了", back);
}

TEST_F(Text, MenuItemsCrossAsUtf16) {
    ScriptDialog dlg(IDD_SHOWN);
    WCHAR shown[16] = {};
    CString back;
    int length = 0;
    int added = 0;
    dlg.steps.push_back([&](ScriptDialog& d) {
        // FALSE asks for the window's own copy of the system menu, so the added items affect no
        // other window.
        CMenu* menu = d.GetSystemMenu(FALSE);
        ASSERT_NE(nullptr, menu);
        // The system menu already has items, so only the difference is checked; the separator
        // counts as an item too.
        int before = static_cast<int>(menu->GetMenuItemCount());
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 0x50, "日本語");
        added = static_cast<int>(menu->GetMenuItemCount()) - before;
        ::GetMenuStringW(menu->m_hMenu, 0x50, shown, 16, MF_BYCOMMAND);
        length = menu->GetMenuString(0x50, back, MF_BYCOMMAND);
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_EQ(2, added);
    EXPECT_TRUE(same_wide(kJapanese16, shown));
    EXPECT_STREQ("日本語", back);
    // The length counts CP932 bytes, not characters: three characters of two bytes each.
    EXPECT_EQ(6, length);
}

TEST_F(Text, TheApplicationIsNamedAfterTheExecutable) {
    EXPECT_STREQ("test_framework", AfxGetAppName());
}

TEST(ApplicationName, TheTitleElseTheExecutablesBaseName) {
    using orvik_framework::wide_string;
    // In CP932 this character is 0x95 0x5C. Looking for the last folder separator in the converted
    // bytes would cut the name in the middle of the character, so the path has to be split as
    // UTF-16.
    const WCHAR hyo[] = {0x8868, 0};  // its second CP932 byte is a backslash
    const WCHAR title[] = {'O', 'r', 'v', 'i', 'k', ' ', 0x8868, 0};
    // Without a title the name follows the last slash of either kind and loses only its last
    // extension: "run.tar.exe" gives "run.tar". A dot in a folder name does not count, and a dot
    // at the start of the name does not begin an extension.
    struct {
        const char* name;
        wide_string title;
        wide_string path;
        std::string expected;
    } cases[] = {
        {"base name", wide_string(), widen_ascii("C:\\Program Files\\Orvik\\Orvik.exe"), "Orvik"},
        {"the title first", title, widen_ascii("C:\\x\\Orvik.exe"), "Orvik 表"},
        {"forward slashes", wide_string(), widen_ascii("Z:/home/u/bin/run.tar.exe"), "run.tar"},
        {"a dot in a folder only", wide_string(), widen_ascii("C:\\a.b\\tool"), "tool"},
        {"a leading dot", wide_string(), widen_ascii("C:\\x\\.hidden"), ".hidden"},
        {"a Japanese name", wide_string(),
         widen_ascii("C:\\") + hyo + widen_ascii("\\") + hyo + widen_ascii(".exe"), "表"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, orvik_framework::application_name(c.title.c_str(), c.path.c_str()));
    }
}

TEST(TextConversion, RoundTripsWithCodePage932) {
    const char* texts[] = {"", "ascii", "表示", "ﾊﾞｰｼﾞｮﾝ", "Orvik のﾊﾞｰｼﾞｮﾝ情報(&A)..."};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        orvik_framework::wide_string wide = orvik_framework::to_wide(text);
        EXPECT_EQ(std::string(text), orvik_framework::to_cp932(wide.c_str()));
    }
    // A round trip alone would miss errors that cancel out, so one text is also compared with
    // known UTF-16 values.
    EXPECT_TRUE(same_wide(kJapanese16, orvik_framework::to_wide("日本語").c_str()));
}

}  // namespace

namespace {

// The run under another locale is worth something only if the code page changed.
TEST(CodePage, IsNotTheOneThisRunExcludes) {
    // A decimal code page number set by whoever starts the run. With 932 the test fails if the
    // process still uses code page 932.
    const char* excluded = getenv("ORVIK_EXPECT_ACP_NOT");
    if (excluded == NULL || *excluded == '\0') {
        GTEST_SKIP() << "a run under the usual locale";
    }
    EXPECT_NE(static_cast<UINT>(atoi(excluded)), ::GetACP());
}

}  // namespace
