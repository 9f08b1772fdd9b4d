// Painting through the back buffer, and the outer and client rectangles.
#include "ui_fixture.h"

#ifndef _WIN32
#include <QApplication>
#include <QPalette>
#endif

#include <algorithm>
#include <memory>

namespace ui_test {
namespace {

// Compares the pixels a dialog ends up showing with a pattern that can be computed for any
// coordinate, and checks outer against client geometry. A canvas holds the pattern in memory, the
// dialog's painter copies from it, and grab reads the result back. Repainting the canvas with
// another seed between two grabs reveals which pixels were refreshed, because old and new ones
// differ. Pixel comparisons keep to the area below the controls, which draw over the pattern.
class paint_test : public ui_fixture {};

// A memory canvas of the given size holding a pattern that changes with
// `seed`, to copy into the update rectangle as a program's OnPaint does.
class canvas {
public:
    canvas(int width, int height, uint32_t seed) : m_width(width), m_height(height) {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        // Made from the screen's context and not from m_dc: a new memory context holds a
        // monochrome bitmap, and one compatible with it would have no colour.
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        paint(seed);
    }
    ~canvas() {
        // A bitmap cannot be deleted while it is selected into a context, so the original goes
        // back first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // COLORREF of (x, y) for a seed; the screen shows it as 0x00RRGGBB.
    static COLORREF colour(int x, int y, uint32_t seed) {
        // colour(10, 4, 1) has red 71, green 23 and blue 14 + 11 = 25, which shown() turns into
        // 0x471719. Raising the seed by one changes red at each pixel, so a stale pixel cannot
        // pass for a fresh one.
        return RGB((x * 7 + seed) & 0xFF, (y * 5 + seed * 3) & 0xFF, ((x ^ y) + seed * 11) & 0xFF);
    }
    static uint32_t shown(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    // Overwrites the whole bitmap in place, so a painter that holds this canvas draws the new
    // pattern on its next call.
    void paint(uint32_t seed) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                SetPixel(m_dc, x, y, colour(x, y, seed));
            }
        }
    }
    HDC dc() const { return m_dc; }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

struct grabbed {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // Rows run from the top, one after another without padding. Coordinates are not checked, so
    // they must lie inside width and height.
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

grabbed grab(HWND h) {
    grabbed g;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. A
    // failed grab is reported and the test goes on.
    EXPECT_TRUE(orvik_test_grab(h, g.pixels, g.width, g.height));
    return g;
}

BOOL CALLBACK lowest_bottom(HWND child, LPARAM lparam) {
    RECT r;
    GetWindowRect(child, &r);
    // lparam is the address of the caller's running maximum, which is how the result gets out of
    // the enumeration.
    LONG* bottom = reinterpret_cast<LONG*>(lparam);
    *bottom = std::max(*bottom, r.bottom);
    return TRUE;
}

// First client row below the controls of `dialog`.
int below_controls(HWND dialog) {
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    // Starting from the client area's top makes the result 0 for a dialog without children. With
    // the client area at screen row 30 and the lowest control ending at 95, the result is 65; a
    // rectangle's bottom is exclusive, so that row is free.
    LONG bottom = origin.y;
    EnumChildWindows(dialog, &lowest_bottom, reinterpret_cast<LPARAM>(&bottom));
    return static_cast<int>(bottom - origin.y);
}

// A dialog's background: the system's face colour; on our layer the
// toolkit's window colour stands for it.
uint32_t face_colour() {
#ifdef _WIN32
    return canvas::shown(GetSysColor(COLOR_3DFACE));
#else
    // The mask removes the alpha byte that Qt puts on top, leaving the 0x00RRGGBB form that
    // grabbed pixels are compared in.
    return QApplication::palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
#endif
}

TEST_F(paint_test, WhatOnPaintDrawsIsWhatTheScreenShows) {
    probe_dialog dlg;
    std::unique_ptr<canvas> source;
    dlg.on_init = [&](probe_dialog& d) {
        RECT client;
        d.GetClientRect(&client);
        // Built during initialisation because the client size is known by then and the first paint
        // already needs the picture.
        source.reset(new canvas(client.right, client.bottom, 1));
    };
    dlg.painter = [&](CPaintDC& dc) {
        const RECT& r = dc.m_ps.rcPaint;
        // Source and destination use the same coordinates, so the pixel shown at (x, y) must be
        // colour(x, y, seed) whichever part is being painted.
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source->dc(), r.left, r.top, SRCCOPY);
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        grabbed g = grab(h);
        RECT client;
        GetClientRect(h, &client);
        ASSERT_EQ(g.width, client.right);
        ASSERT_EQ(g.height, client.bottom);
        ASSERT_FALSE(dlg.paint_rects.empty());
        EXPECT_TRUE(EqualRect(&dlg.paint_rects[0], &client)) << "the first paint covers the client area";
        int wrong = 0;
        for (int y = below_controls(h); y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // Mismatches are counted and checked once, so a broken paint gives one failure
                // instead of thousands.
                wrong += g.at(x, y) != canvas::shown(canvas::colour(x, y, 1));
            }
        }
        EXPECT_EQ(wrong, 0);

