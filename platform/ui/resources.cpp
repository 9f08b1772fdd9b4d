// Resource tables, string and icon resources, text conversion at the edge to Qt.
#include "ui_internal.h"

#include "orvik_platform.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Sets stand in order of registration, and only their pointers are kept, so a set must stay alive
// until it is unregistered. The vector is never deleted, so it can still be used while static
// objects are being destroyed at exit.
std::vector<const ORVIK_RESOURCES*>& tables() {
    // Filled from static initialisers of other translation units: built on first use.
    static std::vector<const ORVIK_RESOURCES*>* sets = new std::vector<const ORVIK_RESOURCES*>;
    return *sets;
}

// Icons are shared as on the platform: one handle per resource, never destroyed.
std::map<UINT, HICON>& icon_cache() {
    // The key is the resource number alone. An icon once cached keeps answering for its number,
    // even after its set is unregistered or a later set brings the same number.
    static std::map<UINT, HICON>* cache = new std::map<UINT, HICON>;
    return *cache;
}

}  // namespace

extern "C" {

int orvik_register_resources(const ORVIK_RESOURCES* resources) {
    if (resources == nullptr) {
        return 0;
    }
    // Duplicates are not looked for: a set registered twice stands here twice, and one unregister
    // call removes both entries.
    tables().push_back(resources);
    return 1;
}

void orvik_unregister_resources(const ORVIK_RESOURCES* resources) {
    auto& t = tables();
    t.erase(std::remove(t.begin(), t.end(), resources), t.end());
}

const ORVIK_DIALOG_TEMPLATE* orvik_find_dialog(UINT id) {
    auto& t = tables();
    // Newest set first, so a later registration hides an earlier one with the same number; within
    // one set the first entry wins. The icon and string lookups follow the same order. The result
    // points into the registered table and is not a copy.
    for (auto it = t.rbegin(); it != t.rend(); ++it) {
        for (int i = 0; i < (*it)->dialog_count; ++i) {
            if ((*it)->dialogs[i].id == id) {
                return &(*it)->dialogs[i];
            }
        }
    }
    return nullptr;
}

const ORVIK_ICON_GROUP* orvik_find_icon_group(UINT id) {
    auto& t = tables();
    for (auto it = t.rbegin(); it != t.rend(); ++it) {
        for (int i = 0; i < (*it)->icon_count; ++i) {
            if ((*it)->icons[i].id == id) {
                return &(*it)->icons[i];
            }
        }
    }
    return nullptr;
}

const char* orvik_find_string(UINT id) {
    auto& t = tables();
    for (auto it = t.rbegin(); it != t.rend(); ++it) {
        for (int i = 0; i < (*it)->string_count; ++i) {
            if ((*it)->strings[i].id == id) {
                return (*it)->strings[i].text;
            }
        }
    }
    return nullptr;
}

int WINAPI LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Emptied before the lookup, so an unknown number leaves an empty string and not the buffer's
    // old content.
    buffer[0] = 0;
    const char* text = orvik_find_string(id);
    return text != nullptr ? orvik_ui::copy_text_out(orvik_ui::from_ansi(text), buffer, size) : 0;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Icons are found by number only: the name is the same number either way.
    return name != nullptr && IS_INTRESOURCE(name) ? LoadIconA(instance, reinterpret_cast<LPCSTR>(name))
                                                   : nullptr;
}

// The table's text is already in the ANSI code page, so its bytes are copied without conversion.
// The size includes the terminator, the result does not: with size 4 and two double-byte
// characters, 3 bytes are free, one character fits and 2 is returned.
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    const char* text = orvik_find_string(id);
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (text == nullptr) {
        return 0;
    }
    // Cut to the buffer by whole characters, as the platform truncates.
    size_t n = orvik_ui::whole_characters(text, static_cast<size_t>(size - 1));
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    // The pointer's value is itself the resource number; it is never dereferenced.
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    auto& cache = icon_cache();
    auto found = cache.find(id);
    if (found != cache.end()) {
        return found->second;
    }
    const ORVIK_ICON_GROUP* group = orvik_find_icon_group(id);
    const ORVIK_ICON_IMAGE* image =
        group ? orvik_ui::pick_icon_image(group, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON))
              : nullptr;
    if (image == nullptr) {
        return nullptr;
    }
    HICON icon = orvik_create_icon(image->pixels, image->width, image->height);
    if (icon != nullptr) {
        // Only a success is cached, so a number that failed is looked up again on the next call,
        // for instance after its set has been registered.
        cache[id] = icon;
    }
    return icon;
}

