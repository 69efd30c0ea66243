#pragma once

#include <chrono>
#include <cstdint>

namespace zumbrel {

// The toy's ticks on a shared beat timeline: tick k falls on beat k / ticksPerBeat, a tempo in
// beats per minute is a tick interval of 60000 / (tempo x ticksPerBeat) milliseconds, and a
// start waits for the next bar.
namespace beat_grid {

// Beats in a bar: where a start waits for, as other programs of a shared session do.
inline constexpr double barBeats = 4.0;

// The tempo of ticks `interval` apart, `ticksPerBeat` to a beat.
double tempoOfInterval(std::chrono::nanoseconds interval, int ticksPerBeat);
// The exact interval between ticks at `tempo`.
std::chrono::nanoseconds intervalOfTempo(double tempo, int ticksPerBeat);
// The same in whole milliseconds (the form's interval), rounded to the nearest and never 0,
// which would stop the ticks.
std::int32_t wholeMillisecondsOfTempo(double tempo, int ticksPerBeat);

// The beat tick `tick` falls on.
double beatOfTick(std::int64_t tick, int ticksPerBeat);
// The first tick on or after `beat` (a tick a hair before it counts as on it).
std::int64_t firstTickFrom(double beat, int ticksPerBeat);
// The first bar line on or after `beat`.
double nextBarFrom(double beat, double quantum = barBeats);

} // namespace beat_grid
} // namespace zumbrel
