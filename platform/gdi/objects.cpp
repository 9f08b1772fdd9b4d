// The registry of drawing objects and the calls that make, select and delete them.
#include "gdi_internal.h"

#include <orvik_platform.h>

#include <new>
#include <unordered_map>

namespace orvik_gdi {
namespace {

// Handles are serial numbers, never addresses, and are never reused: a deleted
// handle stays unknown for good instead of naming whatever came next.
struct registry {
    // Guards everything else in the registry. It is not recursive: the exported calls take it
    // once, and the helpers they use expect it held and must not lock it again.
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::unique_ptr<object>> objects;
    // Identifiers start above zero and rise by 0x10 (0x10000, 0x10010 and so on), so none equals a
    // null handle.
    uintptr_t next = 0x10000;
    int live_dcs = 0;
    // Counts bitmaps, pens and brushes together. Stock objects enter none of the three counters.
    int live_objects = 0;
    int live_icons = 0;
    HGDIOBJ default_bitmap = nullptr;
    HGDIOBJ black_pen = nullptr;
    HGDIOBJ white_brush = nullptr;
};

// Deliberately never destroyed: canvases of static objects may be released
// during static destruction, after a registry with a destructor would be gone.
registry& the_registry() {
    static registry* r = new registry;
    return *r;
}

// Takes ownership and returns the handle. The stock flag must be set before the call, since it
// decides here whether the object is counted.
HGDIOBJ add_object(std::unique_ptr<object> o) {
    registry& r = the_registry();
    uintptr_t id = r.next;
    r.next += 0x10;
    if (!o->stock) {
        if (o->kind == object_kind::dc) {
            ++r.live_dcs;
        } else if (o->kind == object_kind::icon) {
            ++r.live_icons;
        } else {
            ++r.live_objects;
        }
    }
    r.objects.emplace(id, std::move(o));
    return reinterpret_cast<HGDIOBJ>(id);
}

// Lowers a counter without looking at the stock flag, so callers have to keep stock objects away
// from it, as DeleteObject does. An unknown handle changes nothing.
void remove_object(const void* handle) {
    registry& r = the_registry();
    auto it = r.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == r.objects.end()) {
        return;
    }
    // Read before the erase, which destroys the object.
    object_kind kind = it->second->kind;
    if (kind == object_kind::dc) {
        --r.live_dcs;
    } else if (kind == object_kind::icon) {
        --r.live_icons;
    } else {
        --r.live_objects;
    }
    r.objects.erase(it);
}

// Pixel storage, zero-filled for determinism; null when the size is unreasonable.
std::unique_ptr<uint32_t[]> allocate_pixels(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // The product is formed in 64 bits so that two large int sizes cannot wrap around below the
    // limit. The limit of 2^28 words equals 1 GiB.
    uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > (uint64_t(1) << 28)) {
        return nullptr;
    }
    return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[static_cast<size_t>(count)]());
}

// Builds the three shared defaults when the first context is made. default_bitmap doubles as the
// mark that this has been done, so later calls return at once.
void make_stock_objects() {
    registry& r = the_registry();
    if (r.default_bitmap != nullptr) {
        return;
    }
    std::unique_ptr<bitmap_object> bitmap(new bitmap_object);
    bitmap->stock = true;
    bitmap->width = 1;
    bitmap->height = 1;
    bitmap->mono = true;
    bitmap->pixels.reset(new uint32_t[1]());
    r.default_bitmap = add_object(std::move(bitmap));

    std::unique_ptr<pen_object> pen(new pen_object);
    pen->stock = true;
    pen->pixel = 0;
    r.black_pen = add_object(std::move(pen));

    std::unique_ptr<brush_object> brush(new brush_object);
    brush->stock = true;
    brush->pixel = 0x00FFFFFFu;
    r.white_brush = add_object(std::move(brush));
}

// Every context starts with the stock bitmap, pen and brush selected, so its three handles are set
// from the beginning. Stock objects are never removed, which is why the lookup in the loop needs
// no null test.
HDC add_dc(std::unique_ptr<dc_object> dc) {
    registry& r = the_registry();
    make_stock_objects();
    dc->bitmap = r.default_bitmap;
    dc->pen = r.black_pen;
    dc->brush = r.white_brush;
    for (HGDIOBJ h : {dc->bitmap, dc->pen, dc->brush}) {
        find_object(h)->selected++;
    }
    return static_cast<HDC>(add_object(std::move(dc)));
}

