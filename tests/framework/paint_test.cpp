// The paint context: the rectangle to repaint, taken by the paint.
#include "framework_fixture.h"

namespace {

// Checks that a paint context reports exactly the invalidated rectangle and validates it, so that
// a second update paints nothing. OnPaint() counts its calls and copies the rectangle and the
// state of the context while the CPaintDC still exists. The test compares these copies after the
// dialog has closed.
class PaintDialog : public ScriptDialog {
public:
    PaintDialog() : ScriptDialog(IDD_SHOWN) {}

    int paints = 0;
    RECT painted = {};
    bool had_dc = false;

protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        ++paints;
        painted = dc.m_ps.rcPaint;
        had_dc = dc.m_hDC != NULL;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintDialog, ScriptDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

typedef FrameworkTest Paint;

TEST_F(Paint, OnlyTheInvalidatedRectangleIsRepaintedOnce) {
    PaintDialog dlg;
    const RECT area = {30, 12, 51, 32};
    int paints = 0;
    int paints_again = 0;
    RECT painted = {};
    dlg.steps.push_back([&](ScriptDialog& d) {
        ::UpdateWindow(d.m_hWnd);
        // The update before this line used up the painting left over from showing the dialog.
        // Counting from zero here leaves only the paint caused by InvalidateRect().
        dlg.paints = 0;
        d.InvalidateRect(&area, TRUE);
        d.UpdateWindow();
        // Copied at once, because later paints would overwrite the dialog's fields.
        paints = dlg.paints;
        painted = dlg.painted;
        // The paint context took the area: nothing is left to paint.
        d.UpdateWindow();
        paints_again = dlg.paints;
        d.EndDialog(0);
    });
    dlg.DoModal();
    EXPECT_EQ(1, paints);
    EXPECT_EQ(1, paints_again);
    EXPECT_TRUE(::EqualRect(&area, &painted))
        << painted.left << "," << painted.top << "," << painted.right << "," << painted.bottom;
    EXPECT_TRUE(dlg.had_dc);
}

}  // namespace