        // A new picture behind, one rectangle invalidated: only it changes.
        source->paint(2);
        dlg.paint_rects.clear();
        // The result is dropped on purpose: this empties the record, so that the later call
        // returns only the rectangle invalidated next.
        orvik_test_invalidated(h);
        RECT part = {30, below_controls(h) + 10, 71, below_controls(h) + 30};
        dlg.InvalidateRect(&part, FALSE);
        g = grab(h);
        std::vector<RECT> asked = orvik_test_invalidated(h);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(EqualRect(&asked[0], &part));
        ASSERT_EQ(dlg.paint_rects.size(), 1u);
        EXPECT_TRUE(EqualRect(&dlg.paint_rects[0], &part)) << "rcPaint is the update rectangle";
        EXPECT_FALSE(dlg.paint_erase_flags[0]);
        wrong = 0;
        for (int y = below_controls(h); y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                POINT p = {x, y};
                // PtInRect leaves out the right and bottom edges. Columns 30 to 70 must show the
                // new picture, and column 71 still the old one.
                uint32_t seed = PtInRect(&part, p) ? 2 : 1;
                wrong += g.at(x, y) != canvas::shown(canvas::colour(x, y, seed));
            }
        }
        EXPECT_EQ(wrong, 0);
        // Nothing invalid: showing the window again paints nothing.
        grab(h);
        EXPECT_EQ(dlg.paint_rects.size(), 1u);
    });
}

TEST_F(paint_test, DrawingIsClippedToTheUpdateRectangle) {
    probe_dialog dlg;
    std::unique_ptr<canvas> source;
    dlg.on_init = [&](probe_dialog& d) {
        RECT client;
        d.GetClientRect(&client);
        source.reset(new canvas(client.right, client.bottom, 3));
    };
    bool whole = true;
    dlg.painter = [&](CPaintDC& dc) {
        RECT client;
        dlg.GetClientRect(&client);
        // Copies far more than the update rectangle; the clip keeps it in.
        if (whole) {
            BitBlt(dc, 0, 0, client.right, client.bottom, source->dc(), 0, 0, SRCCOPY);
        }
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        // The first paint has to finish with seed 3 before the canvas changes, or the whole window
        // would show seed 4.
        grab(h);
        source->paint(4);
        RECT part = {10, below_controls(h), 20, below_controls(h) + 10};
        InvalidateRect(h, &part, FALSE);
        grabbed g = grab(h);
        for (int y = below_controls(h); y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                POINT p = {x, y};
                // The painter copied the entire seed 4 picture, so a seed 3 pixel outside the part
                // shows that the clip held it back.
                ASSERT_EQ(g.at(x, y), canvas::shown(canvas::colour(x, y, PtInRect(&part, p) ? 4 : 3)))
                    << "at " << x << "," << y;
            }
        }
    });
}

