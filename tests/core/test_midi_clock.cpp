/*
 * Checks that clockTimes spreads six clocks evenly over a tick from its due time, and that
 * isRealtime tells clock, start and stop from a note-on word.
 */
#include "music/midi_clock.h"

#include <gtest/gtest.h>

using namespace zumbrel;
using namespace std::chrono_literals;

TEST(MidiClock, SixClocksPerTickEvenlyFromItsDueTime) {
    struct Case {
        std::chrono::nanoseconds interval;
        std::chrono::nanoseconds step;
    };
    // 50 ms ticks: 75 beats per minute; 60 ms: 62.5; 7 ms leaves a remainder per step.
    for (const Case& c : {Case{50ms, 8'333'333ns}, Case{60ms, 10ms}, Case{7ms, 1'166'666ns}}) {
        const midi_clock::TimePoint due{123s};
        const auto times = midi_clock::clockTimes(due, c.interval);
        for (std::size_t k = 0; k < times.size(); ++k) {
            // Multiplying before dividing keeps the remainder from adding up: for 7 ms and k = 5
            // this gives 5,833,333 ns, where five rounded steps give 5,833,330.
            const auto expected = due + c.interval * static_cast<int>(k) / 6;
            EXPECT_EQ(times[k], expected) << c.interval.count() << " " << k;
            EXPECT_LE((times[k] - due) - c.step * static_cast<int>(k), 1ns * static_cast<int>(k));
        }
        EXPECT_LT(times.back(), due + c.interval);
    }
    EXPECT_TRUE(midi_clock::isRealtime(midi_clock::timingClock));
    EXPECT_TRUE(midi_clock::isRealtime(midi_clock::start));
    EXPECT_TRUE(midi_clock::isRealtime(midi_clock::stop));
    EXPECT_FALSE(midi_clock::isRealtime(0x00643C91));
}
