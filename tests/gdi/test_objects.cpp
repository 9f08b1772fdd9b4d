// Device contexts and drawing objects: creation, selection, deletion, handle checks.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "linux_only.h"

#include <functional>

using gdi_test::guarded_surface;
using gdi_test::memory_canvas;

// Selects a pen, a brush and a bitmap into a fresh context, and uses the handles that SelectObject
// returns to learn what the context held at the start.
TEST(GdiContexts, MemoryContextStartsWithDefaultObjects) {
    HDC dc = CreateCompatibleDC(NULL);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HGDIOBJ default_pen = SelectObject(dc, pen);
    HGDIOBJ default_brush = SelectObject(dc, brush);
    EXPECT_EQ(GetObjectType(default_pen), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetObjectType(default_brush), static_cast<DWORD>(OBJ_BRUSH));
    // SelectObject answers with what the context held just before.
    EXPECT_EQ(SelectObject(dc, default_pen), pen);
    EXPECT_EQ(SelectObject(dc, default_brush), brush);

    // The default bitmap: one pixel, monochrome, black, shared, and left alone
    // by drawing.
    HDC screen = GetDC(NULL);
    HBITMAP colour = CreateCompatibleBitmap(screen, 2, 2);
    ReleaseDC(NULL, screen);
    HGDIOBJ default_bitmap = SelectObject(dc, colour);
    EXPECT_EQ(GetObjectType(default_bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(SelectObject(dc, default_bitmap), colour);
    // The default bitmap is back in the context here. It is 1 x 1, so (0, 0) reads black and (1,
    // 0) is already outside.
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
#ifndef _WIN32  // Wine draws on the shared default bitmap
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
#endif
    // Stock objects are never deleted, and deleting them is harmless.
    EXPECT_TRUE(DeleteObject(default_bitmap));
    EXPECT_EQ(GetObjectType(default_bitmap), static_cast<DWORD>(OBJ_BITMAP));

    // All three were swapped out of the context above. Our layer refuses to delete an object that
    // is still selected, so the order matters.
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteDC(dc));
}

// In a 7 x 7 ellipse, (0, 3) is the leftmost point of the middle row and shows the pen, while (3,
// 3) is the centre and shows the brush.
TEST(GdiContexts, DefaultPenIsBlackAndDefaultBrushWhite) {
    memory_canvas canvas(7, 7);
    Ellipse(canvas.dc(), 0, 0, 7, 7);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc(), 3, 3), RGB(255, 255, 255));
}

