// Loading a 1024 x 1024 course at each bit depth the reader converts, beside
// two general image loaders reading the same files.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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
const int k_depths[] = {1, 4, 8, 24, 32};

void put16(std::string& s, uint32_t v) {
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A course: white ground with red roads and a few grey patches, so that every
// depth has more than one colour to decode.
uint32_t course_color(int x, int y) {
    if ((x / 8 + y / 8) % 16 == 0 || (x > 300 && x < 310)) {
        return 0xFF0000;
    }
    return (x / 64 + y / 64) % 5 == 0 ? 0x808080 : 0xFFFFFF;
}

std::string course_file(int bits) {
    const int colors = bits <= 8 ? 1 << bits : 0;
    const size_t stride = ((size_t)k_side * bits + 31) / 32 * 4;
    std::string rows(stride * k_side, '\0');
    std::vector<uint32_t> table(colors, 0);
    if (colors >= 2) {
        table[0] = 0xFFFFFF;
        table[1] = 0xFF0000;
    }
    if (colors >= 3) {
        table[2] = 0x808080;
    }
    for (int r = 0; r < k_side; r++) {
        const int y = k_side - 1 - r;
        unsigned char* row = reinterpret_cast<unsigned char*>(&rows[stride * r]);
        for (int x = 0; x < k_side; x++) {
            const uint32_t c = course_color(x, y);
            const unsigned index = c == 0xFFFFFF ? 0 : c == 0xFF0000 ? 1 : colors >= 3 ? 2 : 0;
            switch (bits) {
                case 1:
                    row[x / 8] |= (unsigned char)(index << (7 - x % 8));
                    break;
                case 4:
                    row[x / 2] |= (unsigned char)(index << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[x] = (unsigned char)index;
                    break;
                default:
                    memcpy(row + (size_t)x * (bits / 8), &c, bits / 8);
                    break;
            }
        }
    }
    std::string header;
    put32(header, 40);
    put32(header, k_side);
    put32(header, k_side);
    put16(header, 1);
    put16(header, bits);
    put32(header, 0);
    put32(header, (uint32_t)rows.size());
    put32(header, 2835);
    put32(header, 2835);
    put32(header, colors);
    put32(header, 0);
    for (uint32_t c : table) {
        put32(header, c);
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
        for (int bits : k_depths) {
            const std::string path = dir + "/course" + std::to_string(bits) + ".bmp";
            const std::string bytes = course_file(bits);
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
    const std::string& path(int bits) const {
        for (size_t i = 0; i < paths.size(); i++) {
            if (k_depths[i] == bits) {
                return paths[i];
            }
        }
        abort();
    }
};

const course_files& courses() {
    static course_files files;
    return files;
}

void BM_qo_bitmap_read(benchmark::State& state) {
    const std::string& path = courses().path((int)state.range(0));
    qo_bitmap bmp;
    for (auto _ : state) {
        if (!bmp.read(path.c_str())) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(bmp.m_buf_bmp);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * k_side * k_side * 4);
}

// The floor: what any loader does at least, each time into fresh memory:
// read the file into a buffer of its size and write 4 MiB of pixels.
void BM_read_file_and_fill(benchmark::State& state) {
    const std::string& path = courses().path((int)state.range(0));
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        if (f == nullptr) {
            state.SkipWithError("fopen failed");
            break;
        }
        fseek(f, 0, SEEK_END);
        const long size = ftell(f);
        fseek(f, 0, SEEK_SET);
        char* bytes = static_cast<char*>(malloc((size_t)size));
        uint32_t* pixels = static_cast<uint32_t*>(malloc((size_t)k_side * k_side * 4));
        size_t n = fread(bytes, 1, (size_t)size, f);
        fclose(f);
        memset(pixels, bytes[n - 1], (size_t)k_side * k_side * 4);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
        free(pixels);
        free(bytes);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * k_side * k_side * 4);
}

void BM_stb_image(benchmark::State& state) {
    const std::string& path = courses().path((int)state.range(0));
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        int n = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (pixels == nullptr) {
            state.SkipWithError("stbi_load failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * k_side * k_side * 4);
}

#ifdef ORVIK_BENCH_QT
void BM_QImage(benchmark::State& state) {
    const QString path = QString::fromStdString(courses().path((int)state.range(0)));
    for (auto _ : state) {
        QImage image;
        if (!image.load(path, "BMP")) {
            state.SkipWithError("QImage::load failed");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * k_side * k_side * 4);
}
#endif

void depths(benchmark::internal::Benchmark* b) {
    for (int bits : k_depths) {
        b->Arg(bits);
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_read_file_and_fill)->Apply(depths);
BENCHMARK(BM_qo_bitmap_read)->Apply(depths);
BENCHMARK(BM_stb_image)->Apply(depths);
#ifdef ORVIK_BENCH_QT
BENCHMARK(BM_QImage)->Apply(depths);
#endif

}  // namespace

int main(int argc, char** argv) {
    // A failed read would report; the measurement wants no log file.
    qo_log_set_enabled(0);
    courses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
