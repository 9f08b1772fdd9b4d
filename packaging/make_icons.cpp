// Writes the program's icon as PNG files for the desktop, from the icon in the
// program's own resource tables, so that the menu shows the window's picture.
//
//     orvik_make_icons SIZE FILE [SIZE FILE ...]
#include <orvik_resources.h>

#include "icon_scale.h"
#include "resource.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <stb_image_write.h>

// Only declared here, so the tool has to be linked with the object that defines the tables.
extern const ORVIK_RESOURCES orvik_app_resources;

namespace {

// Copies the pixels out of the tables, so each picture holds exactly width times width words, as
// scale_icon requires.
std::vector<icon_picture> main_icon_pictures() {
    std::vector<icon_picture> pictures;
    const ORVIK_RESOURCES& tables = orvik_app_resources;
    for (int i = 0; i < tables.icon_count; ++i) {
        const ORVIK_ICON_GROUP& group = tables.icons[i];
        if (group.id != IDR_MAINFRAME) {
            continue;
        }
        for (int j = 0; j < group.image_count; ++j) {
            const ORVIK_ICON_IMAGE& image = group.images[j];
            if (image.width != image.height || image.width <= 0) {
                continue;  // the desktop's icons are square
            }
            icon_picture p;
            p.size = image.width;
            p.pixels.assign(image.pixels, image.pixels + image.width * image.height);
            pictures.push_back(std::move(p));
        }
    }
    return pictures;
}

bool write_png(const icon_picture& picture, const char* path) {
    std::vector<unsigned char> rgba;
    rgba.reserve(picture.pixels.size() * 4);
    for (uint32_t p : picture.pixels) {
        // Shifts take the bytes out as red, green, blue, alpha whatever the machine's byte order:
        // 0x80FF0000 becomes FF 00 00 80.
        rgba.push_back(static_cast<unsigned char>(p >> 16));
        rgba.push_back(static_cast<unsigned char>(p >> 8));
        rgba.push_back(static_cast<unsigned char>(p));
        rgba.push_back(static_cast<unsigned char>(p >> 24));
    }
    return stbi_write_png(path, picture.size, picture.size, 4, rgba.data(), picture.size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name plus whole pairs makes an odd count, 3 at least. Exit code 2 stands for bad
    // arguments, 1 for missing pictures or a failed write.
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: %s SIZE FILE [SIZE FILE ...]\n", argv[0]);
        return 2;
    }
    const std::vector<icon_picture> pictures = main_icon_pictures();
    if (pictures.empty()) {
        std::fprintf(stderr, "%s: the resources hold no square picture of icon %d\n", argv[0], IDR_MAINFRAME);
        return 1;
    }
    // Pairs are handled in order, so files written before a bad pair stay on disk.
    for (int i = 1; i + 1 < argc; i += 2) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        // Rejects text without digits, trailing characters as in "48px", and sizes outside 1 to
        // 1024. A number too large for long comes back as LONG_MAX and fails the same test, so the
        // cast to int below loses nothing.
        if (end == argv[i] || *end != '\0' || size <= 0 || size > 1024) {
            std::fprintf(stderr, "%s: not an icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        icon_picture picture = scale_icon(pictures, static_cast<int>(size));
        if (!write_png(picture, argv[i + 1])) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
