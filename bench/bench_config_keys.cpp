// The settings store with many keys: reading a file of N distinct keys (each
// line a look-up before it is added), and looking every key up again in
// another case.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "config.h"
#include "log.h"

namespace {

std::string many_keys(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "setting_" + std::to_string(i) + ", value " + std::to_string(i) + "\n";
    }
    return text;
}

void BM_config_read_keys(benchmark::State& state) {
    qo_log_set_enabled(0);
    const std::string text = many_keys((int)state.range(0));
    for (auto _ : state) {
        qo_config config;
        int done = config.read_config_memory(text.data(), text.size(), "bench.conf");
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_config_find_keys(benchmark::State& state) {
    qo_log_set_enabled(0);
    const int count = (int)state.range(0);
    const std::string text = many_keys(count);
    qo_config config;
    config.read_config_memory(text.data(), text.size(), "bench.conf");
    std::vector<std::string> asked;
    for (int i = 0; i < count; ++i) {
        asked.push_back("SETTING_" + std::to_string(i));
    }
    for (auto _ : state) {
        for (const std::string& key : asked) {
            benchmark::DoNotOptimize(config.find(key.c_str()));
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_config_read_keys)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_config_find_keys)->Arg(10)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
