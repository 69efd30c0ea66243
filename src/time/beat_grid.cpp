/*
 * Stateless arithmetic between tempo, tick interval, tick and beat; the searches for the next tick
 * or bar line first step back by the tolerance.
 */
#include "time/beat_grid.h"

#include <algorithm>
#include <cmath>

namespace zumbrel::beat_grid {

namespace {

// Beats a timeline's rounding may put a grid point off by: a microsecond at any usable tempo.
constexpr double beatTolerance = 1e-6;

} // namespace

double tempoOfInterval(std::chrono::nanoseconds interval, int ticksPerBeat) {
    const double seconds = std::chrono::duration<double>(interval).count();
    return 60.0 / (seconds * ticksPerBeat);
}

std::chrono::nanoseconds intervalOfTempo(double tempo, int ticksPerBeat) {
    return std::chrono::nanoseconds(std::llround(60e9 / (tempo * ticksPerBeat)));
}

std::int32_t wholeMillisecondsOfTempo(double tempo, int ticksPerBeat) {
    const double milliseconds = 60000.0 / (tempo * ticksPerBeat);
    // In the default rounding mode ties go to even: 240 beats a minute at 4 ticks is 62.5, hence
    // 62.
    return static_cast<std::int32_t>(std::max(1.0, std::nearbyint(milliseconds)));
}

double beatOfTick(std::int64_t tick, int ticksPerBeat) {
    return static_cast<double>(tick) / ticksPerBeat;
}

std::int64_t firstTickFrom(double beat, int ticksPerBeat) {
    // Beat 1.0000005 at 4 ticks a beat gives 3.999998, so tick 4, not 5.
    return static_cast<std::int64_t>(std::ceil((beat - beatTolerance) * ticksPerBeat));
}

double nextBarFrom(double beat, double quantum) {
    // With a quantum of 4, beat 4.0000005 stays at 4, while 4.1 gives 8.
    return std::ceil((beat - beatTolerance) / quantum) * quantum;
}

} // namespace zumbrel::beat_grid