// The bitmap is made from the screen context but used after that context has been released, so it
// must not depend on the context staying alive.
TEST(GdiContexts, ScreenContextGivesColourBitmaps) {
    HDC screen = GetDC(NULL);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    ASSERT_NE(bitmap, nullptr);
    // A screen context goes back through ReleaseDC, once.
    ORVIK_LINUX_ONLY("Wine lets DeleteDC take a screen context");
    // The refused DeleteDC must leave the context alive, because the ReleaseDC that follows has to
    // succeed. The second release then finds nothing to release and gives 0.
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_EQ(ReleaseDC(NULL, screen), 1);
    EXPECT_EQ(ReleaseDC(NULL, screen), 0);

    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Fresh pixels are zero, and the full 24 bits of colour survive.
    EXPECT_EQ(GetPixel(dc, 2, 1), 0u);
    // A COLORREF holds red in its low byte, so this is red 0x56, green 0x34, blue 0x12. Three
    // different bytes would expose a lost or swapped channel.
    EXPECT_EQ(SetPixel(dc, 2, 1, 0x00123456u), 0x00123456u);
    EXPECT_EQ(GetPixel(dc, 2, 1), 0x00123456u);
    // The old bitmap goes back first, since a bitmap still selected could not be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Drawing on the screen context reports success but stores nothing: the pixel cannot be read
// before the copy, nor after it.
TEST(GdiContexts, ScreenContextHasNoPixelsOfItsOwn) {
    ORVIK_LINUX_ONLY("the system's screen context reads and draws the screen");
    HDC screen = GetDC(NULL);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    guarded_surface source(2, 2, 0x00FFFFFFu);
    EXPECT_TRUE(BitBlt(screen, 0, 0, 2, 2, source.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(NULL, screen), 1);
}

TEST(GdiContexts, BitmapCompatibleWithFreshMemoryContextIsMonochrome) {
    HDC dc = CreateCompatibleDC(NULL);
    // The fresh context still holds its monochrome default bitmap, and the new bitmap takes its
    // format from that.
    HBITMAP mono = CreateCompatibleBitmap(dc, 4, 1);
    ASSERT_NE(mono, nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    // Each colour becomes the nearer of black and white.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0, 255, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetPixel(dc, 1, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(dc, 2, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST(GdiContexts, BitmapSizes) {
    // The screen context serves as the model for all the sizes below. The object count taken next
    // is the base that both later checks compare with.
    HDC screen = GetDC(NULL);
#ifndef _WIN32  // the live count is a hook of our layer
    int objects = orvik_gdi_live_object_count();
#endif
    // An empty size gives the shared one-pixel bitmap, which counts for nothing.
    HBITMAP empty = CreateCompatibleBitmap(screen, 0, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetObjectType(empty), static_cast<DWORD>(OBJ_BITMAP));
#ifndef _WIN32
    EXPECT_EQ(orvik_gdi_live_object_count(), objects);
#endif
    // Deleting the shared bitmap reports success without lowering the live count, which the last
    // count check confirms.
    EXPECT_TRUE(DeleteObject(empty));

#ifndef _WIN32  // Wine makes a bitmap of a negative size
    EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 5, -1), nullptr);
#endif
    // That is 10,000,000,000 pixels, more than a 32-bit count can hold, so the size has to be
    // refused rather than wrapped round to a small one.
    EXPECT_EQ(CreateCompatibleBitmap(screen, 100000, 100000), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(NULL, 5, 5), nullptr);
#ifndef _WIN32
    // The refused sizes must not leave a half-made object in the count.
    EXPECT_EQ(orvik_gdi_live_object_count(), objects);
#endif
    ReleaseDC(NULL, screen);
}

TEST(GdiContexts, BitmapLivesInOneContextAtATime) {
    memory_canvas first(2, 2);
    HDC second = CreateCompatibleDC(NULL);
    // The canvas's bitmap is already selected into the canvas's own context, so a second context
    // is refused it and gets null.
    EXPECT_EQ(SelectObject(second, first.bitmap()), nullptr);
    ORVIK_LINUX_ONLY("Wine deletes an object that is still selected");
    // Still selected, so it cannot go.
    EXPECT_FALSE(DeleteObject(first.bitmap()));
    EXPECT_EQ(GetObjectType(first.bitmap()), static_cast<DWORD>(OBJ_BITMAP));
    // Selecting it again where it already is changes nothing.
    EXPECT_EQ(SelectObject(first.dc(), first.bitmap()), first.bitmap());
    DeleteDC(second);
}

// A refused deletion must leave the pen intact: the same handle is deleted successfully once the
// old pen is back in the context.
TEST(GdiContexts, SelectedPenCannotBeDeletedUntilReleased) {
    ORVIK_LINUX_ONLY("Wine deletes an object that is still selected");
    HDC dc = CreateCompatibleDC(NULL);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));

    // Deleting the context lets go of what it held.
    HBRUSH brush = CreateSolidBrush(0);
    // This brush is deliberately not swapped out. Deleting the context has to release it, or the
    // DeleteObject after it would be refused.
    SelectObject(dc, brush);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(brush));
}

