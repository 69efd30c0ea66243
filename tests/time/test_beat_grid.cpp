// The beat grid: tempo and tick interval with N ticks a beat, ticks on beats, bar lines.
#include "time/beat_grid.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;

TEST(BeatGrid, TempoAndIntervalConvertWithTicksPerBeat) {
    struct Case {
        std::chrono::nanoseconds interval;
        int ticksPerBeat;
        double tempo;
    };
    // An interval is 60 s divided by tempo times ticks per beat: 97 with 4 ticks gives 60 / 388 s,
    // or 154639175 ns once rounded.
    const Case cases[] = {
        {150ms, 4, 100.0}, {500ms, 1, 120.0},      {125ms, 8, 60.0},        {50ms, 4, 300.0},
        {300ms, 2, 100.0}, {154639175ns, 4, 97.0}, {112781955ns, 4, 133.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(beat_grid::tempoOfInterval(c.interval, c.ticksPerBeat), c.tempo, 1e-6)
            << c.interval.count();
        // One nanosecond of slack, since most of these tempos' neighbours have no whole-nanosecond
        // interval.
        EXPECT_NEAR(beat_grid::intervalOfTempo(c.tempo, c.ticksPerBeat).count(), c.interval.count(),
                    1.0)
            << c.tempo;
    }
}

TEST(BeatGrid, TheFormsIntervalIsTheNearestWholeMillisecondAndNeverZero) {
    struct Case {
        double tempo;
        int ticksPerBeat;
        std::int32_t milliseconds;
    };
    // The exact value is 60000 / (tempo x ticks): 999 with 8 ticks gives 7.51 and rounds up to 8.
    // A tempo of 1e6 gives 0.0075, which would round to 0, and a timer with interval 0 does not
    // tick, so the result is held at 1.
    const Case cases[] = {
        {97.0, 4, 155},                                                  // 154.64
        {133.0, 4, 113},                                                 // 112.78
        {100.0, 4, 150}, {120.0, 1, 500}, {20.0, 8, 375}, {999.0, 8, 8}, // 7.51
        {1e6, 8, 1}, // far below a millisecond: still ticks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(beat_grid::wholeMillisecondsOfTempo(c.tempo, c.ticksPerBeat), c.milliseconds)
            << c.tempo << " x " << c.ticksPerBeat;
    }
}

TEST(BeatGrid, TicksFallOnFractionsOfABeat) {
    EXPECT_DOUBLE_EQ(beat_grid::beatOfTick(0, 4), 0.0);
    EXPECT_DOUBLE_EQ(beat_grid::beatOfTick(7, 4), 1.75);
    // Ticks before beat 0 count backwards, and the fraction is kept: -3 / 2 is -1.5, not a whole
    // beat.
    EXPECT_DOUBLE_EQ(beat_grid::beatOfTick(-3, 2), -1.5);
    EXPECT_DOUBLE_EQ(beat_grid::beatOfTick(5, 1), 5.0);
}

TEST(BeatGrid, TheFirstTickFromABeat) {
    struct Case {
        double beat;
        int ticksPerBeat;
        std::int64_t tick;
    };
    // The result is beat times ticks rounded up, towards zero for negative beats: -0.3 x 4 is
    // -1.2, so tick -1. A beat a hair past a tick still counts as on it: 1000.00000001 x 8 is
    // 8000.00000008 and gives 8000, where plain rounding up would skip to 8001. The slack must
    // stay small, as 1.0001 x 4 is 4.0004 and has to give 5.
    const Case cases[] = {
        {0.0, 4, 0},
        {0.25, 4, 1},
        {0.26, 4, 2},
        {0.2499999999, 4, 1},
        {1.0 - 1e-9, 4, 4},
        {1.0001, 4, 5},
        {-0.3, 4, -1},
        {10.5, 1, 11},
        {10.5, 2, 21},
        {3.34, 3, 11},
        {1000.00000001, 8, 8000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(beat_grid::firstTickFrom(c.beat, c.ticksPerBeat), c.tick)
            << c.beat << " at " << c.ticksPerBeat;
    }
}

TEST(BeatGrid, TheNextBarLine) {
    struct Case {
        double beat;
        double bar;
    };
    // Bars are four beats long unless told otherwise, and a beat on a bar line is its own answer,
    // so 4.0 stays 4.0. Before beat 0 the next line is still the later one: -4.5 gives -4, not -8.
    const Case cases[] = {
        {0.0, 0.0},   {0.1, 4.0},  {3.9999, 4.0}, {4.0 - 1e-9, 4.0}, {4.0, 4.0},
        {4.001, 8.0}, {-1.0, 0.0}, {-4.5, -4.0},  {1234.5, 1236.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(beat_grid::nextBarFrom(c.beat), c.bar) << c.beat;
    }
    // With three beats a bar the lines fall on 3, 6 and 9; the default length would give 8 here.
    EXPECT_DOUBLE_EQ(beat_grid::nextBarFrom(5.0, 3.0), 6.0);
}

} // namespace
} // namespace zumbrel
