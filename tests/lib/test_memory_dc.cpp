// The off-screen canvas: a memory context holding a screen-compatible bitmap.
#include <gtest/gtest.h>

#include "bitmap.h"
#include "orvik_platform.h"

#include "linux_only.h"

namespace {

#ifdef _WIN32
// The system has no live counts to read (our layer's hook): there the checks
// of the handles themselves remain.
class MemoryDc : public ::testing::Test {};
#define EXPECT_EXTRA(count, n) static_cast<void>(0)
#else
// Live objects of the drawing layer, relative to when the fixture started.
class MemoryDc : public ::testing::Test {
protected:
    void SetUp() override {
        m_dcs = orvik_gdi_live_dc_count();
        m_objects = orvik_gdi_live_object_count();
    }
    void TearDown() override {
        EXPECT_EQ(orvik_gdi_live_dc_count(), m_dcs) << "device contexts leaked";
        EXPECT_EQ(orvik_gdi_live_object_count(), m_objects) << "bitmaps leaked";
    }
    int extra_dcs() const { return orvik_gdi_live_dc_count() - m_dcs; }
    int extra_objects() const { return orvik_gdi_live_object_count() - m_objects; }

private:
    int m_dcs = 0;
    int m_objects = 0;
};
#define EXPECT_EXTRA(count, n) EXPECT_EQ(count(), n)
#endif

}  // namespace

TEST_F(MemoryDc, FreshCanvasHasNoSurfaceAndMakesNothing) {
    {
        qo_memory_dc canvas;
        EXPECT_EQ(canvas.m_hdc, nullptr);
        EXPECT_EQ(canvas.m_bitmap, nullptr);
        EXPECT_EQ(canvas.m_old_bitmap, nullptr);
        EXPECT_EQ(canvas.m_width, 0);
        EXPECT_EQ(canvas.m_height, 0);
        EXPECT_EXTRA(extra_dcs, 0);
        EXPECT_EXTRA(extra_objects, 0);
    }
    EXPECT_EXTRA(extra_dcs, 0);
}

TEST_F(MemoryDc, CreateMakesAScreenCompatibleSurface) {
    qo_memory_dc canvas;
    HDC dc = canvas.create(300, 200);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc, canvas.m_hdc);
    EXPECT_EQ(canvas.m_width, 300);
    EXPECT_EQ(canvas.m_height, 200);
    EXPECT_EQ(GetObjectType(canvas.m_hdc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetObjectType(canvas.m_bitmap), static_cast<DWORD>(OBJ_BITMAP));
    // The default bitmap the context was born with, kept for the release.
    EXPECT_EQ(GetObjectType(canvas.m_old_bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_NE(canvas.m_old_bitmap, static_cast<HGDIOBJ>(canvas.m_bitmap));
    // The screen's context went back; one context and one bitmap remain.
    EXPECT_EXTRA(extra_dcs, 1);
    EXPECT_EXTRA(extra_objects, 1);
    // Full colour (a one-bit bitmap would turn this into black), over the whole size.
    EXPECT_EQ(SetPixel(dc, 299, 199, 0x00123456u), 0x00123456u);
    EXPECT_EQ(GetPixel(dc, 299, 199), 0x00123456u);
    EXPECT_EQ(GetPixel(dc, 300, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 200), CLR_INVALID);
}

TEST_F(MemoryDc, CreateTwiceReleasesTheFirstSurface) {
    qo_memory_dc canvas;
    canvas.create(300, 200);
    HDC first_dc = canvas.m_hdc;
    HBITMAP first_bitmap = canvas.m_bitmap;
    canvas.create(300, 200);
    EXPECT_EXTRA(extra_dcs, 1);
    EXPECT_EXTRA(extra_objects, 1);
    EXPECT_EQ(canvas.m_width, 300);
    EXPECT_EQ(canvas.m_height, 200);
    EXPECT_EQ(GetObjectType(first_dc), 0u);
    EXPECT_EQ(GetObjectType(first_bitmap), 0u);
    EXPECT_EQ(GetObjectType(canvas.m_hdc), static_cast<DWORD>(OBJ_MEMDC));
}

TEST_F(MemoryDc, SizeHoldsUntilTheNextCreate) {
    qo_memory_dc canvas;
    canvas.create(1024, 1024);
    // The pixels are not initialised: only that the corner lies on the surface counts.
    EXPECT_NE(GetPixel(canvas.m_hdc, 1023, 1023), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.m_hdc, 1024, 1023), CLR_INVALID);
    EXPECT_EQ(canvas.m_width, 1024);
    EXPECT_EQ(canvas.m_height, 1024);
    canvas.create(10, 5);
    EXPECT_EQ(canvas.m_width, 10);
    EXPECT_EQ(canvas.m_height, 5);
    EXPECT_EQ(GetPixel(canvas.m_hdc, 10, 0), CLR_INVALID);
    EXPECT_NE(GetPixel(canvas.m_hdc, 9, 4), CLR_INVALID);
}

TEST_F(MemoryDc, DestructionReleasesEverything) {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    {
        qo_memory_dc canvas;
        dc = canvas.create(4, 4);
        bitmap = canvas.m_bitmap;
    }
    EXPECT_EXTRA(extra_dcs, 0);
    EXPECT_EXTRA(extra_objects, 0);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
}

TEST_F(MemoryDc, ImpossibleSizeLeavesAContextThatDrawsNothing) {
    ORVIK_LINUX_ONLY("Wine makes a bitmap of a negative size, and draws on the shared default one");
    qo_memory_dc canvas;
    HDC dc = canvas.create(-1, 10);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(canvas.m_bitmap, nullptr);
    // The context still holds its one-pixel default bitmap.
    EXPECT_EQ(SetPixel(dc, 0, 0, 0x00FFFFFFu), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
}

TEST_F(MemoryDc, CanvasesCopyBetweenEachOther) {
    qo_memory_dc map;
    qo_memory_dc view;
    map.create(30, 30);
    view.create(30, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            SetPixel(map.m_hdc, x, y, RGB(255, 0, 0));
        }
    }
    EXPECT_TRUE(BitBlt(view.m_hdc, 0, 0, map.m_width, map.m_height, map.m_hdc, 0, 0, SRCCOPY));
    HPEN pen = CreatePen(PS_SOLID, 1, 0xFF0000);
    HBRUSH brush = CreateSolidBrush(0x00FF00);
    HGDIOBJ old_pen = SelectObject(view.m_hdc, pen);
    HGDIOBJ old_brush = SelectObject(view.m_hdc, brush);
    Ellipse(view.m_hdc, 5, 5, 25, 25);
    SelectObject(view.m_hdc, old_pen);
    SelectObject(view.m_hdc, old_brush);
    EXPECT_EQ(GetPixel(view.m_hdc, 15, 15), 0x00FF00u);
    // Erasing the disc: the 20 x 20 square copied back from the clean course.
    EXPECT_TRUE(BitBlt(view.m_hdc, 5, 5, 20, 20, map.m_hdc, 5, 5, SRCCOPY));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(GetPixel(view.m_hdc, x, y), RGB(255, 0, 0)) << x << "," << y;
        }
    }
    DeleteObject(pen);
    DeleteObject(brush);
}
