// Loading a 1024 x 1024 course in each layout users' files come in, beside
// the floor (reading the file and writing the 4 MiB of pixels) and two
// general image loaders reading the same files. Every row runs warm (memory
// the allocator hands back is reused); the cold rows read into fresh memory,
// as a user's first load does. The run ends with a table of the ratios (of
// the fastest repetition with --benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include "stb_image.h"

#ifdef ORVIK_BENCH_QT
#include <QImage>
#include <QString>
#endif

#include "bitmap.h"
#include "log.h"

namespace {

const int k_side = 1024;
const size_t k_pixel_bytes = (size_t)k_side * k_side * 4;

// One way a course is stored.
struct layout {
    const char* name;
    int bits;
    uint32_t compression;
    uint32_t header_size;  // 40, or 124 with the masks inside
    uint32_t colors;       // colour-table entries written (0: none)
    uint32_t clr_used;
    uint32_t masks[4];  // red, green, blue, alpha; none for BI_RGB
};

const layout k_layouts[] = {
    {"1bit", 1, BI_RGB, 40, 2, 0, {0, 0, 0, 0}},
    {"4bit", 4, BI_RGB, 40, 16, 0, {0, 0, 0, 0}},
    {"8bit", 8, BI_RGB, 40, 256, 0, {0, 0, 0, 0}},
    {"8bit_short_table", 8, BI_RGB, 40, 3, 3, {0, 0, 0, 0}},
    {"16bit_555", 16, BI_RGB, 40, 0, 0, {0x7C00, 0x03E0, 0x001F, 0}},
    {"16bit_565", 16, BI_BITFIELDS, 40, 0, 0, {0xF800, 0x07E0, 0x001F, 0}},
    {"24bit", 24, BI_RGB, 40, 0, 0, {0, 0, 0, 0}},
    {"32bit", 32, BI_RGB, 40, 0, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {"32bit_bitfields_xrgb", 32, BI_BITFIELDS, 40, 0, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {"32bit_bitfields_argb", 32, BI_BITFIELDS, 124, 0, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {"32bit_bitfields_abgr", 32, BI_BITFIELDS, 124, 0, 0, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"32bit_bitfields_rgba", 32, BI_BITFIELDS, 124, 0, 0, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
    {"rle8", 8, BI_RLE8, 40, 256, 0, {0, 0, 0, 0}},
    {"rle4", 4, BI_RLE4, 40, 16, 0, {0, 0, 0, 0}},
};

void put16(std::string& s, uint32_t v) {
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A course: white ground with red roads and a few grey patches, so that every
// layout has more than one colour to decode.
uint32_t course_color(int x, int y) {
    if ((x / 8 + y / 8) % 16 == 0 || (x > 300 && x < 310)) {
        return 0xFF0000;
    }
    return (x / 64 + y / 64) % 5 == 0 ? 0x808080 : 0xFFFFFF;
}

unsigned course_index(uint32_t c) {
    return c == 0xFFFFFF ? 0 : c == 0xFF0000 ? 1 : 2;
}

// A channel of 8 bits placed into a mask, scaled to its width.
uint32_t into_mask(uint32_t value, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        shift++;
    }
    const uint32_t max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

// Run-length rows: runs of one index, literal stretches in absolute mode.
std::string run_length_rows(int bits) {
    std::string s;
    std::vector<unsigned> row(k_side);
    for (int r = 0; r < k_side; r++) {
        for (int x = 0; x < k_side; x++) {
            row[x] = course_index(course_color(x, k_side - 1 - r));
        }
        int i = 0;
        while (i < k_side) {
            int run = 1;
            while (i + run < k_side && run < 255 && row[i + run] == row[i]) {
                run++;
            }
            if (run >= 3 || i + run == k_side) {
                s += (char)run;
                s += (char)(bits == 8 ? row[i] : row[i] << 4 | row[i]);
                i += run;
                continue;
            }
            // A literal stretch up to the next run of three.
            int n = 0;
            while (i + n < k_side && n < 255 &&
                   !(i + n + 2 < k_side && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])) {
                n++;
            }
            if (n < 3) {
                for (int k = 0; k < n; k++) {
                    s += (char)1;
                    s += (char)(bits == 8 ? row[i + k] : row[i + k] << 4);
                }
            } else {
                s += (char)0;
                s += (char)n;
                std::string lit;
                for (int k = 0; k < n; k++) {
                    if (bits == 8) {
                        lit += (char)row[i + k];
                    } else if (k % 2 == 0) {
                        lit += (char)(row[i + k] << 4);
                    } else {
                        lit.back() = (char)(lit.back() | row[i + k]);
                    }
                }
                if (lit.size() % 2) {
                    lit += '\0';
                }
                s += lit;
            }
            i += n;
        }
        s += '\0';
        s += (char)(r == k_side - 1 ? 1 : 0);
    }
    return s;
}

std::string course_file(const layout& l) {
    const size_t stride = ((size_t)k_side * l.bits + 31) / 32 * 4;
    std::string rows;
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        rows = run_length_rows(l.bits);
    } else {
        rows.assign(stride * k_side, '\0');
        for (int r = 0; r < k_side; r++) {
            const int y = k_side - 1 - r;
            unsigned char* row = reinterpret_cast<unsigned char*>(&rows[stride * r]);
            for (int x = 0; x < k_side; x++) {
                const uint32_t c = course_color(x, y);
                const unsigned index = course_index(c);
                uint32_t v = c;
                if (l.bits == 16 || (l.bits == 32 && l.masks[0] != 0)) {
                    v = into_mask((c >> 16) & 0xFF, l.masks[0]) | into_mask((c >> 8) & 0xFF, l.masks[1]) |
                        into_mask(c & 0xFF, l.masks[2]) | into_mask(0xFF, l.masks[3]);
                }
                switch (l.bits) {
                    case 1:
                        row[x / 8] |= (unsigned char)((index & 1) << (7 - x % 8));
                        break;
                    case 4:
                        row[x / 2] |= (unsigned char)(index << (x % 2 ? 0 : 4));
                        break;
                    case 8:
                        row[x] = (unsigned char)index;
                        break;
                    default:
                        for (int b = 0; b < l.bits / 8; b++) {
                            row[(size_t)x * (l.bits / 8) + b] = (unsigned char)(v >> (8 * b));
                        }
                        break;
                }
            }
        }
    }
    std::string header;
    put32(header, l.header_size);
    put32(header, k_side);
    put32(header, k_side);
    put16(header, 1);
    put16(header, l.bits);
    put32(header, l.compression);
    put32(header, (uint32_t)rows.size());
    put32(header, 2835);
    put32(header, 2835);
    put32(header, l.clr_used);
    put32(header, 0);
    if (l.compression == BI_BITFIELDS) {
        for (int k = 0; k < (l.header_size >= 56 ? 4 : 3); k++) {
            put32(header, l.masks[k]);
        }
    }
    if (l.header_size > header.size()) {
        // The rest of a version 5 header: colour space "sRGB", no profile.
        put32(header, 0x73524742);
        header.resize(l.header_size, '\0');
    }
    const uint32_t table[3] = {0xFFFFFF, 0xFF0000, 0x808080};
    for (uint32_t i = 0; i < l.colors; i++) {
        put32(header, i < 3 ? table[i] : 0);
    }
    std::string file = "BM";
    put32(file, (uint32_t)(14 + header.size() + rows.size()));
    put32(file, 0);
    put32(file, (uint32_t)(14 + header.size()));
    return file + header + rows;
}

// The courses, written once into a private folder that goes away at exit.
struct course_files {
    std::string dir;
    std::vector<std::string> paths;

    course_files() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvik-bench-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            abort();
        }
        dir = pattern;
        for (const layout& l : k_layouts) {
            const std::string path = dir + "/" + l.name + ".bmp";
            const std::string bytes = course_file(l);
            FILE* f = fopen(path.c_str(), "wb");
            if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
                abort();
            }
            paths.push_back(path);
        }
    }
    ~course_files() {
        for (const std::string& p : paths) {
            unlink(p.c_str());
        }
        rmdir(dir.c_str());
    }
};

const course_files& courses() {
    static course_files files;
    return files;
}

// After a cold row's iteration: the freed blocks go back to the system, so
// the next iteration writes into fresh pages.
void release_memory(benchmark::State& state, bool cold) {
    if (cold) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
    }
}

