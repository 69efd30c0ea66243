#pragma once

#include <chrono>
#include <cstdint>

namespace zumbrel {

// The toy's one clock: the steady clock, in nanoseconds where a number must cross a thread or
// a sound server's callback. Due times, the times at which blocks are heard, the moments a MIDI
// input heard its messages and the sound server's reports all meet on it.
using SteadyClock = std::chrono::steady_clock;
using SteadyTime = SteadyClock::time_point;

inline std::int64_t steadyNanos(SteadyTime time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

inline SteadyTime steadyTimeOf(std::int64_t nanos) {
    return SteadyTime(
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(nanos)));
}

inline std::int64_t steadyNanosNow() {
    return steadyNanos(SteadyClock::now());
}

// Whole seconds apart from the rest, so that a stream's count of frames since it opened never
// overflows however long it plays.
inline std::int64_t nanosOfFrames(std::int64_t frames, int sampleRate) {
    return frames / sampleRate * 1'000'000'000 + frames % sampleRate * 1'000'000'000 / sampleRate;
}

} // namespace zumbrel