// Gives back the three selections before the context goes. Otherwise their counts would stay above
// 0 and DeleteObject would refuse those objects for good. The objects themselves are not deleted;
// that remains the caller's task.
void free_dc(HDC handle, dc_object* dc) {
    for (HGDIOBJ h : {dc->bitmap, dc->pen, dc->brush}) {
        if (object* o = find_object(h)) {
            o->selected--;
        }
    }
    remove_object(handle);
}

}  // namespace

// Makes the one lock available to the other drawing code, which must hold it for as long as it
// uses pointers obtained from find_object.
std::mutex& registry_mutex() {
    return the_registry().mutex;
}

// The pointer belongs to the registry and is good only until the object is removed, so it should
// not be kept after the lock is released. Unknown and deleted handles both give null.
object* find_object(const void* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    registry& r = the_registry();
    auto it = r.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == r.objects.end() ? nullptr : it->second.get();
}

// A screen context matches neither branch and keeps the empty default surface, so drawing on it
// has no pixels to touch.
surface dc_surface(const dc_object* dc) {
    surface s;
    if (dc->type == dc_kind::surface) {
        s.pixels = dc->ext_pixels;
        s.width = dc->ext_width;
        s.height = dc->ext_height;
        // The stride counts 32-bit words, not bytes, and may be larger than the width.
        s.stride = dc->ext_stride;
        s.writable = true;
    } else if (dc->type == dc_kind::memory) {
        if (bitmap_object* b = find_as<bitmap_object>(dc->bitmap, object_kind::bitmap)) {
            s.pixels = b->pixels.get();
            s.width = b->width;
            s.height = b->height;
            s.stride = b->width;
            s.mono = b->mono;
            // The shared default bitmap keeps its one black pixel whatever is drawn.
            s.writable = !b->stock;
        }
    }
    // A surface context may have null pixels with one side not 0, such as 0 by 5. Clearing both
    // sides makes its bounds empty in each direction.
    if (s.pixels == nullptr) {
        s.width = 0;
        s.height = 0;
    }
    return s;
}

// With a 100 pixel wide surface and a clip from 80 to 120 the result runs from 80 to 100. A clip
// from 120 to 140 gives left 120 and right 100, which area::empty reports as empty, so callers
// must test that before using the extent.
area dc_drawable(const dc_object* dc, const surface& s) {
    area a;
    a.right = s.width;
    a.bottom = s.height;
    if (dc->clipped) {
        area c;
        c.left = dc->clip.left;
        c.top = dc->clip.top;
        c.right = dc->clip.right;
        c.bottom = dc->clip.bottom;
        a = intersect(a, c);
    }
    return a;
}

pen_object* dc_pen(const dc_object* dc) {
    return find_as<pen_object>(dc->pen, object_kind::pen);
}
brush_object* dc_brush(const dc_object* dc) {
    return find_as<brush_object>(dc->brush, object_kind::brush);
}

}  // namespace orvik_gdi

using namespace orvik_gdi;

extern "C" {

// The argument is only checked for validity; null is accepted and nothing is copied from it. The
// new context holds the one-pixel stock bitmap, which is not writable, so drawing leaves no trace
// until a bitmap is selected.
HDC WINAPI CreateCompatibleDC(HDC dc) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    if (dc != nullptr && find_dc(dc) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<dc_object> memory(new (std::nothrow) dc_object);
    if (!memory) {
        return nullptr;
    }
    memory->type = dc_kind::memory;
    return add_dc(std::move(memory));
}

// Accepts memory and surface contexts. The pixels of a surface context belong to its creator and
// are not freed.
BOOL WINAPI DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* o = find_dc(dc);
    // The screen's context goes back through ReleaseDC.
    if (o == nullptr || o->type == dc_kind::screen) {
        return FALSE;
    }
    free_dc(dc, o);
    return TRUE;
}