BOOL WINAPI DestroyIcon(HICON icon) {
    // A shared icon stays alive, as on the platform.
    for (const auto& entry : icon_cache()) {
        if (entry.second == icon) {
            return TRUE;
        }
    }
    // Reached only by icons that LoadIconA did not put in the cache.
    return orvik_destroy_icon(icon);
}

}  // extern "C"

namespace orvik_ui {

// The score is the difference in width plus that in height, and the lowest wins. For 32 x 32, an
// image of 16 x 16 and one of 48 x 48 both score 32; the comparison is strict, so the earlier
// stays. Images without pixels or with no area are passed over, and null means none was usable.
// The group itself must not be null.
const ORVIK_ICON_IMAGE* pick_icon_image(const ORVIK_ICON_GROUP* group, int width, int height) {
    const ORVIK_ICON_IMAGE* best = nullptr;
    long best_score = 0;
    for (int i = 0; i < group->image_count; ++i) {
        const ORVIK_ICON_IMAGE* image = &group->images[i];
        if (image->pixels == nullptr || image->width <= 0 || image->height <= 0) {
            continue;
        }
        long score =
            labs(static_cast<long>(image->width) - width) + labs(static_cast<long>(image->height) - height);
        if (best == nullptr || score < best_score) {
            best = image;
            best_score = score;
        }
    }
    return best;
}

QImage icon_image(HICON icon) {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = orvik_icon_pixels(icon, &width, &height);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return QImage();
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Copied row by row to where Qt places each scan line; a pixel is 4 bytes on both sides.
        memcpy(image.scanLine(y), pixels + static_cast<size_t>(y) * static_cast<size_t>(width),
               static_cast<size_t>(width) * 4);
    }
    return image;
}

QString from_ansi(const char* text) {
    if (text == nullptr || *text == '\0') {
        return QString();
    }
    // The first call only measures. With -1 as the source length the count includes the
    // terminator, which is why one is taken off at the end.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        return QString::fromLatin1(text);
    }
    std::vector<WCHAR> wide(static_cast<size_t>(length));
    length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    if (length <= 0) {
        return QString::fromLatin1(text);
    }
    return QString::fromUtf16(wide.data(), length - 1);
}

std::string to_ansi(const QString& text) {
    if (text.isEmpty()) {
        return std::string();
    }
    const WCHAR* wide = reinterpret_cast<const WCHAR*>(text.utf16());
    // The source length is given explicitly here, so no terminator is counted and the string gets
    // exactly the converted bytes.
    int length =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
    return bytes;
}

// Counts the bytes of the leading characters that fit whole into the limit. For a one-byte
// character followed by two double-byte ones the ends are 1, 3 and 5: limit 4 gives 3, limit 2
// gives 1. The text must be null-terminated.
size_t whole_characters(const char* text, size_t limit) {
    const char* end = text;
    while (*end != '\0') {
        const char* next = CharNextA(end);
        if (static_cast<size_t>(next - text) > limit) {
            break;
        }
        end = next;
    }
    return static_cast<size_t>(end - text);
}

QString from_wide(const WCHAR* text) {
    if (text == nullptr) {
        return QString();
    }
    return QString::fromUtf16(text);
}

int copy_text_out(const QString& text, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string bytes = to_ansi(text);
    // Never end on the first byte of a double-byte character.
    size_t n = whole_characters(bytes.c_str(), static_cast<size_t>(size - 1));
    memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int copy_text_out(const QString& text, WCHAR* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // One unit is kept back for the terminator.
    int n = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
    // Never end between the two halves of a surrogate pair.
    if (n > 0 && n < static_cast<int>(text.size()) && text[n - 1].isHighSurrogate()) {
        // For a letter and a surrogate pair (3 units) with size 3, n starts at 2, the unit before
        // the cut is a high half, and only the letter is copied.
        --n;
    }
    memcpy(buffer, text.utf16(), static_cast<size_t>(n) * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

QString control_text(const QString& in, bool mnemonic_for_qt) {
    if (mnemonic_for_qt) {
        return in;  // Qt reads '&' the same way
    }
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == QLatin1Char('&') && i + 1 < in.size()) {
            // Drops the '&' and takes the next character as it is: "&Open" gives "Open" and "A&&B"
            // gives "A&B". A '&' at the very end has nothing to mark and stays.
            ++i;
        }
        out += in[i];
    }
    return out;
}

}  // namespace orvik_ui