TEST_F(paint_test, InvalidationWithEraseFillsTheBackgroundFirst) {
    probe_dialog dlg;
    std::unique_ptr<canvas> source;
    bool draw = true;
    dlg.on_init = [&](probe_dialog& d) {
        RECT client;
        d.GetClientRect(&client);
        source.reset(new canvas(client.right, client.bottom, 5));
    };
    dlg.painter = [&](CPaintDC& dc) {
        const RECT& r = dc.m_ps.rcPaint;
        if (draw) {
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source->dc(), r.left, r.top,
                   SRCCOPY);
        }
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        grab(h);
        // From here the painter draws nothing, which leaves the erased background visible for the
        // checks.
        draw = false;
        dlg.paint_erase_flags.clear();
        RECT part = {40, below_controls(h) + 5, 60, below_controls(h) + 25};
        dlg.InvalidateRect(&part, TRUE);
        grabbed g = grab(h);
        ASSERT_EQ(dlg.paint_erase_flags.size(), 1u);
        // A nonzero erase flag would ask the painter to clear the background itself; zero means
        // that was done before it ran.
        EXPECT_FALSE(dlg.paint_erase_flags[0]) << "the default handling erased it";
        // Columns 40 and 59 are the first and last inside the rectangle. Column 60 is just outside
        // it and must keep the pattern.
        EXPECT_EQ(g.at(40, below_controls(h) + 5), face_colour());
        EXPECT_EQ(g.at(59, below_controls(h) + 24), face_colour());
        EXPECT_EQ(g.at(60, below_controls(h) + 5),
                  canvas::shown(canvas::colour(60, below_controls(h) + 5, 5)));
    });
}

TEST_F(paint_test, UnhandledPaintValidatesAndErases) {
    probe_dialog dlg;  // no painter: the default handling
    orvik_test_run_modal(dlg, [&](HWND h) {
        grabbed g = grab(h);
        EXPECT_EQ(g.at(3, g.height - 3), face_colour());
        EXPECT_EQ(g.at(g.width - 3, below_controls(h)), face_colour());
    });
}

TEST_F(paint_test, TheBackBufferFollowsTheClientArea) {
    probe_dialog dlg;
    std::unique_ptr<canvas> source;
    // Larger than the window will be after the resize, so the picture covers whatever the painter
    // has to copy.
    dlg.on_init = [&](probe_dialog&) { source.reset(new canvas(600, 500, 6)); };
    dlg.painter = [&](CPaintDC& dc) {
        const RECT& r = dc.m_ps.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source->dc(), r.left, r.top, SRCCOPY);
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        grab(h);
        RECT outer;
        GetWindowRect(h, &outer);
        MoveWindow(h, outer.left, outer.top, 520, 420, TRUE);
        dlg.Invalidate();
        grabbed g = grab(h);
        RECT client;
        GetClientRect(h, &client);
        ASSERT_EQ(g.width, client.right);
        ASSERT_EQ(g.height, client.bottom);
        // The last pixel of the client area is the first to be wrong if the buffer were to keep a
        // smaller size.
        EXPECT_EQ(g.at(g.width - 1, g.height - 1),
                  canvas::shown(canvas::colour(g.width - 1, g.height - 1, 6)));
    });
}

// What a paint handler does to its own window before it draws.
enum class under_paint { grown, shrunk, destroyed };

struct paint_context_case {
    const char* name;
    under_paint what;
};

void PrintTo(const paint_context_case& c, std::ostream* os) {
    *os << c.name;
}

class paint_context : public paint_test, public ::testing::WithParamInterface<paint_context_case> {};