// Only the whole screen, a null window, is supported. Each call registers a context of its own,
// which counts as live until ReleaseDC takes it back.
HDC WINAPI GetDC(HWND window) {
    if (window != nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(registry_mutex());
    std::unique_ptr<dc_object> screen(new (std::nothrow) dc_object);
    if (!screen) {
        return nullptr;
    }
    screen->type = dc_kind::screen;
    return add_dc(std::move(screen));
}

// The window is not looked at; the type of the context alone decides, so contexts from
// CreateCompatibleDC are refused here.
int WINAPI ReleaseDC(HWND window, HDC dc) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* o = find_dc(dc);
    if (o == nullptr || o->type != dc_kind::screen) {
        return 0;
    }
    free_dc(dc, o);
    return 1;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* o = find_dc(dc);
    if (o == nullptr || width < 0 || height < 0) {
        return nullptr;
    }
    // As the platform does: an empty size gives the one-pixel monochrome bitmap.
    if (width == 0 || height == 0) {
        // The stock bitmap exists by now, because a valid context was found and add_dc makes the
        // stock objects first.
        return static_cast<HBITMAP>(the_registry().default_bitmap);
    }
    bool mono = false;
    // A memory context passes on the kind of bitmap it holds. A new one holds the monochrome stock
    // bitmap, so asking it gives a monochrome bitmap; a screen or surface context gives a colour
    // one.
    if (o->type == dc_kind::memory) {
        bitmap_object* held = find_as<bitmap_object>(o->bitmap, object_kind::bitmap);
        mono = held == nullptr || held->mono;
    }
    std::unique_ptr<bitmap_object> bitmap(new (std::nothrow) bitmap_object);
    if (!bitmap) {
        return nullptr;
    }
    bitmap->pixels = allocate_pixels(width, height);
    if (!bitmap->pixels) {
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->mono = mono;
    return static_cast<HBITMAP>(add_object(std::move(bitmap)));
}

// Styles other than solid and null are refused with a null handle, before the lock is taken.
HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_NULL) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(registry_mutex());
    std::unique_ptr<pen_object> pen(new (std::nothrow) pen_object);
    if (!pen) {
        return nullptr;
    }
    pen->style = style;
    // Width 0 means one pixel, as on the platform.
    pen->width = width < 1 ? 1 : width;
    pen->pixel = colorref_to_pixel(color);
    return static_cast<HPEN>(add_object(std::move(pen)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    std::unique_ptr<brush_object> brush(new (std::nothrow) brush_object);
    if (!brush) {
        return nullptr;
    }
    brush->pixel = colorref_to_pixel(color);
    return static_cast<HBRUSH>(add_object(std::move(brush)));
}

// Returns the handle that was selected before, so the caller can put it back and then delete its
// own object. Null means a failure, and the context is then unchanged.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    object* o = find_object(handle);
    if (d == nullptr || o == nullptr) {
        return nullptr;
    }
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
        case object_kind::bitmap:
            // Only a memory context holds a bitmap, and a bitmap lives in one
            // context at a time (the shared default one excepted).
            if (d->type != dc_kind::memory) {
                return nullptr;
            }
            // Selecting a bitmap again into the context that already holds it passes this test;
            // selecting it into a second one fails until the first lets go.
            if (handle != d->bitmap && !o->stock && o->selected > 0) {
                return nullptr;
            }
            slot = &d->bitmap;
            break;
        case object_kind::pen:
            slot = &d->pen;
            break;
        case object_kind::brush:
            slot = &d->brush;
            break;
        default:
            return nullptr;
    }
    HGDIOBJ previous = *slot;
    // Selecting the current object again must not touch the counts. They equal the number of
    // contexts holding the object, and DeleteObject depends on that.
    if (previous != handle) {
        if (object* p = find_object(previous)) {
            p->selected--;
        }
        o->selected++;
        *slot = handle;
    }
    return previous;
}

