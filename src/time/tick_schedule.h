#pragma once

#include <chrono>
#include <optional>

namespace zumbrel {

// The nominal times of a periodic timer's ticks. A timer wakes a little late, and by a
// different amount each time; stamping each tick's messages with its nominal time instead
// keeps that jitter out of the rhythm. Each tick is due one interval after the previous one;
// the schedule starts again from the actual time when the timer restarts or when a tick comes
// more than one interval away from its nominal time (a stall: catching up would rush notes).
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // The due time of a tick that fired at `now`, `interval` after the previous one.
    Clock::time_point next(Clock::time_point now, Clock::duration interval);
    // The next tick starts the schedule again.
    void restart() { previous_.reset(); }
    // When the next tick is nominally due, `interval` after the last; nothing after a restart.
    std::optional<Clock::time_point> nominalNext(Clock::duration interval) const {
        if (!previous_) {
            return std::nullopt;
        }
        return *previous_ + interval;
    }
    // Whether the last tick started the schedule again instead of following the one before.
    bool startedOver() const { return startedOver_; }

private:
    std::optional<Clock::time_point> previous_;
    bool startedOver_ = false;
};

} // namespace zumbrel
