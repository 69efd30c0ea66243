#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace zumbrel {

// MIDI clock for gear that follows the toy's tempo. A tick is a sixteenth note and MIDI counts
// 24 clocks to the quarter note, so each tick carries six timing clocks spread evenly over its
// interval from its due time (tempo in beats per minute = 60000 / (4 x interval in ms)). Each
// tick brings its own interval, so a new tempo takes effect from the next tick.
namespace midi_clock {

inline constexpr std::uint32_t timingClock = 0xF8;
inline constexpr std::uint32_t start = 0xFA;
inline constexpr std::uint32_t stop = 0xFC;
inline constexpr int clocksPerTick = 6;

using TimePoint = std::chrono::steady_clock::time_point;

// When each of a tick's six clocks is due.
std::array<TimePoint, clocksPerTick> clockTimes(TimePoint due, std::chrono::nanoseconds interval);

// A real-time message: one status byte, no data.
inline bool isRealtime(std::uint32_t word) {
    return word >= 0xF8 && word <= 0xFF;
}

} // namespace midi_clock

} // namespace zumbrel