// Contexts and icons have their own calls for release and are refused. A stock object reports
// success yet stays, so callers may delete whatever CreateCompatibleBitmap gave them, the shared
// default included.
BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    object* o = find_object(handle);
    if (o == nullptr || o->kind == object_kind::dc || o->kind == object_kind::icon) {
        return FALSE;
    }
    if (o->stock) {
        return TRUE;
    }
    // Deleting an object that a context still holds would leave that context
    // drawing with nothing: refuse, and keep the object.
    if (o->selected > 0) {
        return FALSE;
    }
    remove_object(handle);
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    object* o = find_object(handle);
    if (o == nullptr) {
        return 0;
    }
    switch (o->kind) {
        case object_kind::pen:
            return OBJ_PEN;
        case object_kind::brush:
            return OBJ_BRUSH;
        case object_kind::bitmap:
            return OBJ_BITMAP;
        case object_kind::dc:
            // Screen and surface contexts both report OBJ_DC. Icons fall to the default and give
            // 0, like an unknown handle.
            return static_cast<dc_object*>(o)->type == dc_kind::memory ? OBJ_MEMDC : OBJ_DC;
        default:
            return 0;
    }
}

// The context only borrows the pixels, so the caller must keep them alive until DeleteDC. As the
// stride may not be below the width, negative strides for bottom-up storage are refused. Null
// pixels pass only when a side is 0.
HDC orvik_create_surface_dc(uint32_t* pixels, int width, int height, int stride) {
    if (width < 0 || height < 0 || stride < width) {
        return nullptr;
    }
    if (pixels == nullptr && width > 0 && height > 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(registry_mutex());
    std::unique_ptr<dc_object> dc(new (std::nothrow) dc_object);
    if (!dc) {
        return nullptr;
    }
    dc->type = dc_kind::surface;
    dc->ext_pixels = pixels;
    dc->ext_width = width;
    dc->ext_height = height;
    dc->ext_stride = stride;
    return add_dc(std::move(dc));
}

// The rectangle is copied and replaces the earlier one instead of being intersected with it. Null
// lifts the clipping. It is cut to the surface only when dc_drawable is called, so it may reach
// past the edges.
BOOL orvik_set_clip_rect(HDC dc, const RECT* clip) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    dc_object* d = find_dc(dc);
    if (d == nullptr) {
        return FALSE;
    }
    if (clip == nullptr) {
        d->clipped = false;
    } else {
        d->clipped = true;
        d->clip = *clip;
    }
    return TRUE;
}

// The words are copied into the icon, so the caller may free argb afterwards. Sizes that are not
// positive are refused by allocate_pixels.
HICON orvik_create_icon(const uint32_t* argb, int width, int height) {
    if (argb == nullptr) {
        return nullptr;
    }
    std::unique_ptr<uint32_t[]> pixels = allocate_pixels(width, height);
    if (!pixels) {
        return nullptr;
    }
    std::unique_ptr<icon_object> icon(new (std::nothrow) icon_object);
    if (!icon) {
        return nullptr;
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = argb[i];
    }
    icon->width = width;
    icon->height = height;
    icon->argb = std::move(pixels);
    // The lock is taken only now, as the copying above touches no shared state.
    std::lock_guard<std::mutex> lock(registry_mutex());
    return static_cast<HICON>(add_object(std::move(icon)));
}

BOOL orvik_destroy_icon(HICON icon) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    if (find_as<icon_object>(icon, object_kind::icon) == nullptr) {
        return FALSE;
    }
    remove_object(icon);
    return TRUE;
}

// The pixels stay owned by the icon, and the pointer is good only until orvik_destroy_icon. The
// lock is released on return, so the caller has to make sure no other thread destroys the icon
// meanwhile. On an unknown handle width and height are left unwritten.
const uint32_t* orvik_icon_pixels(HICON icon, int* width, int* height) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    icon_object* o = find_as<icon_object>(icon, object_kind::icon);
    if (o == nullptr) {
        return nullptr;
    }
    if (width != nullptr) {
        *width = o->width;
    }
    if (height != nullptr) {
        *height = o->height;
    }
    return o->argb.get();
}

// Counts contexts of all three types, so a missed DeleteDC or ReleaseDC shows as a number that
// does not return to its earlier value.
int orvik_gdi_live_dc_count(void) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return the_registry().live_dcs;
}

int orvik_gdi_live_object_count(void) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return the_registry().live_objects;
}

int orvik_gdi_live_icon_count(void) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return the_registry().live_icons;
}

}  // extern "C"
