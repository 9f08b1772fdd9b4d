// The program's resources in a form of ours: dialog templates, the string
// table and icon groups, as plain constant tables. Texts are CP932 bytes (the
// program's narrow literals). Dialog coordinates and sizes are dialog units,
// the template's size being that of the client area.
//
// The program hands its tables to the user-interface layer once, before the
// application starts (a static initialiser is fine):
//
//     static const ORVIK_RESOURCES resources = {dialogs, 2, strings, 1, icons, 1};
//     static orvik_resource_registration registration(&resources);
//
// Put that registration in a translation unit that is surely linked (the one
// that defines the application object), since an unreferenced object file of a
// static library is left out by the linker. Lookups search the tables in the
// reverse order of registration; the first table holding an id wins.
#ifndef ORVIK_PLATFORM_ORVIK_RESOURCES_H
#define ORVIK_PLATFORM_ORVIK_RESOURCES_H

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ORVIK_DIALOG_ITEM {
    const char* class_name;  // "BUTTON" or "STATIC"
    const char* text;        // CP932; null for none
    UINT resource_id;        // SS_ICON: the icon resource shown; otherwise 0
    int id;                  // control identifier (-1 for IDC_STATIC)
    // The full style, as the resource compiler makes it:
    // WS_CHILD | WS_VISIBLE [| WS_TABSTOP] | BS_* or SS_*. A control without
    // WS_VISIBLE is created hidden.
    DWORD style;
    short x, y, cx, cy;  // dialog units
} ORVIK_DIALOG_ITEM;

typedef struct ORVIK_DIALOG_TEMPLATE {
    UINT id;
    DWORD style;     // WS_* | DS_*
    DWORD ex_style;  // WS_EX_*
    short x, y, cx, cy;
    const char* caption;  // CP932
    WORD font_size;       // points
    const char* font_face;
    const ORVIK_DIALOG_ITEM* items;
    int item_count;
} ORVIK_DIALOG_TEMPLATE;

typedef struct ORVIK_STRING_RESOURCE {
    UINT id;
    const char* text;  // CP932
} ORVIK_STRING_RESOURCE;

typedef struct ORVIK_ICON_IMAGE {
    int width;
    int height;
    const uint32_t* pixels;  // 0xAARRGGBB, rows top-down, width * height words
} ORVIK_ICON_IMAGE;

typedef struct ORVIK_ICON_GROUP {
    UINT id;
    const ORVIK_ICON_IMAGE* images;
    int image_count;
} ORVIK_ICON_GROUP;

typedef struct ORVIK_RESOURCES {
    const ORVIK_DIALOG_TEMPLATE* dialogs;
    int dialog_count;
    const ORVIK_STRING_RESOURCE* strings;
    int string_count;
    const ORVIK_ICON_GROUP* icons;
    int icon_count;
} ORVIK_RESOURCES;

// Adds a set of tables; they must outlive every use. Returns non-zero.
int orvik_register_resources(const ORVIK_RESOURCES* resources);
// Removes a set added before (tests that bring their own tables).
void orvik_unregister_resources(const ORVIK_RESOURCES* resources);

const ORVIK_DIALOG_TEMPLATE* orvik_find_dialog(UINT id);
const ORVIK_ICON_GROUP* orvik_find_icon_group(UINT id);
// The CP932 text of a string resource, or null.
const char* orvik_find_string(UINT id);

#ifdef __cplusplus
}

struct orvik_resource_registration {
    explicit orvik_resource_registration(const ORVIK_RESOURCES* resources) {
        orvik_register_resources(resources);
    }
};
#endif

#endif
