#pragma once

#include <chrono>
#include <cstdint>

namespace zumbrel {

// The live output's one clock: the steady clock in nanoseconds. Due times, the times at which
// blocks are heard and the sound server's reports all meet on it.
inline std::int64_t steadyNanos(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

inline std::int64_t steadyNanosNow() {
    return steadyNanos(std::chrono::steady_clock::now());
}

inline std::int64_t nanosOfFrames(std::int64_t frames, int sampleRate) {
    return frames * 1'000'000'000 / sampleRate;
}

} // namespace zumbrel
