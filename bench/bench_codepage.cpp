// Code-page conversions of one line of Japanese text, short and long, both
// ways, in UTF-8 and in the ANSI code page: every line of a settings file
// or a text file with more than ASCII pays this.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// A line of mixed kana, kanji and ASCII, of about `bytes` bytes in UTF-8.
std::u16string japanese_line(size_t bytes) {
    const std::u16string piece = u"コース_12 周回, 表示する線を追う; ";
    std::u16string line;
    for (size_t used = 0; used < bytes; used += line.back() < 0x80 ? 1 : 3)
        line += piece[line.size() % piece.size()];
    return line;
}

std::string narrow(UINT page, const std::u16string& wide) {
    int n = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Counts, then converts, as the callers do.
void to_wide(benchmark::State& state, UINT page, size_t bytes) {
    const std::string text = narrow(page, japanese_line(bytes));
    std::vector<WCHAR> out(text.size());
    for (auto _ : state) {
        int n = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        n = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void to_bytes(benchmark::State& state, UINT page, size_t bytes) {
    const std::u16string wide = japanese_line(bytes);
    const int units = static_cast<int>(wide.size());
    std::vector<char> out(wide.size() * 3);
    for (auto _ : state) {
        int n = WideCharToMultiByte(page, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
        n = WideCharToMultiByte(page, 0, wide.data(), units, out.data(), n, nullptr, nullptr);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * narrow(page, wide).size()));
    state.counters["bytes"] = static_cast<double>(narrow(page, wide).size());
}

BENCHMARK_CAPTURE(to_wide, utf8_60, CP_UTF8, 60);
BENCHMARK_CAPTURE(to_wide, utf8_2000, CP_UTF8, 2000);
BENCHMARK_CAPTURE(to_wide, cp932_60, 932, 60);
BENCHMARK_CAPTURE(to_wide, cp932_2000, 932, 2000);
BENCHMARK_CAPTURE(to_bytes, utf8_60, CP_UTF8, 60);
BENCHMARK_CAPTURE(to_bytes, utf8_2000, CP_UTF8, 2000);
BENCHMARK_CAPTURE(to_bytes, cp932_60, 932, 60);
BENCHMARK_CAPTURE(to_bytes, cp932_2000, 932, 2000);

}  // namespace

BENCHMARK_MAIN();