// The floor: what any loader does at least: read the file into a buffer of
// its size and write 4 MiB of pixels, here by copying the file into them.
void floor_load(benchmark::State& state, const std::string& path, bool cold) {
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        const size_t size = (size_t)st.st_size;
        unsigned char* bytes = static_cast<unsigned char*>(malloc(size));
        uint32_t* pixels = static_cast<uint32_t*>(malloc(k_pixel_bytes));
        const ssize_t n = read(fd, bytes, size);
        close(fd);
        if (n != (ssize_t)size) {
            state.SkipWithError("read failed");
            break;
        }
        const size_t copied = size < k_pixel_bytes ? size : k_pixel_bytes;
        memcpy(pixels, bytes, copied);
        memset(reinterpret_cast<unsigned char*>(pixels) + copied, bytes[size - 1], k_pixel_bytes - copied);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
        free(pixels);
        free(bytes);
        release_memory(state, cold);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)k_pixel_bytes);
}

void qo_bitmap_load(benchmark::State& state, const std::string& path, bool cold) {
    qo_bitmap warm;
    for (auto _ : state) {
        if (cold) {
            qo_bitmap bmp;
            if (!bmp.read(path.c_str())) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(bmp.m_buf_bmp);
        } else {
            if (!warm.read(path.c_str())) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(warm.m_buf_bmp);
        }
        benchmark::ClobberMemory();
        release_memory(state, cold);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)k_pixel_bytes);
}

