// On Linux: the suite's resource tables, and the toolkit's application the
// window layer runs in (offscreen unless QT_QPA_PLATFORM says otherwise), made
// before the first test as the program's entry point makes it.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <orvik_platform.h>
#include <orvik_resources.h>

#include <QApplication>

#include <cstdlib>

extern const ORVIK_RESOURCES framework_test_resources;

namespace {

orvik_resource_registration g_tables(&framework_test_resources);

int g_argc = 1;
char g_arg0[] = "test_framework";
char* g_argv[] = {g_arg0, nullptr};

class window_layer : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            // Kept to the end: Qt's own globals go before a late destructor could run.
            new QApplication(g_argc, g_argv);
        }
        orvik_ui_startup();
    }
};

::testing::Environment* const g_layer = ::testing::AddGlobalTestEnvironment(new window_layer);

}  // namespace
#endif
