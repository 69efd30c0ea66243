#include "base/midi_bytes.h"
#include "time/midi_clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zumbrel;
using namespace std::chrono_literals;
using midi_clock::TimePoint;

namespace {

const TimePoint startTime{123s};

// The clocks of ticks that follow each other without a gap, each lasting its interval.
std::vector<TimePoint> clocksOfTicks(midi_clock::ClockPlacement& placement,
                                     const std::vector<std::chrono::nanoseconds>& intervals,
                                     std::vector<int>* perTick = nullptr) {
    std::vector<TimePoint> clocks;
    TimePoint due = startTime;
    for (const std::chrono::nanoseconds interval : intervals) {
        const midi_clock::TickClocks tick = placement.nextTick(due, interval);
        for (const TimePoint time : tick) {
            EXPECT_GE(time, due);
            EXPECT_LT(time, due + interval);
            clocks.push_back(time);
        }
        if (perTick != nullptr) {
            perTick->push_back(tick.size());
        }
        due += interval;
    }
    return clocks;
}

} // namespace

TEST(MidiClock, FourTicksToTheBeatGiveSixClocksPerTickEvenlyFromItsDueTime) {
    struct Case {
        std::chrono::nanoseconds interval;
        std::chrono::nanoseconds step;
    };
    // 50 ms ticks: 75 beats per minute; 60 ms: 62.5; 7 ms leaves a remainder per step.
    for (const Case& c : {Case{50ms, 8'333'333ns}, Case{60ms, 10ms}, Case{7ms, 1'166'666ns}}) {
        midi_clock::ClockPlacement placement;
        for (int tick = 0; tick < 5; ++tick) {
            const TimePoint due = startTime + c.interval * tick;
            const midi_clock::TickClocks times = placement.nextTick(due, c.interval);
            ASSERT_EQ(times.size(), 6);
            for (int k = 0; k < times.size(); ++k) {
                EXPECT_EQ(times[k], due + c.interval * k / 6) << c.interval.count() << " " << k;
                EXPECT_LE((times[k] - due) - c.step * k, 1ns * k);
            }
        }
    }
    EXPECT_TRUE(midi::isRealtime(midi::timingClock));
    EXPECT_TRUE(midi::isRealtime(midi::start));
    EXPECT_TRUE(midi::isRealtime(midi::stop));
    EXPECT_FALSE(midi::isRealtime(0x00643C91));
}

TEST(MidiClock, EveryBeatHasItsTwentyFourClocksAtTheirPlacesForAnyTicksPerBeat) {
    // 60 ms ticks: a clock every 2.5 N ms, exact in nanoseconds, whatever the ticks per beat.
    for (int ticksPerBeat = 1; ticksPerBeat <= 8; ++ticksPerBeat) {
        midi_clock::ClockPlacement placement(ticksPerBeat);
        const std::vector<std::chrono::nanoseconds> intervals(
            static_cast<std::size_t>(3 * ticksPerBeat), 60ms);
        std::vector<int> perTick;
        const std::vector<TimePoint> clocks = clocksOfTicks(placement, intervals, &perTick);
        ASSERT_EQ(clocks.size(), 3u * 24) << ticksPerBeat << " ticks to the beat";
        for (std::size_t j = 0; j < clocks.size(); ++j) {
            EXPECT_EQ(clocks[j], startTime + 2'500us * ticksPerBeat * static_cast<int>(j))
                << ticksPerBeat << " ticks to the beat, clock " << j;
        }
        if (ticksPerBeat == 5) {
            // 4.8 clocks to a tick: the first clock of the beat's last tick would fall before it.
            EXPECT_EQ(perTick, (std::vector<int>{5, 5, 5, 5, 4, 5, 5, 5, 5, 4, 5, 5, 5, 5, 4}));
        }
    }
}

TEST(MidiClock, ANewTempoMidBeatTakesEffectFromTheNextTickWithoutLosingAClock) {
    midi_clock::ClockPlacement placement(5);
    // Two ticks of 48 ms (10 ms a clock), then 96 ms ticks (20 ms a clock) for the rest of the
    // beat and a whole one more.
    std::vector<std::chrono::nanoseconds> intervals{48ms, 48ms};
    intervals.resize(10, 96ms);
    const std::vector<TimePoint> clocks = clocksOfTicks(placement, intervals);
    ASSERT_EQ(clocks.size(), 48u);
    // Ten clocks in the first two ticks, 10 ms apart.
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(clocks[static_cast<std::size_t>(j)], startTime + 10ms * j) << j;
    }
    // From the third tick (at 96 ms, clock 10 at 2/24 beat past it) 20 ms apart.
    const TimePoint third = startTime + 96ms;
    for (int j = 10; j < 48; ++j) {
        EXPECT_EQ(clocks[static_cast<std::size_t>(j)], third + 8ms + 20ms * (j - 10)) << j;
    }
}

TEST(MidiClock, StartBeginsABeatAtTheNextTick) {
    midi_clock::ClockPlacement placement(5);
    placement.nextTick(startTime, 48ms);
    placement.nextTick(startTime + 48ms, 48ms); // stopped mid-beat
    placement.start();
    const midi_clock::TickClocks first = placement.nextTick(startTime + 1s, 48ms);
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[0], startTime + 1s);
    EXPECT_EQ(first[4], startTime + 1s + 40ms);
}
