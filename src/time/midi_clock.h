#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace zumbrel {

// MIDI clock for gear that follows the toy's tempo. A beat is a number of ticks (four by
// default: a tick is a sixteenth note) and MIDI counts 24 clocks to the beat, so the tempo in
// beats per minute is 60000 / (interval in ms x ticks per beat) and a tick carries 24 / (ticks
// per beat) clocks: not a whole number for five or seven ticks to the beat. Each clock is
// therefore placed by its position in the beat, and each tick brings its own interval, so a new
// tempo takes effect from the next tick without losing or doubling a clock.
namespace midi_clock {

inline constexpr int clocksPerBeat = 24;
inline constexpr int defaultTicksPerBeat = 4;

using TimePoint = std::chrono::steady_clock::time_point;

// The clocks of one tick, in order: never more than a beat's.
class TickClocks {
public:
    void add(TimePoint time) { times_[static_cast<std::size_t>(count_++)] = time; }
    int size() const { return count_; }
    TimePoint operator[](int i) const { return times_[static_cast<std::size_t>(i)]; }
    const TimePoint* begin() const { return times_.data(); }
    const TimePoint* end() const { return times_.data() + count_; }

private:
    std::array<TimePoint, clocksPerBeat> times_{};
    int count_ = 0;
};

// Where the clocks of each tick go. Tick k after Start covers the beats [k/N, (k+1)/N) for N
// ticks to the beat; the clock at j/24 beats that falls in it is due (j/24 - k/N) beats after
// the tick's due time, a beat lasting N of the tick's intervals.
class ClockPlacement {
public:
    // `ticksPerBeat` from 1 to 24.
    explicit ClockPlacement(int ticksPerBeat = defaultTicksPerBeat);

    // Start: the next tick begins a beat.
    void start() { tickInBeat_ = 0; }
    // The clocks of the next tick, due at `due` and lasting `interval`; moves on by that tick.
    TickClocks nextTick(TimePoint due, std::chrono::nanoseconds interval);

    int ticksPerBeat() const { return ticksPerBeat_; }

private:
    int ticksPerBeat_;
    int tickInBeat_ = 0; // the place of the next tick in its beat, 0 to ticksPerBeat_ - 1
};

} // namespace midi_clock

} // namespace zumbrel
