// What the test seam needs to know on Windows only, where it tells the
// modal windows from what the system shows of them.
#ifndef ORVIK_TESTS_SUPPORT_WIN32_ORVIK_UI_TEST_WIN32_H
#define ORVIK_TESTS_SUPPORT_WIN32_ORVIK_UI_TEST_WIN32_H

// Whether the tests make dialogs of their own that run no modal loop
// (CreateDialogParam): a dialog that is not the framework's, shown without a
// disabled owner, is then left alone instead of answered as a message box.
void orvik_test_modeless_dialogs(bool made);

#endif
