// The test seam (orvik_ui_seam.h) and its one call over the framework, the
// same on both platforms.
#ifndef ORVIK_TESTS_SUPPORT_ORVIK_UI_TEST_H
#define ORVIK_TESTS_SUPPORT_ORVIK_UI_TEST_H

#include <afxwin.h>

#include "orvik_ui_seam.h"

#include <functional>

// Runs dlg.DoModal(); `script` runs inside the modal loop once the window is
// shown and focused. Returns DoModal's result.
INT_PTR orvik_test_run_modal(CDialog& dlg, std::function<void(HWND)> script);

#endif
