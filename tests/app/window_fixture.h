// A test that runs the simulator window: its own log, folder and configuration
// beside the test program, and a check that it leaves no window, device
// context or drawing object behind.
#ifndef ORVIK_TESTS_APP_WINDOW_FIXTURE_H
#define ORVIK_TESTS_APP_WINDOW_FIXTURE_H

#include <functional>

#include <gtest/gtest.h>
#include <orvik_platform.h>
#include <orvik_ui_test.h>

#include "OrvikDlg.h"
#include "app_harness.h"
#include "log_capture.h"
#include "temp_dir.h"

class simulator_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        orvik_test_init();
        orvik_test_message_boxes();
#ifndef _WIN32
        // Only our layer counts its device contexts and drawing objects
        // (the system's count, GetGuiResources, is zero under Wine).
        m_dcs = orvik_gdi_live_dc_count();
        m_objects = orvik_gdi_live_object_count();
#endif
        m_windows = orvik_test_live_windows();
    }
    void TearDown() override {
#ifndef _WIN32
        EXPECT_EQ(m_dcs, orvik_gdi_live_dc_count()) << "device contexts left behind";
        EXPECT_EQ(m_objects, orvik_gdi_live_object_count()) << "drawing objects left behind";
#endif
        EXPECT_EQ(m_windows, orvik_test_live_windows()) << "windows left behind";
    }

    // Runs the simulator window with `script` inside its modal loop.
    // Fails the test when the window never showed: its script would not have run.
    INT_PTR run(const std::function<void(OrvikDlg&, HWND)>& script) {
        OrvikDlg dlg;
        bool shown = false;
        INT_PTR result = orvik_test_run_modal(dlg, [&](HWND window) {
            shown = true;
            script(dlg, window);
        });
        EXPECT_TRUE(shown) << "the simulator window never showed (DoModal returned " << result << ")";
        return result;
    }

    log_capture m_log;
    temp_dir m_dir;
    program_conf m_conf;
    int m_dcs = 0;
    int m_objects = 0;
    int m_windows = 0;
};

#endif
