#include "time/midi_clock.h"

#include <algorithm>

namespace zumbrel::midi_clock {

namespace {

// The first clock at or after tick `tick` of a beat: ceil(24 tick / N).
int firstClockOfTick(int tick, int ticksPerBeat) {
    return (clocksPerBeat * tick + ticksPerBeat - 1) / ticksPerBeat;
}

} // namespace

ClockPlacement::ClockPlacement(int ticksPerBeat)
    : ticksPerBeat_(std::clamp(ticksPerBeat, 1, clocksPerBeat)) {}

TickClocks ClockPlacement::nextTick(TimePoint due, std::chrono::nanoseconds interval) {
    const int tick = tickInBeat_;
    TickClocks clocks;
    const int end = firstClockOfTick(tick + 1, ticksPerBeat_);
    for (int clock = firstClockOfTick(tick, ticksPerBeat_); clock < end; ++clock) {
        // (clock/24 - tick/N) beats of N intervals each: interval x (N clock - 24 tick) / 24,
        // each from the tick's own time, so that rounding does not add up along the tick.
        const std::int64_t steps = std::int64_t{ticksPerBeat_} * clock - clocksPerBeat * tick;
        clocks.add(due + interval * steps / clocksPerBeat);
    }
    tickInBeat_ = (tick + 1) % ticksPerBeat_;
    return clocks;
}

} // namespace zumbrel::midi_clock
