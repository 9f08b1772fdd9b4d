// The objects the framework keeps for handles, and the GDI wrappers.
#include "framework_fixture.h"
#include "framework_internal.h"

namespace {

// Checks which object the framework returns for a handle, how long its wrappers live, and who
// deletes a GDI handle. The window test collects pointers and the wrapper count in a step of a
// running dialog, then checks that no wrapper outlives the dialog. The GDI tests need no dialog
// and ask GetObjectType(), which returns 0 for a deleted handle.
typedef FrameworkTest Wrappers;

TEST_F(Wrappers, FromHandleGivesTheAttachedObjectOrAKeptWrapper) {
    ScriptDialog dlg(IDD_SHOWN);
    CWnd* self = NULL;
    CWnd* button = NULL;
    CWnd* again = NULL;
    HWND button_hwnd = NULL;
    CMenu* menu = NULL;
    CMenu* menu_again = NULL;
    HWND wrapped = NULL;
    int kept = 0;
    dlg.steps.push_back([&](ScriptDialog& d) {
        self = CWnd::FromHandle(d.m_hWnd);
        button_hwnd = d.item(IDC_FIRST_STOP);
        button = CWnd::FromHandle(button_hwnd);
        again = d.GetDlgItem(IDC_FIRST_STOP);
        // Guarded so that a failed lookup is reported by the checks below instead of crashing the
        // step.
        wrapped = button != NULL ? button->m_hWnd : NULL;
        menu = d.GetSystemMenu(FALSE);
        menu_again = CMenu::FromHandle(::GetSystemMenu(d.m_hWnd, FALSE));
        // Taken while the windows still exist. The button and the menu were each looked up twice
        // but count once, and the dialog has its own attached object, which gives 2.
        kept = orvik_framework::wrapper_count();
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_EQ(&dlg, self);
    // The wrappers are gone by now, so these pointers may only be compared, not dereferenced.
    EXPECT_NE(nullptr, button);
    EXPECT_NE(static_cast<CWnd*>(&dlg), button);
    EXPECT_EQ(button, again);
    EXPECT_EQ(button_hwnd, wrapped);
    EXPECT_NE(nullptr, menu);
    EXPECT_EQ(menu, menu_again);
    EXPECT_EQ(2, kept);
    // Their windows are gone, and so are they.
    EXPECT_EQ(0, orvik_framework::wrapper_count());
}

TEST_F(Wrappers, NoWrapperForWhatIsNotAWindowOrAMenu) {
    EXPECT_EQ(nullptr, CWnd::FromHandle(NULL));
    // A non-null value that names no window, so a check for NULL alone would not be enough.
    EXPECT_EQ(nullptr, CWnd::FromHandle(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FF0))));
    EXPECT_EQ(nullptr, CMenu::FromHandle(NULL));
    EXPECT_EQ(nullptr, CMenu::FromHandle(reinterpret_cast<HMENU>(static_cast<INT_PTR>(0x7FF0))));
    EXPECT_EQ(0, orvik_framework::wrapper_count());
}

TEST(GdiObjects, AttachReleasesTheHandleHeldBefore) {
    HPEN first = ::CreatePen(PS_SOLID, 1, 0xFF0000);
    HPEN second = ::CreatePen(PS_SOLID, 1, 0x00FF00);
    {
        // The inner block ends the pen's life before the last check. Attach() hands over
        // ownership, so the test deletes neither handle itself.
        CPen pen;
        EXPECT_TRUE(pen.Attach(first));
        EXPECT_TRUE(pen.Attach(second));
        EXPECT_EQ(0u, static_cast<unsigned>(::GetObjectType(first)));
        EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), ::GetObjectType(second));
        EXPECT_EQ(static_cast<HGDIOBJ>(second), pen.m_hObject);
    }
    // The destructor deletes what it holds.
    EXPECT_EQ(0u, static_cast<unsigned>(::GetObjectType(second)));
}

TEST(GdiObjects, DetachKeepsTheHandleAlive) {
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(0x00FF00));
    // From here the caller owns the handle, and the test has to delete it.
    HGDIOBJ handle = brush.Detach();
    EXPECT_EQ(nullptr, brush.m_hObject);
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), ::GetObjectType(handle));
    ::DeleteObject(handle);
}

}  // namespace