// Checks a context that draws straight on the test's own pixel memory: reading, writing, the pixel
// order, the edges, and what may be selected into it.
TEST(GdiContexts, SurfaceContext) {
    guarded_surface s(3, 2, 0x00AABBCCu);
    ASSERT_NE(s.dc(), nullptr);
#ifdef _WIN32
    EXPECT_EQ(GetObjectType(s.dc()), static_cast<DWORD>(OBJ_MEMDC));
#else
    EXPECT_EQ(GetObjectType(s.dc()), static_cast<DWORD>(OBJ_DC));
#endif
    // Surface words are laid out 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so GetPixel and
    // SetPixel have to swap red and blue. The word 0x00AABBCC reads as RGB(0xAA, 0xBB, 0xCC), and
    // the write below lands as 0x00112233.
    EXPECT_EQ(GetPixel(s.dc(), 2, 1), RGB(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(SetPixel(s.dc(), 1, 1, RGB(0x11, 0x22, 0x33)), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(s.at(1, 1), 0x00112233u);
    EXPECT_TRUE(s.guards_intact());
    ORVIK_LINUX_ONLY("Wine gives 0, not -1, for a pixel outside the bitmap");
    // The surface is 3 x 2, so x = 3 is the first column outside it and y = -1 the row just above.
    // The guard check afterwards proves that the refused writes did not reach the memory around
    // the pixels.
    EXPECT_EQ(SetPixel(s.dc(), 3, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(s.dc(), 0, -1, 0), CLR_INVALID);
    EXPECT_TRUE(s.guards_intact());

#ifndef _WIN32  // there the surface is a section bitmap selected into a memory context
    // It draws on memory it does not own, and holds no bitmap of its own.
    HDC screen = GetDC(NULL);
    // A perfectly good bitmap is used, so the refusal can only come from the surface context.
    // Having never been selected, the bitmap can be deleted straight away.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    ReleaseDC(NULL, screen);
    EXPECT_EQ(SelectObject(s.dc(), bitmap), nullptr);
    DeleteObject(bitmap);
#endif
}

#ifndef _WIN32  // Linux only: surfaces over the caller's memory are a hook of our layer
TEST(GdiContexts, SurfaceContextRejectsImpossibleShapes) {
    // The refusals are a last argument of 1 that is smaller than the width of 2, a negative width,
    // a negative height, and null pixels for a surface that does have a size.
    uint32_t pixels[4] = {};
    EXPECT_EQ(orvik_create_surface_dc(pixels, 2, 2, 1), nullptr);
    EXPECT_EQ(orvik_create_surface_dc(pixels, -1, 2, 2), nullptr);
    EXPECT_EQ(orvik_create_surface_dc(pixels, 2, -1, 2), nullptr);
    EXPECT_EQ(orvik_create_surface_dc(nullptr, 2, 2, 2), nullptr);
    // A window of no size has no pixels, and its context draws nothing.
    HDC empty = orvik_create_surface_dc(nullptr, 0, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetPixel(empty, 0, 0), CLR_INVALID);
    EXPECT_TRUE(Ellipse(empty, 0, 0, 5, 5));
    DeleteDC(empty);
}
#endif

TEST(GdiContexts, ClipRectangleLimitsPixelAccess) {
    ORVIK_LINUX_ONLY("Wine reads and writes pixels outside the clipping region");
    guarded_surface s(4, 4, 0);
    // Covers x and y from 1 to 2, as right and bottom are exclusive. Pixel (3, 3) is on the 4 x 4
    // surface but outside the clip, and so reads as CLR_INVALID.
    RECT clip = {1, 1, 3, 3};
    EXPECT_TRUE(orvik_set_clip_rect(s.dc(), &clip));
    EXPECT_EQ(SetPixel(s.dc(), 0, 0, RGB(255, 0, 0)), CLR_INVALID);
    EXPECT_EQ(GetPixel(s.dc(), 3, 3), CLR_INVALID);
    EXPECT_EQ(SetPixel(s.dc(), 2, 2, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(s.at(0, 0), 0u);
    // Null removes the limit, so the pixel refused above can now be written.
    EXPECT_TRUE(orvik_set_clip_rect(s.dc(), nullptr));
    EXPECT_EQ(SetPixel(s.dc(), 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
}

// A width of 0 and the null style are both valid requests and must give real pens, not null.
TEST(GdiContexts, PenStyles) {
    HPEN solid = CreatePen(PS_SOLID, 1, 0);
    HPEN hairline = CreatePen(PS_SOLID, 0, 0);
    HPEN none = CreatePen(PS_NULL, 1, 0);
    EXPECT_NE(solid, nullptr);
    EXPECT_NE(hairline, nullptr);
    EXPECT_NE(none, nullptr);
#ifndef _WIN32  // our subset draws solid pens only
    EXPECT_EQ(CreatePen(1 /* dashes */, 1, 0), nullptr);
#endif
    DeleteObject(solid);
    DeleteObject(hairline);
    DeleteObject(none);
}

#ifndef _WIN32  // Linux only: the live counts are a hook of our layer
// Counts are compared with those at the start rather than with zero, so objects alive elsewhere do
// not matter.
TEST(GdiContexts, LiveCountsFollowCreationAndDeletion) {
    int dcs = orvik_gdi_live_dc_count();
    int objects = orvik_gdi_live_object_count();
    HDC dc = CreateCompatibleDC(NULL);
    HDC screen = GetDC(NULL);
    // Memory and screen contexts both count, hence two more.
    EXPECT_EQ(orvik_gdi_live_dc_count(), dcs + 2);
    // The defaults a context starts with are stock objects.
    EXPECT_EQ(orvik_gdi_live_object_count(), objects);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBRUSH brush = CreateSolidBrush(0);
    // A bitmap, a pen and a brush, one each. None of them was selected into a context, so the
    // deletions below cannot be refused.
    EXPECT_EQ(orvik_gdi_live_object_count(), objects + 3);
    DeleteObject(bitmap);
    DeleteObject(pen);
    DeleteObject(brush);
    EXPECT_EQ(orvik_gdi_live_object_count(), objects);
    ReleaseDC(NULL, screen);
    DeleteDC(dc);
    EXPECT_EQ(orvik_gdi_live_dc_count(), dcs);
}
#endif

// Handles that name nothing: null, deleted, and handles of another kind.
struct dead_handles {
    // The null defaults are themselves one of the two test inputs: left untouched, the struct
    // stands for null handles.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HICON icon = nullptr;
};

// Makes one valid handle of each kind, destroys the objects and returns the stale values. Nothing
// is ever selected into the context, so no deletion is held back.
dead_handles make_deleted_handles() {
    dead_handles h;
    h.dc = CreateCompatibleDC(NULL);
    HDC screen = GetDC(NULL);
    h.bitmap = CreateCompatibleBitmap(screen, 2, 2);
    ReleaseDC(NULL, screen);
    h.pen = CreatePen(PS_SOLID, 1, 0);
    h.brush = CreateSolidBrush(0);
#ifndef _WIN32  // icons of our own are a hook of our layer
    // Elsewhere the icon handle simply stays null in both variants.
    uint32_t pixel = 0xFF000000u;
    h.icon = orvik_create_icon(&pixel, 1, 1);
#endif
    DeleteDC(h.dc);
    DeleteObject(h.bitmap);
    DeleteObject(h.pen);
    DeleteObject(h.brush);
#ifndef _WIN32
    orvik_destroy_icon(h.icon);
#endif
    return h;
}

// The parameter chooses the handles: false for null ones, true for handles whose objects were
// deleted.
class GdiDeadHandles : public ::testing::TestWithParam<bool> {};

// Each call fails on a handle that names nothing, and the live surface is unchanged.
TEST_P(GdiDeadHandles, CallsFailAndDrawNothing) {
    const bool deleted = GetParam();
    dead_handles dead;
    if (deleted) {
        dead = make_deleted_handles();
    }
    // This surface is the valid partner in calls that take two handles. Its colour differs from
    // the white source pixels below, so a stray draw would show up against the copy taken next.
    guarded_surface live(4, 4, 0x00010203u);
    std::vector<uint32_t> before = live.pixels();
    uint32_t dib[4] = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    // The bitmap description is complete and valid, so StretchDIBits can fail only because of its
    // context.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    struct call {
        const char* name;
        // Gives true when the call failed as it should, which hides the different failure values:
        // FALSE, null, 0 or CLR_INVALID.
        std::function<bool()> fails;
    };
    // The lambdas capture by reference and run in the loop below, while the handles and the
    // surface are still alive.
    const call calls[] = {
        {"BitBlt to dead", [&] { return !BitBlt(dead.dc, 0, 0, 2, 2, live.dc(), 0, 0, SRCCOPY); }},
        {"BitBlt from dead", [&] { return !BitBlt(live.dc(), 0, 0, 2, 2, dead.dc, 0, 0, SRCCOPY); }},
        {"StretchDIBits",
         [&] {
             return StretchDIBits(dead.dc, 0, 0, 2, 2, 0, 0, 2, 2, dib, &info, DIB_RGB_COLORS, SRCCOPY) == 0;
         }},
        {"Ellipse", [&] { return !Ellipse(dead.dc, 0, 0, 4, 4); }},
        {"GetPixel", [&] { return GetPixel(dead.dc, 0, 0) == CLR_INVALID; }},
        {"SetPixel", [&] { return SetPixel(dead.dc, 0, 0, 0) == CLR_INVALID; }},
        {"DrawIcon with dead icon", [&] { return !DrawIcon(live.dc(), 0, 0, dead.icon); }},
#ifndef _WIN32
        {"DrawIcon on dead context",
         [&] {
             // A live, opaque icon leaves the dead context as the only cause of failure.
             uint32_t pixel = 0xFFFFFFFFu;
             HICON icon = orvik_create_icon(&pixel, 1, 1);
             bool failed = !DrawIcon(dead.dc, 0, 0, icon);
             orvik_destroy_icon(icon);
             return failed;
         }},
#endif
        {"SelectObject into dead",
         [&] {
             // The pen is live for the same reason. It is deleted again here so that the test
             // leaves nothing behind.
             HPEN pen = CreatePen(PS_SOLID, 1, 0);
             bool failed = SelectObject(dead.dc, pen) == nullptr;
             DeleteObject(pen);
             return failed;
         }},
        {"SelectObject dead pen", [&] { return SelectObject(live.dc(), dead.pen) == nullptr; }},
        {"SelectObject dead brush", [&] { return SelectObject(live.dc(), dead.brush) == nullptr; }},
        {"SelectObject dead bitmap",
         [&] {
             // The live surface would be the wrong target: a surface context refuses even valid
             // bitmaps, so the test would pass without checking the handle. A memory context does
             // accept bitmaps.
             HDC dc = CreateCompatibleDC(NULL);
             bool failed = SelectObject(dc, dead.bitmap) == nullptr;
             DeleteDC(dc);
             return failed;
         }},
        {"DeleteObject pen", [&] { return !DeleteObject(dead.pen); }},
        {"DeleteObject bitmap", [&] { return !DeleteObject(dead.bitmap); }},
        {"DeleteDC", [&] { return !DeleteDC(dead.dc); }},
        {"ReleaseDC", [&] { return ReleaseDC(NULL, dead.dc) == 0; }},
        {"GetObjectType", [&] { return GetObjectType(dead.brush) == 0; }},
        {"CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(dead.dc, 2, 2) == nullptr; }},
#ifndef _WIN32
        {"orvik_set_clip_rect", [&] { return !orvik_set_clip_rect(dead.dc, nullptr); }},
        {"orvik_icon_pixels", [&] { return orvik_icon_pixels(dead.icon, nullptr, nullptr) == nullptr; }},
        {"orvik_destroy_icon", [&] { return !orvik_destroy_icon(dead.icon); }},
#endif
    };
    // The surface is compared after each call, not once at the end, so a failure names the call
    // that drew.
    for (const call& c : calls) {
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_EQ(live.pixels(), before) << c.name;
    }
    // The null variant is left out because CreateCompatibleDC(NULL) is valid and would give a
    // context that has to be deleted.
    if (deleted) {
        // Null asks for a screen-compatible context; a deleted handle asks for nothing.
        EXPECT_EQ(CreateCompatibleDC(dead.dc), nullptr);
    }
    EXPECT_TRUE(live.guards_intact());
}

// Runs the whole table twice, and the function names the runs Null and Deleted in place of
// numbers.
INSTANTIATE_TEST_SUITE_P(NullAndDeleted, GdiDeadHandles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Deleted" : "Null";
                         });

TEST(GdiHandles, NullMemoryContextIsCompatibleWithTheScreen) {
    // CreateCompatibleDC(NULL) is the one call where null is a valid argument.
    HDC dc = CreateCompatibleDC(NULL);
    EXPECT_NE(dc, nullptr);
    DeleteDC(dc);
}

// The fresh contexts are kept alive together, so a handle value that was handed out again would
// turn up among the sixteen. A stale handle must not come to name a newer object.
TEST(GdiHandles, DeletedHandleStaysDeadWhenNewObjectsAreMade) {
    HDC old = CreateCompatibleDC(NULL);
    DeleteDC(old);
    std::vector<HDC> fresh;
    for (int i = 0; i < 16; ++i) {
        fresh.push_back(CreateCompatibleDC(NULL));
        EXPECT_NE(fresh.back(), old);
    }
    EXPECT_EQ(GetObjectType(old), 0u);
    for (HDC dc : fresh) {
        DeleteDC(dc);
    }
}

// Every handle passed here names a live object, but of a kind the call does not accept. The
// handle's kind must be checked, not just whether it exists.
TEST(GdiHandles, HandlesOfTheWrongKindAreRefused) {
    guarded_surface s(2, 2, 0);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);

    EXPECT_FALSE(Ellipse(reinterpret_cast<HDC>(pen), 0, 0, 2, 2));
    EXPECT_FALSE(BitBlt(s.dc(), 0, 0, 1, 1, reinterpret_cast<HDC>(pen), 0, 0, SRCCOPY));
    // A context is not a drawing object, not even for itself.
    EXPECT_EQ(SelectObject(s.dc(), s.dc()), nullptr);
#ifndef _WIN32  // Wine deletes a context through DeleteObject
    // The refusal must leave the context working, as the calls below go on using it.
    EXPECT_FALSE(DeleteObject(s.dc()));
#endif
    EXPECT_FALSE(DrawIcon(s.dc(), 0, 0, reinterpret_cast<HICON>(pen)));
#ifndef _WIN32  // icons of our own are a hook of our layer
    uint32_t pixel = 0xFFFFFFFFu;
    HICON icon = orvik_create_icon(&pixel, 1, 1);
    // Icons are kept apart from the drawing objects: they cannot be selected, deleted with
    // DeleteObject or asked for their type. The refused DeleteObject leaves the icon alive for
    // orvik_destroy_icon.
    EXPECT_EQ(SelectObject(s.dc(), icon), nullptr);
    EXPECT_FALSE(DeleteObject(icon));
    EXPECT_EQ(GetObjectType(icon), 0u);
    EXPECT_EQ(orvik_icon_pixels(reinterpret_cast<HICON>(pen), nullptr, nullptr), nullptr);
    orvik_destroy_icon(icon);
#endif
    // A made-up value is not dereferenced.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(uintptr_t(0x12345))), 0u);
    // None of the refused calls may have drawn: all four pixels are still zero.
    EXPECT_EQ(s.pixels(), std::vector<uint32_t>(4, 0u));

    DeleteObject(pen);
}
