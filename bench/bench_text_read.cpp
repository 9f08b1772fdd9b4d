// Reading text from memory: a configuration file in plain ASCII and one in
// UTF-8 with Japanese values, through the settings store, and the line reader
// on the same bytes as UTF-8, the ANSI code page and 16-bit text (ASCII and
// Japanese). Every line read as UTF-8 or 16-bit text with more than ASCII
// goes through the code-page conversion.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

#include "config.h"
#include "log.h"
#include "text_file.h"

namespace {

const int k_lines = 200;

std::string ascii_config() {
    std::string text = "# course settings\n";
    for (int i = 0; i < k_lines; ++i) {
        text += "key_" + std::to_string(i) + ", courses/loop_" + std::to_string(i) + ".bmp\r\n";
    }
    return text;
}

std::string japanese_config() {
    std::string text = "\xEF\xBB\xBF# \xE8\xA8\xAD\xE5\xAE\x9A\n";
    for (int i = 0; i < k_lines; ++i) {
        // "コース" and "周回" around the number.
        text += "key_" + std::to_string(i) + ", \xE3\x82\xB3\xE3\x83\xBC\xE3\x82\xB9_" + std::to_string(i) +
                "\xE5\x91\xA8\xE5\x9B\x9E\n";
    }
    return text;
}

// The same text as 16-bit units, low byte first, ASCII only.
std::string wide_of(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

// The Japanese lines as 16-bit units, low byte first, as the program's
// own 16-bit files hold them.
std::string japanese_wide() {
    std::string wide;
    auto unit = [&wide](unsigned u) {
        wide += (char)(u & 0xFF);
        wide += (char)(u >> 8);
    };
    auto ascii = [&unit](const std::string& text) {
        for (char c : text) {
            unit((unsigned char)c);
        }
    };
    for (int i = 0; i < k_lines; ++i) {
        ascii("key_" + std::to_string(i) + ", ");
        for (unsigned u : {0x30B3u, 0x30FCu, 0x30B9u}) {
            unit(u);
        }
        ascii("_" + std::to_string(i));
        unit(0x5468);
        unit(0x56DE);
        unit('\n');
    }
    return wide;
}

void read_config(benchmark::State& state, const std::string& text) {
    qo_log_set_enabled(0);
    for (auto _ : state) {
        qo_config config;
        int done = config.read_config_memory(text.data(), text.size(), "bench.conf");
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(config.get_value("key_7"));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void read_lines(benchmark::State& state, const std::string& text, int mode) {
    qo_log_set_enabled(0);
    size_t total = 0;
    for (auto _ : state) {
        qo_text_file reader;
        reader.open_memory(text.data(), text.size(), mode, "bench.txt");
        for (const char* line = reader.read_line(); line != NULL; line = reader.read_line()) {
            total += strlen(line);
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_config_ascii(benchmark::State& state) {
    static const std::string text = ascii_config();
    read_config(state, text);
}

void BM_config_utf8_japanese(benchmark::State& state) {
    static const std::string text = japanese_config();
    read_config(state, text);
}

void BM_lines_utf8_ascii(benchmark::State& state) {
    static const std::string text = ascii_config();
    read_lines(state, text, qo_text_file::UTF8);
}

void BM_lines_utf8_japanese(benchmark::State& state) {
    static const std::string text = japanese_config();
    read_lines(state, text, qo_text_file::UTF8);
}

void BM_lines_raw(benchmark::State& state) {
    static const std::string text = ascii_config();
    read_lines(state, text, qo_text_file::RAW);
}

void BM_lines_wide_ascii(benchmark::State& state) {
    static const std::string text = wide_of(ascii_config());
    read_lines(state, text, qo_text_file::WIDE_CHAR | qo_text_file::LOW_BYTE_FIRST);
}

void BM_lines_wide_japanese(benchmark::State& state) {
    static const std::string text = japanese_wide();
    read_lines(state, text, qo_text_file::WIDE_CHAR | qo_text_file::LOW_BYTE_FIRST);
}

}  // namespace

BENCHMARK(BM_config_ascii);
BENCHMARK(BM_config_utf8_japanese);
BENCHMARK(BM_lines_utf8_ascii);
BENCHMARK(BM_lines_utf8_japanese);
BENCHMARK(BM_lines_raw);
BENCHMARK(BM_lines_wide_ascii);
BENCHMARK(BM_lines_wide_japanese);

BENCHMARK_MAIN();
