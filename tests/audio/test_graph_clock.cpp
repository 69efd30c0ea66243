// The graph clock's ticks on the steady clock: the time a PipeWire stream is given for each
// cycle steps by a cycle when the quantum changes while its ticks run on, so the stamps follow
// the ticks; drift is followed, jitter barely, and a new clock is taken at once.
#include "audio/graph_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zumbrel {
namespace {

constexpr double nanosPerTick = 1e9 / 48000;

// A stretch of cycles of one quantum. The server's time for a cycle is the cycle's true time
// (the steady time its first tick is heard) plus `stepNanos`, which the server adds from the
// stretch's first cycle on without the sound moving (what a change of quantum does), plus
// `jitterNanos` every other cycle, one way and then the other.
struct Stretch {
    int cycles = 100;
    std::uint64_t quantum = 256;
    std::int64_t stepNanos = 0;
    // The true time moves this much at the stretch's start (a new driver of the graph).
    std::int64_t moveNanos = 0;
    bool ticksRestart = false;
    // The graph clock runs this much slower than its nominal rate against the steady clock.
    double driftPpm = 0.0;
    std::int64_t jitterNanos = 0;
};

struct Case {
    std::string name;
    std::vector<Stretch> stretches;
    // How far a stamp may be from the cycle's true time, over the last half of each stretch.
    double toleranceNanos;
    int restarts;
};

const Case cases[] = {
    {"steady ticks", {{400, 256}}, 1, 1},
    {"the quantum grows, then shrinks, the server's time stepping by the old one each time",
     {{100, 256}, {100, 1024, 256 * 20833}, {100, 128, 256 * 20833 - 1024 * 20833}},
     2,
     1},
    // As a PipeWire server does: on the second cycle of a new quantum its time has moved on by
    // the old quantum only, and stays that far behind (or ahead of) the ticks.
    {"the server's time steps a cycle after each change of quantum",
     {{100, 256},
      {1, 1024},
      {100, 1024, -768 * 20833},
      {1, 128},
      {100, 128, 896 * 20833},
      {1, 256},
      {100, 256, -128 * 20833}},
     2,
     1},
    {"the ticks start again from zero (a new driver)", {{100, 256}, {100, 256, 0, 0, true}}, 2, 2},
    {"the clocks disagree by more than any drift explains",
     {{100, 256}, {100, 256, 0, 80'000'000}},
     2,
     2},
    {"a sound card's drift is followed", {{2000, 256, 0, 0, false, 100.0}}, 15'000, 1},
    {"jitter in the server's time barely moves the stamps",
     {{400, 256, 0, 0, false, 0.0, 200'000}, {400, 1024, 0, 0, false, 0.0, 200'000}},
     20'000,
     1},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PipeWireGraphClock : public ::testing::TestWithParam<Case> {};

TEST_P(PipeWireGraphClock, StampsFollowTheTicksNotTheStepsOfTheServersTime) {
    const Case& c = GetParam();
    GraphClock clock;
    double trueNanos = 5e12; // the steady time of the first cycle
    std::uint64_t ticks = 1'000'000;
    std::int64_t stepped = 0;
    int restarts = 0;
    bool jitterUp = true;
    for (std::size_t s = 0; s < c.stretches.size(); ++s) {
        const Stretch& stretch = c.stretches[s];
        stepped += stretch.stepNanos;
        trueNanos += static_cast<double>(stretch.moveNanos);
        if (stretch.ticksRestart) {
            ticks = 0;
        }
        for (int i = 0; i < stretch.cycles; ++i) {
            const std::int64_t jitter = jitterUp ? stretch.jitterNanos : -stretch.jitterNanos;
            jitterUp = !jitterUp;
            const std::int64_t now = std::llround(trueNanos) + stepped + jitter;
            const GraphClock::Times times = clock.take({ticks, now, 1, 48000, stretch.quantum});
            restarts += times.restarted ? 1 : 0;
            const double cycleNanos = static_cast<double>(stretch.quantum) * nanosPerTick;
            if (i >= stretch.cycles / 2) {
                EXPECT_NEAR(static_cast<double>(times.start), trueNanos, c.toleranceNanos)
                    << "stretch " << s << ", cycle " << i;
            }
            EXPECT_NEAR(static_cast<double>(times.end - times.start), cycleNanos, 1.0);
            ticks += stretch.quantum;
            trueNanos += cycleNanos * (1.0 + stretch.driftPpm * 1e-6);
        }
    }
    EXPECT_EQ(restarts, c.restarts);
}

INSTANTIATE_TEST_SUITE_P(Table, PipeWireGraphClock, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char ch : info.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) {
                                     name += ch;
                                 } else if (!name.empty() && name.back() != '_') {
                                     name += '_';
                                 }
                             }
                             while (!name.empty() && name.back() == '_') {
                                 name.pop_back();
                             }
                             return name;
                         });

TEST(PipeWireGraphClockReset, ANewStreamFixesTheMappingAfresh) {
    GraphClock clock;
    clock.take({1000, 2'000'000'000, 1, 48000, 256});
    clock.reset();
    const GraphClock::Times times = clock.take({1256, 9'000'000'000, 1, 48000, 256});
    EXPECT_TRUE(times.restarted);
    EXPECT_EQ(times.start, 9'000'000'000);
}

} // namespace
} // namespace zumbrel
