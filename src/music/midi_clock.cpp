#include "music/midi_clock.h"

namespace zumbrel::midi_clock {

std::array<TimePoint, clocksPerTick> clockTimes(TimePoint due, std::chrono::nanoseconds interval) {
    std::array<TimePoint, clocksPerTick> times{};
    for (int k = 0; k < clocksPerTick; ++k) {
        // Each from the tick's own time, so that rounding does not add up along the tick.
        times[static_cast<std::size_t>(k)] = due + interval * k / clocksPerTick;
    }
    return times;
}

} // namespace zumbrel::midi_clock
