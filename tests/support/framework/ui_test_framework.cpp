// The test seam's calls over the framework's public API.
#include "orvik_ui_test.h"

#include <utility>

INT_PTR orvik_test_run_modal(CDialog& dlg, std::function<void(HWND)> script) {
    return orvik_test_run_modal_call([&dlg]() -> INT_PTR { return dlg.DoModal(); }, std::move(script));
}

// The Windows driver answers a dialog with its Cancel command, as a user
// would; our layer's seam ends it in place, through the framework's own
// EndDialog for one of its dialogs.
#ifndef _WIN32
namespace {

bool end_framework_dialog(HWND dialog, INT_PTR result) {
    auto* d = dynamic_cast<CDialog*>(CWnd::FromHandle(dialog));
    if (d == nullptr) {
        return false;
    }
    d->EndDialog(static_cast<int>(result));
    return true;
}

// The application's names, as the entry point has them set before
// InitInstance (the framework settles them when first asked).
void settle_names() {
    if (AfxGetApp() != nullptr) {
        AfxGetAppName();
    }
}

const orvik_test_framework_calls kCalls = {&end_framework_dialog, &settle_names};

struct registration {
    registration() { orvik_test_use_framework(&kCalls); }
} g_registration;

}  // namespace
#endif
