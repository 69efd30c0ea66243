/*
 * Each choice of a tick ends in place, which reads its times from the timeline passed in; no tick
 * is kept between calls, so the caller hands back the last one it ran.
 */
#include "time/tick_placement.h"

#include "time/beat_grid.h"

#include <algorithm>
#include <cmath>

namespace zumbrel {

TickPlace TickPlacement::place(const BeatTimeline& timeline, std::int64_t tick) const {
    TickPlace place;
    place.tick = tick;
    place.heard = timeline.timeAt(beat_grid::beatOfTick(tick, ticksPerBeat_));
    place.due = place.heard - latency_;
    place.interval = timeline.timeAt(beat_grid::beatOfTick(tick + 1, ticksPerBeat_)) - place.heard;
    return place;
}

std::int64_t TickPlacement::firstOnTime(const BeatTimeline& timeline,
                                        BeatTimeline::Clock::time_point now) const {
    // A tick due now is heard latency_ later, so the search starts at that beat.
    return beat_grid::firstTickFrom(timeline.beatAt(now + latency_), ticksPerBeat_);
}

TickPlace TickPlacement::start(const BeatTimeline& timeline,
                               BeatTimeline::Clock::time_point now) const {
    const double bar = beat_grid::nextBarFrom(timeline.beatAt(now + latency_));
    return place(timeline, std::llround(bar * ticksPerBeat_));
}

TickPlace TickPlacement::resume(const BeatTimeline& timeline, BeatTimeline::Clock::time_point now,
                                std::int64_t lastRun) const {
    return place(timeline, std::max(firstOnTime(timeline, now), lastRun + 1));
}

TickPlace TickPlacement::following(const BeatTimeline& timeline, std::int64_t previous,
                                   BeatTimeline::Clock::time_point now) const {
    const TickPlace next = place(timeline, previous + 1);
    // With next due at 100 ms and an interval of 125 ms, it still runs at 225 ms, when its
    // successor is due.
    if (next.due + next.interval >= now) {
        return next;
    }
    // The lower bound keeps a tick from repeating if the timeline has moved back.
    return place(timeline, std::max(firstOnTime(timeline, now), previous + 1));
}

} // namespace zumbrel
