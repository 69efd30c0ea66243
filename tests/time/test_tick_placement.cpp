// Ticks placed on a shared beat timeline: each heard on its beat and due earlier by the
// output's latency; a start on the next bar that can be heard on time; a late tick still run
// but missed ones given up; a tempo change followed from the next tick.
#include "time/tick_placement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using Clock = BeatTimeline::Clock;

// A timeline at one tempo, with beat `beatAtOrigin` at `origin`; from `change` on (when set),
// at a second tempo, the beats running on without a jump.
class FakeTimeline final : public BeatTimeline {
public:
    FakeTimeline(double tempo, Clock::time_point origin, double beatAtOrigin = 0.0)
        : tempo_(tempo), origin_(origin), beatAtOrigin_(beatAtOrigin) {}

    void changeTempo(double tempo, Clock::time_point at) {
        changeBeat_ = beatAt(at);
        change_ = at;
        newTempo_ = tempo;
    }

    double beatAt(Clock::time_point time) const override {
        if (newTempo_ > 0 && time >= change_) {
            return changeBeat_ + seconds(time - change_) * newTempo_ / 60.0;
        }
        return beatAtOrigin_ + seconds(time - origin_) * tempo_ / 60.0;
    }
    Clock::time_point timeAt(double beat) const override {
        if (newTempo_ > 0 && beat >= changeBeat_) {
            return change_ + nanos((beat - changeBeat_) * 60.0 / newTempo_);
        }
        return origin_ + nanos((beat - beatAtOrigin_) * 60.0 / tempo_);
    }

private:
    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
    static std::chrono::nanoseconds nanos(double s) {
        return std::chrono::nanoseconds(std::llround(s * 1e9));
    }

    double tempo_;
    Clock::time_point origin_;
    double beatAtOrigin_;
    double newTempo_ = 0.0;
    double changeBeat_ = 0.0;
    Clock::time_point change_;
};

const Clock::time_point origin{std::chrono::seconds(1000)};

// At 120 BPM a beat is 500 ms; with 4 ticks a beat a tick is 125 ms.
TEST(TickPlacement, ATickIsHeardOnItsBeatAndDueTheLatencyBefore) {
    const FakeTimeline timeline(120.0, origin);
    const TickPlacement placement(4, 20ms);
    for (const std::int64_t tick : {0, 1, 5, 16, -3}) {
        const TickPlace place = placement.place(timeline, tick);
        EXPECT_EQ(place.tick, tick);
        EXPECT_EQ(place.heard, origin + tick * 125ms);
        EXPECT_EQ(place.due, place.heard - 20ms);
        EXPECT_EQ(place.interval, 125ms);
    }
}

TEST(TickPlacement, AStartWaitsForTheNextBarThatCanBeHeardOnTime) {
    struct Case {
        std::chrono::milliseconds now; // after the origin, where beat 0 lies
        std::chrono::milliseconds latency;
        std::int64_t tick;
    };
    // A bar is 2 s at 120 BPM, 16 ticks.
    const Case cases[] = {
        {0ms, 0ms, 0}, // on the bar line itself
        {1ms, 0ms, 16},     {1990ms, 0ms, 16},
        {1990ms, 9ms, 16},  {1990ms, 11ms, 32}, // the bar at 2 s could no longer be heard on time
        {2650ms, 30ms, 32}, {5999ms, 0ms, 48},
    };
    const FakeTimeline timeline(120.0, origin);
    for (const Case& c : cases) {
        const TickPlace place = TickPlacement(4, c.latency).start(timeline, origin + c.now);
        EXPECT_EQ(place.tick, c.tick) << c.now.count() << " ms, latency " << c.latency.count();
        EXPECT_GE(place.due, origin + c.now);
    }
    // A bar is four beats whatever the ticks a beat, and the beat count may start anywhere.
    const FakeTimeline shifted(120.0, origin, 2.5);
    EXPECT_EQ(TickPlacement(3, 0ms).start(shifted, origin).tick, 12);
    EXPECT_EQ(TickPlacement(3, 0ms).start(shifted, origin).heard, origin + 750ms);
}

TEST(TickPlacement, ResumingTakesTheFirstTickThatCanBeHeardOnTimeButNoneRunAlready) {
    const FakeTimeline timeline(120.0, origin);
    const TickPlacement placement(4, 10ms);
    const auto noneRun = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(placement.resume(timeline, origin + 100ms, noneRun).tick, 1); // heard at 125
    EXPECT_EQ(placement.resume(timeline, origin + 116ms, noneRun).tick, 2); // 125 is too soon
    EXPECT_EQ(placement.resume(timeline, origin + 115ms, noneRun).tick, 1); // due just now
    EXPECT_EQ(placement.resume(timeline, origin + 100ms, 3).tick, 4);
}

TEST(TickPlacement, ALateTickRunsButAMissedOneIsGivenUp) {
    const FakeTimeline timeline(120.0, origin);
    const TickPlacement placement(4, 0ms);
    // Tick 5 (due at 625 ms) has just run; tick 6 is due at 750 ms, tick 7 at 875 ms.
    EXPECT_EQ(placement.following(timeline, 5, origin + 630ms).tick, 6);
    EXPECT_EQ(placement.following(timeline, 5, origin + 760ms).tick, 6); // late, still run
    EXPECT_EQ(placement.following(timeline, 5, origin + 875ms).tick, 6);
    EXPECT_EQ(placement.following(timeline, 5, origin + 880ms).tick, 8); // 6 and 7 missed
}

TEST(TickPlacement, ATempoChangeIsFollowedFromTheNextTick) {
    FakeTimeline timeline(120.0, origin);
    const TickPlacement placement(4, 0ms);
    const TickPlace before = placement.place(timeline, 8); // beat 2 at 1 s
    timeline.changeTempo(60.0, origin + 1050ms);           // beat 2.1
    const TickPlace after = placement.following(timeline, before.tick, origin + 1060ms);
    EXPECT_EQ(after.tick, 9);
    // Beat 2.25 lies 0.15 beats after the change, at 60 BPM 150 ms.
    EXPECT_EQ(after.heard, origin + 1200ms);
    EXPECT_EQ(after.interval, 250ms);
}

} // namespace
} // namespace zumbrel
