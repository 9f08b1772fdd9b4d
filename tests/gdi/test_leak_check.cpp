// After every run of the suite the drawing layer holds no object that a test made.
#include <gtest/gtest.h>

#include <windows.h>
#include <orvik_platform.h>

#ifndef _WIN32  // Linux only: the live counts are a hook of our layer
namespace {

class no_leaks : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_EQ(orvik_gdi_live_dc_count(), 0) << "device contexts left alive";
        EXPECT_EQ(orvik_gdi_live_object_count(), 0) << "bitmaps, pens or brushes left alive";
        EXPECT_EQ(orvik_gdi_live_icon_count(), 0) << "icons left alive";
    }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new no_leaks);

}  // namespace

#endif
