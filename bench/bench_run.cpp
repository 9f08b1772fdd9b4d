// orvik-run's step: the robot driven along the large course without a window,
// alone and with the CSV report on, against writing the same bytes with one
// fwrite per buffer.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "drive.h"
#include "output.h"

namespace {

using namespace orvik_run;

// Where the drive starts and the arrows held in turn. Looking 1 or 3 ahead
// the robot goes once round the course; looking 99 ahead every sample near
// the edge would leave the course, so it drives up and down a finger instead.
struct drive_plan {
    int x;
    int y;
    const char* arrows;
};
drive_plan plan_for(int inside_size) {
    if (inside_size >= 50) {
        return {300, 750, "DUDUDUDU"};
    }
    return {500, 24, "RDLULDLULDLULDLULDLUR"};
}

const qo_bitmap& large_course() {
    static qo_bitmap* course = [] {
        qo_bitmap* c = new qo_bitmap;
        if (!c->read(ORVIK_COURSES "/large.bmp")) {
            fprintf(stderr, "cannot read the large course\n");
            abort();
        }
        return c;
    }();
    return *course;
}

// Whether every sample of `key` lies on the course: a robot that looks far
// ahead near the edge would write a range report per key, which is not the
// step being measured.
bool samples_inside(Corvane& robot, char key) {
    static const int kDx[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    static const int kDy[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
    int d = key == 'U' ? 1 : key == 'R' ? 2 : key == 'D' ? 3 : 4;
    int first;
    int second;
    robot.get_oblique_directions(d, first, second);
    int n = robot.m_inside_size;
    int k = robot.m_oblique_dist[n];
    int xs[3] = {robot.m_x + kDx[d] * n, robot.m_x + kDx[first] * k, robot.m_x + kDx[second] * k};
    int ys[3] = {robot.m_y + kDy[d] * n, robot.m_y + kDy[first] * k, robot.m_y + kDy[second] * k};
    for (int i = 0; i < 3; ++i) {
        if (xs[i] < 0 || ys[i] < 0 || xs[i] >= robot.m_bmp.get_width() || ys[i] >= robot.m_bmp.get_height()) {
            return false;
        }
    }
    return true;
}

// The keys of the lap at this look-ahead: each arrow held until the robot
// stays, as "R*" does, and never a key whose samples leave the course.
std::vector<char> lap_keys(int inside_size) {
    drive_plan plan = plan_for(inside_size);
    drive d;
    d.set_course(large_course(), inside_size);
    d.place(plan.x, plan.y);
    std::vector<char> keys;
    for (const char* p = plan.arrows; *p != '\0'; ++p) {
        while (keys.size() < 4000000 && samples_inside(d.robot(), *p)) {
            keys.push_back(*p);
            if (d.step(*p).kind == MOVE_BLOCKED) {
                break;
            }
        }
    }
    return keys;
}

struct lap {
    drive d;
    drive_plan plan;
    std::vector<char> keys;
    explicit lap(int inside_size) : plan(plan_for(inside_size)), keys(lap_keys(inside_size)) {
        d.set_course(large_course(), inside_size);
        d.place(plan.x, plan.y);
    }
    // Back at the start with nothing remembered, as the keys were made.
    void restart() {
        d.robot().m_x = plan.x;
        d.robot().m_y = plan.y;
        d.robot().m_last_vertical = 0;
        d.robot().m_last_horizontal = 0;
    }
};

std::string scratch_dir() {
    static std::string dir = [] {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvik-bench-run-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            abort();
        }
        return pattern;
    }();
    return dir;
}

void BM_step(benchmark::State& state) {
    lap l((int)state.range(0));
    long long keys = 0;
    for (auto _ : state) {
        l.restart();
        for (char k : l.keys) {
            step_result r = l.d.step(k);
            benchmark::DoNotOptimize(r);
        }
        keys += (long long)l.keys.size();
    }
    state.SetItemsProcessed(keys);
    state.counters["keys_per_lap"] = (double)l.keys.size();
    state.counters["moves_per_lap"] = (double)(l.d.moves() / (state.iterations() ? state.iterations() : 1));
}

void BM_step_csv(benchmark::State& state) {
    lap l((int)state.range(0));
    std::string path = scratch_dir() + "/steps.csv";
    long long keys = 0;
    for (auto _ : state) {
        // A fresh file per lap, so that the file stays the size of one lap's report.
        output_file out;
        if (!out.open(path.c_str())) {
            state.SkipWithError("cannot write the CSV");
            return;
        }
        csv_writer rows(out);
        l.restart();
        for (char k : l.keys) {
            rows.row(l.d.step(k));
        }
        out.discard();
        keys += (long long)l.keys.size();
    }
    state.SetItemsProcessed(keys);
}

// The CSV alone: the steps' results recorded beforehand, formatted and
// written as BM_step_csv does, to set beside BM_fwrite_csv_bytes.
void BM_csv_rows(benchmark::State& state) {
    lap l((int)state.range(0));
    std::vector<step_result> results;
    for (char k : l.keys) {
        results.push_back(l.d.step(k));
    }
    std::string path = scratch_dir() + "/rows.csv";
    long long keys = 0;
    for (auto _ : state) {
        output_file out;
        if (!out.open(path.c_str())) {
            state.SkipWithError("cannot write the CSV");
            return;
        }
        csv_writer rows(out);
        for (const step_result& r : results) {
            rows.row(r);
        }
        out.discard();
        keys += (long long)results.size();
    }
    state.SetItemsProcessed(keys);
}

// The same bytes as BM_step_csv writes, made beforehand, written with one
// fwrite per buffer of the same size into a new file in the same folder,
// which then goes. The run's goal: BM_step_csv within twice this.
void BM_fwrite_csv_bytes(benchmark::State& state) {
    lap l((int)state.range(0));
    std::string csv = k_csv_header;
    long long step = 0;
    for (char k : l.keys) {
        char line[CSV_ROW_MAX];
        csv.append(line, format_csv_row(line, ++step, l.d.step(k)));
    }
    std::string path = scratch_dir() + "/bytes.csv";
    long long keys = 0;
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr) {
            state.SkipWithError("cannot write the file");
            return;
        }
        for (size_t at = 0; at < csv.size(); at += output_file::BUFFER_SIZE) {
            const size_t buffer = output_file::BUFFER_SIZE;
            size_t n = csv.size() - at < buffer ? csv.size() - at : buffer;
            if (fwrite(csv.data() + at, 1, n, f) != n) {
                state.SkipWithError("write failed");
            }
        }
        fclose(f);
        // As the report's file goes at the end of each lap.
        unlink(path.c_str());
        keys += (long long)l.keys.size();
    }
    state.SetItemsProcessed(keys);
    state.SetBytesProcessed((long long)csv.size() * state.iterations());
}

void look_aheads(benchmark::internal::Benchmark* b) {
    // Wall time: writing a file is waiting as well as working.
    b->ArgName("inside_size")->Arg(1)->Arg(3)->Arg(99)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_step)->Apply(look_aheads);
BENCHMARK(BM_step_csv)->Apply(look_aheads);
BENCHMARK(BM_csv_rows)->Apply(look_aheads);
BENCHMARK(BM_fwrite_csv_bytes)->Apply(look_aheads);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rmdir(scratch_dir().c_str());
    return 0;
}