// A paint context stays valid until EndPaint, whatever becomes of the
// window's buffer meanwhile; what it drew inside rcPaint is shown.
TEST_P(paint_context, OutlivesTheBufferItWasMadeOn) {
    const paint_context_case& c = GetParam();
    probe_dialog dlg;
    std::unique_ptr<canvas> source;
    bool first = true;
    RECT first_paint = {};
    int drawn_wrong = -1;
    HWND handle = nullptr;
    dlg.painter = [&](CPaintDC& dc) {
        const RECT& r = dc.m_ps.rcPaint;
        if (first) {
            // Cleared before the window is touched, because a move with repaint can run this
            // painter again from inside itself, and that inner run must not resize once more.
            first = false;
            // A copy, since the reference points into the paint context, which is gone by the time
            // the test compares pixels.
            first_paint = r;
            RECT outer;
            GetWindowRect(handle, &outer);
            if (c.what == under_paint::grown) {
                MoveWindow(handle, outer.left, outer.top, 600, 500, TRUE);
            } else if (c.what == under_paint::shrunk) {
                MoveWindow(handle, outer.left, outer.top, 150, 120, TRUE);
            } else {
                DestroyWindow(handle);
            }
        }
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source->dc(), r.left, r.top, SRCCOPY);
        // A negative count means nothing has been drawn yet, so only the first paint to finish
        // drawing is measured. A painter that never ran leaves -1, which fails the check for 0.
        if (drawn_wrong < 0) {
            drawn_wrong = 0;
            // Checking every seventh row and column keeps the number of slow GetPixel calls low.
            // Both sides are COLORREF here, so no conversion is needed.
            for (int y = r.top; y < r.bottom; y += 7) {
                for (int x = r.left; x < r.right; x += 7) {
                    drawn_wrong += GetPixel(dc, x, y) != canvas::colour(x, y, 7);
                }
            }
        }
    };
    dlg.on_init = [&](probe_dialog& d) {
        handle = d.m_hWnd;
        // 700 x 600 is more than the 600 x 500 the window grows to, so the source covers it at
        // either size.
        source.reset(new canvas(700, 600, 7));
    };
    orvik_test_run_modal(dlg, [&](HWND h) {
        // The painter has already destroyed the window, so there is nothing left to grab or to
        // end.
        if (c.what == under_paint::destroyed) {
            return;
        }
        grabbed g = grab(h);
        RECT client;
        GetClientRect(h, &client);
        ASSERT_EQ(g.width, client.right);
        int wrong = 0;
        // Only the area common to the first paint and the present window is compared: after
        // shrinking the window is the limit, after growing the first paint is.
        for (int y = below_controls(h); y < std::min<LONG>(first_paint.bottom, g.height); ++y) {
            for (int x = first_paint.left; x < std::min<LONG>(first_paint.right, g.width); ++x) {
                wrong += g.at(x, y) != canvas::shown(canvas::colour(x, y, 7));
            }
        }
        EXPECT_EQ(wrong, 0) << "what the first paint drew after the resize is shown";
        end_dialog(h, IDOK);
    });
    EXPECT_FALSE(first);
#ifndef _WIN32
    // Our back buffer under the context; the system's context reads the
    // screen, clipped to what is left of the window.
    EXPECT_EQ(drawn_wrong, 0) << "the context drew on a live surface";
#endif
}

INSTANTIATE_TEST_SUITE_P(Handlers, paint_context,
                         ::testing::Values(paint_context_case{"ResizesItsWindowLarger", under_paint::grown},
                                           paint_context_case{"ResizesItsWindowSmaller", under_paint::shrunk},
                                           paint_context_case{"DestroysItsWindow", under_paint::destroyed}),
                         [](const ::testing::TestParamInfo<paint_context_case>& info) {
                             return std::string(info.param.name);
                         });

// The default erase fills the context it is given, not the window's buffer.
TEST_F(paint_test, DefaultEraseFillsTheGivenContext) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        grabbed before = grab(h);
        // Holds a pattern to begin with, so that finding the face colour in it proves the erase
        // wrote there.
        canvas memory(40, 30, 8);
#ifdef _WIN32
        // Wine's default handling erases nothing for WM_ICONERASEBKGND while
        // the window is not minimised.
        const UINT messages[] = {WM_ERASEBKGND};
#else
        const UINT messages[] = {WM_ERASEBKGND, WM_ICONERASEBKGND};
#endif
        for (UINT message : messages) {
            // The pattern is restored for each message; otherwise the second could pass on what
            // the first had filled.
            memory.paint(8);
            LRESULT erased = 0;
            on_window_thread(
                h, [&] { erased = SendMessage(h, message, reinterpret_cast<WPARAM>(memory.dc()), 0); });
            EXPECT_NE(erased, 0);
            int wrong = 0;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    wrong += canvas::shown(GetPixel(memory.dc(), x, y)) != face_colour();
                }
            }
            EXPECT_EQ(wrong, 0) << "message " << message;
        }
        grabbed after = grab(h);
        // The full pixel arrays are compared, controls included, so a stray fill in the window
        // would show.
        EXPECT_EQ(after.pixels, before.pixels) << "the window itself is left alone";
    });
}

struct move_case {
    const char* name;
    int x, y, width, height;
};

void PrintTo(const move_case& c, std::ostream* os) {
    *os << c.name;
}

class move_window : public paint_test, public ::testing::WithParamInterface<move_case> {};

