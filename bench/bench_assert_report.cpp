// A failed check with the log off, as a robot's sensor past the course's edge
// makes on every step: its report must cost next to nothing when nothing is
// written. The path is long, as a build's __FILE__ can be.
#include <benchmark/benchmark.h>

#include "daver32.h"
#include "log.h"

namespace {

const char k_file[] = "../../source/tree/of/the/project/checked/out/deep/inside/a/build/area/app/corvane.cpp";

void BM_assert_report_log_off(benchmark::State& state) {
    qo_log_set_enabled(0);
    for (auto _ : state) {
        qo_assert_report("x >= 0 && x< m_bmp.get_width()", k_file, 52);
    }
    qo_log_set_enabled(1);
}

}  // namespace

BENCHMARK(BM_assert_report_log_off);

BENCHMARK_MAIN();