void stb_load(benchmark::State& state, const std::string& path, bool) {
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        int n = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (pixels == nullptr) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)k_pixel_bytes);
}

#ifdef ORVIK_BENCH_QT
// Converted to 32-bit pixels, so that paletted files compare like for like.
void qimage_load(benchmark::State& state, const std::string& path, bool) {
    const QString name = QString::fromStdString(path);
    for (auto _ : state) {
        QImage image;
        if (!image.load(name, "BMP")) {
            state.SkipWithError("QImage::load failed");
            break;
        }
        QImage pixels = image.convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(pixels.constBits());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)k_pixel_bytes);
}
#endif

// Prints the rows as usual and, at the end, each layout's times against the floor.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // The fastest of the repetitions where there are some (on a shared
            // machine the others measure the neighbours too), else the one run.
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (run.run_type == Run::RT_Aggregate && !fastest) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (fastest || m_times.count(name) == 0 || !m_has_fastest[name]) {
                m_times[name] = run.GetAdjustedRealTime();
                m_has_fastest[name] = fastest;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        FILE* out = stdout;
        fprintf(out, "\n%-22s %8s %8s %7s %8s %8s %7s %9s %9s\n", "layout (ms)", "floor", "reader", "ratio",
                "QImage", "stb", "vs best", "cold flr", "cold rdr");
        for (const layout& l : k_layouts) {
            const std::string n = l.name;
            const double floor = time(n + "/floor");
            const double reader = time(n + "/qo_bitmap");
            const double qt = time(n + "/QImage");
            const double stb = time(n + "/stb_image");
            if (floor < 0 && reader < 0) {
                continue;
            }
            double best = qt;
            if (stb >= 0 && (best < 0 || stb < best)) {
                best = stb;
            }
            fprintf(out, "%-22s %8.3f %8.3f %6.2fx %8s %8s %6s %9.3f %9.3f (%.2fx)\n", l.name, floor, reader,
                    reader / floor, cell(qt).c_str(), cell(stb).c_str(),
                    best < 0 ? "-" : (fixed(best / reader) + "x").c_str(), time(n + "/floor_cold"),
                    time(n + "/qo_bitmap_cold"), time(n + "/qo_bitmap_cold") / time(n + "/floor_cold"));
        }
        fprintf(out, "(ratio: reader / floor; vs best: the faster of QImage and stb / reader)\n");
    }

private:
    double time(const std::string& name) const {
        auto it = m_times.find(name);
        return it == m_times.end() ? -1 : it->second;
    }
    static std::string fixed(double v) {
        char s[32];
        snprintf(s, sizeof s, "%.2f", v);
        return s;
    }
    static std::string cell(double v) {
        if (v < 0) {
            return "-";
        }
        char s[32];
        snprintf(s, sizeof s, "%.3f", v);
        return s;
    }

    std::map<std::string, double> m_times;
    std::map<std::string, bool> m_has_fastest;
};

void register_all() {
    typedef void (*loader)(benchmark::State&, const std::string&, bool);
    struct {
        const char* name;
        loader load;
        bool cold;
    } rows[] = {
        {"floor", floor_load, false},
        {"qo_bitmap", qo_bitmap_load, false},
#ifdef ORVIK_BENCH_QT
        {"QImage", qimage_load, false},
#endif
        {"stb_image", stb_load, false},
        {"floor_cold", floor_load, true},
        {"qo_bitmap_cold", qo_bitmap_load, true},
    };
    for (size_t i = 0; i < sizeof k_layouts / sizeof k_layouts[0]; i++) {
        const std::string path = courses().paths[i];
        for (const auto& row : rows) {
            const std::string name = std::string(k_layouts[i].name) + "/" + row.name;
            benchmark::RegisterBenchmark(name.c_str(), row.load, path, row.cold)
                ->Unit(benchmark::kMillisecond)
                ->ComputeStatistics("min", [](const std::vector<double>& v) {
                    return *std::min_element(v.begin(), v.end());
                });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A failed read would report; the measurement wants no log file.
    qo_log_set_enabled(0);
    // Freed pixel buffers stay with the process, so warm rows reuse warm memory
    // (by default blocks this large are unmapped or trimmed on every free).
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    courses();
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