TEST_P(move_window, OuterAndClientRectanglesRoundTrip) {
    const move_case& c = GetParam();
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        MoveWindow(h, c.x, c.y, c.width, c.height, TRUE);
        RECT outer;
        ASSERT_TRUE(GetWindowRect(h, &outer));
        EXPECT_EQ(outer.left, c.x);
        EXPECT_EQ(outer.top, c.y);
        EXPECT_EQ(outer.right, c.x + c.width);
        EXPECT_EQ(outer.bottom, c.y + c.height);
        int border = GetSystemMetrics(SM_CXDLGFRAME);
        int caption = GetSystemMetrics(SM_CYCAPTION);
        EXPECT_EQ(border, GetSystemMetrics(SM_CYDLGFRAME));
        RECT client;
        ASSERT_TRUE(GetClientRect(h, &client));
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        // The outer size is the client size plus a border on both sides, and the caption in
        // height. With a border of 3 and a caption of 19, the 200 x 150 window has a 194 x 125
        // client area, and placed at 10, 20 its origin is at 13, 42.
        EXPECT_EQ(client.right, c.width - 2 * border);
        EXPECT_EQ(client.bottom, c.height - caption - 2 * border);
        POINT origin = {0, 0};
        ClientToScreen(h, &origin);
        EXPECT_EQ(origin.x, c.x + border);
        EXPECT_EQ(origin.y, c.y + caption + border);
        // A button keeps its place in the client area.
        RECT ok = child_rect(h, GetDlgItem(h, IDOK));
        RECT expected = dialog_units_to_pixels(h, kOkUnits);
        EXPECT_TRUE(EqualRect(&ok, &expected));
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, move_window,
                         ::testing::Values(move_case{"Small", 10, 20, 200, 150},
                                           move_case{"CourseOf1024", 0, 0, 1074, 1094},
                                           move_case{"Offset", 123, 45, 367, 289}),
                         [](const ::testing::TestParamInfo<move_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(paint_test, TheTemplatePlacesTheOuterWindow) {
    probe_dialog dlg;
    orvik_test_run_modal(dlg, [&](HWND h) {
        RECT outer;
        GetWindowRect(h, &outer);
        EXPECT_EQ(outer.left, 0) << "the template's position is the outer window's";
        EXPECT_EQ(outer.top, 0);
        RECT client;
        GetClientRect(h, &client);
        EXPECT_EQ(outer.right - outer.left, client.right + 2 * GetSystemMetrics(SM_CXDLGFRAME));
        // A point and a size, so the rectangle runs from 5, 6 to 305, 256. The wrapper must return
        // these same outer coordinates.
        CRect moved(CPoint(5, 6), CSize(300, 250));
        dlg.MoveWindow(&moved);
        CRect again;
        dlg.GetWindowRect(&again);
        EXPECT_EQ(again, moved);
    });
}

TEST(rect_helpers, UnionAndIntersection) {
    struct row {
        RECT a, b, uni, inter;
        BOOL inter_ok;
    };
    // The union is the smallest rectangle around both, gap included: the second row gives 0 to 30
    // from two separate squares. An empty rectangle adds nothing to a union, and without an
    // overlap the intersection is set to zeros and the call returns FALSE.
    const row rows[] = {
        // Two 20 x 20 squares one pixel apart, as a move of one pixel makes.
        {{95, 190, 115, 210}, {96, 190, 116, 210}, {95, 190, 116, 210}, {96, 190, 115, 210}, TRUE},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 30, 30}, {0, 0, 0, 0}, FALSE},
        {{0, 0, 0, 0}, {5, 5, 8, 9}, {5, 5, 8, 9}, {0, 0, 0, 0}, FALSE},
    };
    for (const row& r : rows) {
        RECT u;
        EXPECT_TRUE(UnionRect(&u, &r.a, &r.b));
        EXPECT_TRUE(EqualRect(&u, &r.uni));
        RECT i;
        EXPECT_EQ(IntersectRect(&i, &r.a, &r.b), r.inter_ok);
        EXPECT_TRUE(EqualRect(&i, &r.inter));
    }
    CRect c;
    c.UnionRect(CRect(95, 190, 115, 210), CRect(96, 190, 116, 210));
    // From 95 to 116 is 21 columns: the width of 20 and the one pixel moved.
    EXPECT_EQ(c.Width(), 21);
    EXPECT_EQ(c.Height(), 20);
    RECT empty = {0, 0, 0, 0};
    // Starts out non-empty, so the emptiness check below shows that UnionRect wrote its result
    // even though it returned FALSE.
    RECT out = {1, 2, 3, 4};
    EXPECT_FALSE(UnionRect(&out, &empty, &empty));
    EXPECT_TRUE(IsRectEmpty(&out));
}

}  // namespace
}  // namespace ui_test
