#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace zumbrel {

// Converts between a shared session's own clock (microseconds of a monotonic clock that is not
// the toy's) and the toy's steady clock. Each reading brackets the other clock's time between
// two steady times; the narrowest bracket of a batch is the best, its middle the steady time of
// the reading. The offset moves smoothly towards new readings, so that ticks placed through it
// never jump, and starts afresh only after a jump no smooth drift can explain.
class ClockBridge {
public:
    using Clock = std::chrono::steady_clock;

    struct Reading {
        Clock::time_point before;
        std::chrono::microseconds other;
        Clock::time_point after;
    };

    // Takes a batch of readings made close together; once an offset is known, those whose
    // bracket is wider than `widestBracket` (a preempted reading) are left out.
    void take(const Reading* readings, int count);
    bool known() const { return offset_.has_value(); }

    Clock::time_point toSteady(std::chrono::microseconds other) const;
    std::chrono::microseconds toOther(Clock::time_point steady) const;

    // A new offset further than this from the one kept is a jump: it is taken at once.
    static constexpr std::chrono::microseconds jump{5000};
    // A smooth change moves the offset by at most this much per batch.
    static constexpr std::chrono::nanoseconds largestStep{20000};
    static constexpr std::chrono::microseconds widestBracket{200};

private:
    // steady time minus the other clock's, both since their epochs
    std::optional<std::chrono::nanoseconds> offset_;
};

} // namespace zumbrel
