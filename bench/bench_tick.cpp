// Cost of one tick: four ball steps with their probes, erases, draws and bounce sounds.
#include "form/form.h"

#include <benchmark/benchmark.h>

using namespace zumbrel;

namespace {

class NoHost final : public FormHost {
public:
    void endProgram() override {}
};

struct RunningForm {
    NullMidiBackend midi;
    NoHost host;
    ZumbrelForm form{midi, host, ZUMBREL_DATA_DIR};

    explicit RunningForm(bool withObstacles) {
        form.load();
        if (withObstacles) {
            form.scatterBlocks();
            form.drawBorder();
        }
        for (int index = 0; index < 3; ++index) {
            form.toggleChord(index); // chords: the most notes a bounce can send
        }
        form.toggleRunning();
    }
};

void runTicks(benchmark::State& state, bool withObstacles) {
    RunningForm running(withObstacles);
    for (auto _ : state) {
        running.form.tick();
        benchmark::DoNotOptimize(running.form.conductor());
    }
}

void BM_TickOnEmptyField(benchmark::State& state) {
    runTicks(state, false);
}

void BM_TickAmongObstacles(benchmark::State& state) {
    runTicks(state, true);
}

} // namespace

BENCHMARK(BM_TickOnEmptyField);
BENCHMARK(BM_TickAmongObstacles);
BENCHMARK_MAIN();
