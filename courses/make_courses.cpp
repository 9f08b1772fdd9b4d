// Draws the sample courses and writes them as a paint program saves them:
// uncompressed Windows bitmaps, bottom-up rows, the pixels right after the
// headers and the colour table. Usage: orvik_make_courses <output folder>
//
// The road is pure red; everything else is scenery the robot ignores. Roads
// are three pixels wide (every pixel within 1.5 of the centre line), so that
// a click does not have to hit a single pixel.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

enum Ink : uint8_t { WHITE, ROAD, GRASS, ASPHALT, MARK, BRICK, INK_COUNT };

// 0x00RRGGBB for each ink.
const uint32_t kInkColour[INK_COUNT] = {0xFFFFFF, 0xFF0000, 0x9CD67A, 0xC8C8C8, 0x203080, 0xC03020};

struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> ink;  // top-down

    Canvas(int w, int h, Ink fill) : width(w), height(h), ink(size_t(w) * h, fill) {}

    void put(int x, int y, Ink c) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            ink[size_t(y) * width + x] = c;
        }
    }
    void fill(int x0, int y0, int x1, int y1, Ink c) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                put(x, y, c);
            }
        }
    }
    // Every pixel whose centre lies within `half` of the centre line.
    void line(double x0, double y0, double x1, double y1, double half, Ink c) {
        double dx = x1 - x0, dy = y1 - y0;
        double length2 = dx * dx + dy * dy;
        int left = int(std::floor(std::fmin(x0, x1) - half)),
            right = int(std::ceil(std::fmax(x0, x1) + half));
        int top = int(std::floor(std::fmin(y0, y1) - half)),
            bottom = int(std::ceil(std::fmax(y0, y1) + half));
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
                t = std::fmax(0, std::fmin(1, t));
                double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
                if (ex * ex + ey * ey <= half * half + 1e-9) {
                    put(x, y, c);
                }
            }
        }
    }
    // Angles in degrees, counter-clockwise as seen on screen (y grows downwards).
    void arc(double cx, double cy, double radius, double from, double to, double half, Ink c) {
        int steps = int(std::fabs(to - from) / 3) + 1;
        double px = 0, py = 0;
        for (int i = 0; i <= steps; ++i) {
            double a = (from + (to - from) * i / steps) * kPi / 180;
            double x = cx + radius * std::cos(a), y = cy - radius * std::sin(a);
            if (i > 0) {
                line(px, py, x, y, half, c);
            }
            px = x;
            py = y;
        }
    }
    // A rectangle with rounded corners, as one closed road.
    void rounded_loop(int left, int top, int right, int bottom, int radius, double half, Ink c) {
        line(left + radius, top, right - radius, top, half, c);
        arc(right - radius, top + radius, radius, 90, 0, half, c);
        line(right, top + radius, right, bottom - radius, half, c);
        arc(right - radius, bottom - radius, radius, 0, -90, half, c);
        line(right - radius, bottom, left + radius, bottom, half, c);
        arc(left + radius, bottom - radius, radius, 270, 180, half, c);
        line(left, bottom - radius, left, top + radius, half, c);
        arc(left + radius, top + radius, radius, 180, 90, half, c);
    }
};

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// bits: 1, 8 or 24. Palettes hold the inks in order (1 bit: white and road only).
bool write_bmp(const Canvas& canvas, int bits, const std::string& path) {
    int colours = bits == 24 ? 0 : bits == 8 ? 256 : 2;
    size_t row_bytes = (size_t(canvas.width) * bits + 31) / 32 * 4;
    size_t image_bytes = row_bytes * canvas.height;
    size_t offset = 14 + 40 + 4 * size_t(colours);

    std::vector<uint8_t> out;
    out.reserve(offset + image_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, uint32_t(offset + image_bytes));
    put32(out, 0);
    put32(out, uint32_t(offset));
    put32(out, 40);
    put32(out, uint32_t(canvas.width));
    put32(out, uint32_t(canvas.height));
    put16(out, 1);
    put16(out, unsigned(bits));
    put32(out, 0);  // BI_RGB
    put32(out, uint32_t(image_bytes));
    put32(out, 3780);  // 96 dots per inch
    put32(out, 3780);
    put32(out, 0);  // every entry of the table is present
    put32(out, 0);
    for (int i = 0; i < colours; ++i) {
        uint32_t rgb = i < INK_COUNT ? kInkColour[i] : 0;
        out.push_back(uint8_t(rgb));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(0);
    }
    for (int y = canvas.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(row_bytes, 0);
        for (int x = 0; x < canvas.width; ++x) {
            uint8_t c = canvas.ink[size_t(y) * canvas.width + x];
            if (bits == 24) {
                uint32_t rgb = kInkColour[c];
                row[3 * x] = uint8_t(rgb);
                row[3 * x + 1] = uint8_t(rgb >> 8);
                row[3 * x + 2] = uint8_t(rgb >> 16);
            } else if (bits == 8) {
                row[x] = c;
            } else if (c == ROAD) {
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", path.c_str());
    }
    return ok;
}

// A rounded loop whose bottom straight is a double wave.
Canvas loop_course() {
    Canvas c(320, 240, WHITE);
    c.fill(40, 50, 280, 190, GRASS);
    c.fill(44, 14, 52, 22, MARK);  // start flag above the top straight
    const double half = 1.5;
    c.line(60, 30, 260, 30, half, ROAD);
    c.arc(260, 70, 40, 90, 0, half, ROAD);
    c.line(300, 70, 300, 170, half, ROAD);
    c.arc(260, 170, 40, 0, -90, half, ROAD);
    c.line(260, 210, 240, 210, half, ROAD);
    for (int x = 240; x > 80; x -= 2) {
        auto wave = [](double x) { return 210 - 14 * std::sin(kPi * (x - 80) / 80); };
        c.line(x, wave(x), x - 2, wave(x - 2), half, ROAD);
    }
    c.line(80, 210, 60, 210, half, ROAD);
    c.arc(60, 170, 40, 270, 180, half, ROAD);
    c.line(20, 170, 20, 70, half, ROAD);
    c.arc(60, 70, 40, 180, 90, half, ROAD);
    return c;
}

// A loop whose top straight splits into two lanes around a pond and joins again.
Canvas fork_course() {
    Canvas c(320, 240, WHITE);
    c.fill(40, 90, 280, 200, GRASS);
    c.fill(130, 50, 180, 70, MARK);  // the pond between the lanes
    const double half = 1.5;
    c.line(60, 60, 100, 60, half, ROAD);
    c.line(100, 60, 125, 35, half, ROAD);  // upper lane
    c.line(125, 35, 185, 35, half, ROAD);
    c.line(185, 35, 210, 60, half, ROAD);
    c.line(100, 60, 125, 85, half, ROAD);  // lower lane
    c.line(125, 85, 185, 85, half, ROAD);
    c.line(185, 85, 210, 60, half, ROAD);
    c.line(210, 60, 260, 60, half, ROAD);
    c.arc(260, 100, 40, 90, 0, half, ROAD);
    c.line(300, 100, 300, 180, half, ROAD);
    c.arc(260, 180, 40, 0, -90, half, ROAD);
    c.line(260, 220, 60, 220, half, ROAD);
    c.arc(60, 180, 40, 270, 180, half, ROAD);
    c.line(20, 180, 20, 100, half, ROAD);
    c.arc(60, 100, 40, 180, 90, half, ROAD);
    return c;
}

// A rounded loop broken by gaps of one and two pixels where the road goes on
// a little to the side, as a hand-drawn road would: a robot that looks three
// pixels ahead finds the road again past each gap, one that looks one pixel
// ahead stops there. (A clean cut across a straight road stops any robot:
// all three of its samples then fall in the cut.)
Canvas gaps_course() {
    Canvas c(320, 240, WHITE);
    c.fill(40, 50, 280, 190, ASPHALT);
    const double half = 1.5;
    const int overlap = 4;
    // Top: down by 4 (one pixel of white between) and back.
    c.line(60, 30, 110 + overlap, 30, half, ROAD);
    c.line(110 - overlap, 34, 170 + overlap, 34, half, ROAD);
    c.line(170 - overlap, 30, 260, 30, half, ROAD);
    c.arc(260, 70, 40, 90, 0, half, ROAD);
    // Right: in by 5 (two pixels between) and back.
    c.line(300, 70, 300, 100 + overlap, half, ROAD);
    c.line(295, 100 - overlap, 295, 140 + overlap, half, ROAD);
    c.line(300, 140 - overlap, 300, 170, half, ROAD);
    c.arc(260, 170, 40, 0, -90, half, ROAD);
    // Bottom: up by 5 and back.
    c.line(260, 210, 200 - overlap, 210, half, ROAD);
    c.line(200 + overlap, 205, 140 - overlap, 205, half, ROAD);
    c.line(140 + overlap, 210, 60, 210, half, ROAD);
    c.arc(60, 170, 40, 270, 180, half, ROAD);
    // Left: in by 4 and back.
    c.line(20, 170, 20, 140 - overlap, half, ROAD);
    c.line(24, 140 + overlap, 24, 100 - overlap, half, ROAD);
    c.line(20, 100 + overlap, 20, 70, half, ROAD);
    c.arc(60, 70, 40, 180, 90, half, ROAD);
    return c;
}

// The largest course the program takes: a long loop round the whole picture
// with a meander along its bottom.
Canvas large_course() {
    Canvas c(1024, 1024, WHITE);
    const double half = 1.5;
    const int left = 24, top = 24, right = 999, bottom = 999, r = 60;
    c.line(left + r, top, right - r, top, half, ROAD);
    c.arc(right - r, top + r, r, 90, 0, half, ROAD);
    c.line(right, top + r, right, bottom - r, half, ROAD);
    c.arc(right - r, bottom - r, r, 0, -90, half, ROAD);
    // Meander: down and up again in bays 80 wide, from right to left.
    double x = right - r;
    c.line(x, bottom, 860, bottom, half, ROAD);
    for (int bay = 0; bay < 4; ++bay) {
        double x0 = 860 - bay * 160;
        c.line(x0, bottom, x0, 700, half, ROAD);
        c.arc(x0 - 40, 700, 40, 0, 180, half, ROAD);
        c.line(x0 - 80, 700, x0 - 80, bottom, half, ROAD);
        c.line(x0 - 80, bottom, x0 - 160, bottom, half, ROAD);
    }
    c.line(220, bottom, left + r, bottom, half, ROAD);
    c.arc(left + r, bottom - r, r, 270, 180, half, ROAD);
    c.line(left, bottom - r, left, top + r, half, ROAD);
    c.arc(left + r, top + r, r, 180, 90, half, ROAD);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    bool ok = write_bmp(loop_course(), 24, dir + "/loop.bmp");
    ok = write_bmp(fork_course(), 8, dir + "/fork.bmp") && ok;
    ok = write_bmp(gaps_course(), 24, dir + "/gaps.bmp") && ok;
    ok = write_bmp(large_course(), 1, dir + "/large.bmp") && ok;
    return ok ? 0 : 1;
}
