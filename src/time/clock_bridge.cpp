#include "time/clock_bridge.h"

#include <algorithm>

namespace zumbrel {

void ClockBridge::take(const Reading* readings, int count) {
    const Reading* best = nullptr;
    for (int i = 0; i < count; ++i) {
        const Reading& reading = readings[i];
        const auto width = reading.after - reading.before;
        // A preempted reading is left out, unless there is no offset yet: a rough one is
        // better than none, and the next batches refine it.
        if (width < Clock::duration::zero() || (offset_ && width > widestBracket)) {
            continue;
        }
        if (best == nullptr || width < best->after - best->before) {
            best = &reading;
        }
    }
    if (best == nullptr) {
        return;
    }
    const auto middle = best->before.time_since_epoch() + (best->after - best->before) / 2;
    const std::chrono::nanoseconds measured =
        std::chrono::duration_cast<std::chrono::nanoseconds>(middle) - best->other;
    if (!offset_ || measured - *offset_ > jump || *offset_ - measured > jump) {
        offset_ = measured;
        return;
    }
    // Half way each time, in steps no larger than a drifting clock could need.
    const std::chrono::nanoseconds step =
        std::clamp<std::chrono::nanoseconds>((measured - *offset_) / 2, -largestStep, largestStep);
    *offset_ += step;
}

ClockBridge::Clock::time_point ClockBridge::toSteady(std::chrono::microseconds other) const {
    const auto steady =
        std::chrono::nanoseconds(other) + offset_.value_or(std::chrono::nanoseconds{});
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(steady));
}

std::chrono::microseconds ClockBridge::toOther(Clock::time_point steady) const {
    const auto other =
        std::chrono::duration_cast<std::chrono::nanoseconds>(steady.time_since_epoch()) -
        offset_.value_or(std::chrono::nanoseconds{});
    // To the nearest microsecond: a round trip then lands on the same microsecond.
    return std::chrono::round<std::chrono::microseconds>(other);
}

} // namespace zumbrel
