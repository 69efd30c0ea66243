#pragma once

#include <chrono>
#include <cstdint>

namespace zumbrel {

// A view of a beat timeline shared with other programs, on the toy's steady clock.
class BeatTimeline {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~BeatTimeline() = default;
    virtual double beatAt(Clock::time_point time) const = 0;
    virtual Clock::time_point timeAt(double beat) const = 0;
};

// Where one tick falls: heard on its beat, due earlier by the output's latency.
struct TickPlace {
    std::int64_t tick = 0;
    BeatTimeline::Clock::time_point heard;
    BeatTimeline::Clock::time_point due;
    std::chrono::nanoseconds interval{}; // until the next tick is heard
};

// Places the toy's ticks on a beat timeline: tick k is heard on beat k / ticksPerBeat, and is
// due `latency` before that, the time the output needs to make it heard.
class TickPlacement {
public:
    TickPlacement(int ticksPerBeat, std::chrono::nanoseconds latency)
        : ticksPerBeat_(ticksPerBeat), latency_(latency) {}

    TickPlace place(const BeatTimeline& timeline, std::int64_t tick) const;
    // The first tick of a start at `now`: on the first bar line that can still be heard on time.
    TickPlace start(const BeatTimeline& timeline, BeatTimeline::Clock::time_point now) const;
    // The first tick that can still be heard on time from `now` on, when the balls go on moving
    // on a timeline they did not follow until now; never `lastRun` or one before it.
    TickPlace resume(const BeatTimeline& timeline, BeatTimeline::Clock::time_point now,
                     std::int64_t lastRun) const;
    // The tick after `previous`, which has just run. A late tick still runs, but one whose next
    // tick has also passed is given up: missed ticks are not made up.
    TickPlace following(const BeatTimeline& timeline, std::int64_t previous,
                        BeatTimeline::Clock::time_point now) const;

private:
    std::int64_t firstOnTime(const BeatTimeline& timeline,
                             BeatTimeline::Clock::time_point now) const;

    int ticksPerBeat_;
    std::chrono::nanoseconds latency_;
};

} // namespace zumbrel
