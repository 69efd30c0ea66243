// Following a MIDI clock: ticks on the clock grid at every tempo and ticks-per-beat, ahead of
// their clocks; Start, Continue and Stop; the stop when the clocks no longer come; a new tempo.
#include "base/midi_bytes.h"
#include "time/clock_follower.h"
#include "time/midi_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace zumbrel {
namespace {

using Clock = ClockFollower::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr std::uint8_t clockByte = midi::timingClock;

double nanosPerClock(double bpm) {
    return 60e9 / (bpm * midi_clock::clocksPerBeat);
}

Clock::time_point atNanos(double nanos) {
    return Clock::time_point(nanoseconds(std::llround(nanos)));
}

double nanosOf(Clock::time_point time) {
    return static_cast<double>(time.time_since_epoch().count());
}

// A clock stream: clock p of the current run at `origin + p * period`, heard with up to
// `jitter` either way.
class ClockStream {
public:
    ClockStream(ClockFollower& follower, double bpm, double jitterNanos = 0.0)
        : follower_(follower), period_(nanosPerClock(bpm)), jitter_(jitterNanos) {}

    // The grid time of clock `position` of this run.
    double gridNanos(double position) const { return origin_ + position * period_; }

    // Sends the clocks up to and including `last`, and returns the one after.
    void sendUntil(std::int64_t last) {
        for (; next_ <= last; ++next_) {
            const double noise = jitter_ > 0.0 ? spread_(random_) * jitter_ : 0.0;
            follower_.receive(atNanos(gridNanos(static_cast<double>(next_)) + noise), clockByte);
        }
    }
    std::int64_t next() const { return next_; }
    // The next `count` clocks were sent by other means.
    void skip(std::int64_t count) { next_ += count; }

    // From the next clock on, another tempo; the grid goes on from where it is.
    void changeTempo(double bpm) {
        origin_ =
            gridNanos(static_cast<double>(next_)) - static_cast<double>(next_) * nanosPerClock(bpm);
        period_ = nanosPerClock(bpm);
    }
    // A new run whose clock 0 comes `gapNanos` after the last clock's place.
    void restartAfter(double gapNanos, bool positionsRestart) {
        const double clockZero = gridNanos(static_cast<double>(next_ - 1)) + gapNanos;
        if (positionsRestart) {
            next_ = 0;
        }
        origin_ = clockZero - static_cast<double>(next_) * period_;
    }
    double lastNanos() const { return gridNanos(static_cast<double>(next_ - 1)); }

private:
    ClockFollower& follower_;
    double origin_ = 1e12; // far from zero, as the steady clock is
    double period_;
    double jitter_;
    std::int64_t next_ = 0;
    std::mt19937 random_{1234};
    std::uniform_real_distribution<double> spread_{-1.0, 1.0};
};

struct GridCase {
    double bpm;
    int ticksPerBeat;
};

class ClockFollowerGrid : public ::testing::TestWithParam<GridCase> {};

// Each tick is asked for as the toy would ask: once the tick before it is due, with only the
// clocks heard by then. It must fall on its clock position (between clocks when the ticks per
// beat do not divide 24) to the microsecond.
TEST_P(ClockFollowerGrid, PlacesEveryTickOnItsClockPositionAheadOfTime) {
    const GridCase test = GetParam();
    ClockFollower follower(test.ticksPerBeat);
    ClockStream stream(follower, test.bpm);
    follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
    const double clocksPerTick = 24.0 / test.ticksPerBeat;
    int checked = 0;
    for (std::int64_t index = 1; index < 4 * test.ticksPerBeat; ++index) {
        // What has been heard when tick index - 1 is due, at least three clocks.
        const auto heard = std::max<std::int64_t>(
            2, static_cast<std::int64_t>(std::floor((index - 1) * clocksPerTick)));
        stream.sendUntil(heard);
        const auto tick = follower.tick(index);
        ASSERT_TRUE(tick.has_value());
        EXPECT_EQ(tick->index, index);
        EXPECT_NEAR(nanosOf(tick->at), stream.gridNanos(index * clocksPerTick), 1000.0)
            << "tick " << index;
        EXPECT_NEAR(static_cast<double>(tick->interval.count()),
                    clocksPerTick * nanosPerClock(test.bpm), 1000.0);
        ++checked;
    }
    EXPECT_GT(checked, 2);
}

INSTANTIATE_TEST_SUITE_P(TempiAndTicksPerBeat, ClockFollowerGrid,
                         ::testing::Values(GridCase{120, 4}, GridCase{120, 1}, GridCase{120, 3},
                                           GridCase{120, 5}, GridCase{97.5, 7}, GridCase{60, 8},
                                           GridCase{200, 2}, GridCase{240, 6}, GridCase{33, 4}));

// With clocks that wander half a millisecond either way (a MIDI interface, a busy machine),
// ticks still fall close to the steady grid under the wandering.
TEST(ClockFollowerTest, JitteredClocksGiveTicksNearTheGrid) {
    for (const int ticksPerBeat : {4, 5}) {
        ClockFollower follower(ticksPerBeat);
        ClockStream stream(follower, 125.0, 0.5e6);
        follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
        const double clocksPerTick = 24.0 / ticksPerBeat;
        double worst = 0.0;
        for (std::int64_t index = 2 * ticksPerBeat; index < 40 * ticksPerBeat; ++index) {
            stream.sendUntil(static_cast<std::int64_t>(std::floor((index - 1) * clocksPerTick)));
            const auto tick = follower.tick(index);
            ASSERT_TRUE(tick.has_value());
            worst = std::max(
                worst, std::fabs(nanosOf(tick->at) - stream.gridNanos(index * clocksPerTick)));
        }
        EXPECT_LT(worst, 0.6e6) << ticksPerBeat << " ticks a beat";
    }
}

// A sender that is sometimes held up sends a tick's first clocks late, all together: the
// ticks keep to the grid the others show.
TEST(ClockFollowerTest, ClocksHeldUpAndSentTogetherDoNotMoveTheGrid) {
    ClockFollower follower(4);
    ClockStream stream(follower, 150.0);
    follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
    double worst = 0.0;
    for (std::int64_t index = 1; index < 80; ++index) {
        if (index % 3 == 0) {
            // This tick's first three clocks, 18 ms late for the first, come at once.
            const double together = stream.gridNanos(static_cast<double>(index * 6 + 2)) + 1e6;
            for (int clock = 0; clock < 3; ++clock) {
                follower.receive(atNanos(together), clockByte);
            }
            stream.skip(3);
        }
        stream.sendUntil(index * 6 + 5);
        const auto tick = follower.tick(index + 1);
        ASSERT_TRUE(tick.has_value());
        worst = std::max(worst, std::fabs(nanosOf(tick->at) -
                                          stream.gridNanos(static_cast<double>(index * 6 + 6))));
    }
    EXPECT_LT(worst, 0.05e6);
}

TEST(ClockFollowerTest, FirstTickWaitsForTheTempoThenFallsOnTheFirstPlaceLeft) {
    ClockFollower follower(4);
    ClockStream stream(follower, 120.0);
    EXPECT_EQ(follower.receive(atNanos(stream.gridNanos(-1)), midi::start),
              ClockFollower::News::started);
    EXPECT_TRUE(follower.running());
    const auto now = atNanos(stream.gridNanos(0));
    EXPECT_FALSE(follower.firstTickFrom(now).has_value()); // no clock yet
    stream.sendUntil(1);
    EXPECT_FALSE(follower.firstTickFrom(now).has_value()); // two clocks: not enough yet
    stream.sendUntil(2);
    const auto first = follower.firstTickFrom(now);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->index, 0);
    // Later than tick 0's place: the next tick, never a passed one.
    const auto later = follower.firstTickFrom(atNanos(stream.gridNanos(2.5)));
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->index, 1);
    EXPECT_NEAR(nanosOf(later->at), stream.gridNanos(6), 1000.0);
    // Exactly on a tick's place: that tick.
    EXPECT_EQ(follower.firstTickFrom(atNanos(stream.gridNanos(6)))->index, 1);
}

// Start puts the next clock at the first beat; Continue goes on from where Stop left off,
// whatever clocks came while stopped.
TEST(ClockFollowerTest, StartResetsThePlaceAndContinueKeepsIt) {
    for (const bool restart : {true, false}) {
        ClockFollower follower(4);
        ClockStream stream(follower, 120.0);
        follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
        stream.sendUntil(29); // five ticks' worth
        EXPECT_EQ(follower.receive(atNanos(stream.lastNanos() + 1e6), midi::stop),
                  ClockFollower::News::stopped);
        EXPECT_FALSE(follower.running());
        // The leader keeps sending clocks while stopped: the tempo, not the place.
        stream.sendUntil(40);
        EXPECT_EQ(follower.nextPosition(), 30);
        stream.restartAfter(1e9, restart);
        const std::int64_t firstAfter = stream.next();
        const std::uint8_t message = restart ? midi::start : midi::resume;
        EXPECT_EQ(follower.receive(atNanos(stream.gridNanos(stream.next() - 0.5)), message),
                  restart ? ClockFollower::News::started : ClockFollower::News::continued);
        EXPECT_TRUE(follower.running());
        EXPECT_EQ(follower.nextPosition(), restart ? 0 : 30);
        stream.sendUntil(stream.next() + 3);
        // The tick on the next multiple of six clocks.
        const std::int64_t index = restart ? 1 : 6;
        const auto tick = follower.tick(index);
        ASSERT_TRUE(tick.has_value());
        EXPECT_NEAR(nanosOf(tick->at), stream.gridNanos(static_cast<double>(firstAfter + 6)),
                    1000.0)
            << (restart ? "Start" : "Continue");
    }
}

TEST(ClockFollowerTest, StopsOnceWhenTheClocksStopComing) {
    ClockFollower follower(4);
    ClockStream stream(follower, 120.0);
    const auto never = atNanos(1e12 + 10e9);
    EXPECT_FALSE(follower.clockLost(never)); // not running: nothing to stop
    follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
    stream.sendUntil(30);
    const double last = stream.lastNanos();
    EXPECT_TRUE(follower.clockHeardSinceStart());
    EXPECT_TRUE(follower.clocksCome(atNanos(last + 30e6)));
    EXPECT_FALSE(follower.clocksCome(atNanos(last + 200e6)));
    EXPECT_FALSE(follower.clockLost(atNanos(last + 499e6)));
    EXPECT_TRUE(follower.running());
    EXPECT_TRUE(follower.clockLost(atNanos(last + 500e6)));
    EXPECT_FALSE(follower.running());
    EXPECT_FALSE(follower.clockLost(atNanos(last + 600e6))); // said once

    // Started by hand with no clock at all: stopped half a second later.
    follower.startedByHand(atNanos(last + 1e9));
    EXPECT_TRUE(follower.running());
    EXPECT_FALSE(follower.clockLost(atNanos(last + 1.4e9)));
    EXPECT_TRUE(follower.clockLost(atNanos(last + 1.5e9)));
    EXPECT_FALSE(follower.clockHeardSinceStart());

    // Stopped by hand: no cut to report.
    follower.startedByHand(atNanos(last + 2e9));
    follower.stoppedByHand();
    EXPECT_FALSE(follower.clockLost(atNanos(last + 3e9)));
}

// Clocks after a silence (no Stop came) are followed afresh: the old tempo does not bend them.
TEST(ClockFollowerTest, ClocksAfterASilenceStartTheFitAfresh) {
    ClockFollower follower(4);
    ClockStream stream(follower, 120.0);
    follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
    stream.sendUntil(47);
    stream.restartAfter(0.7e9, false);
    stream.sendUntil(stream.next() + 2);
    const auto tick = follower.tick(9); // position 54
    ASSERT_TRUE(tick.has_value());
    EXPECT_NEAR(nanosOf(tick->at), stream.gridNanos(54), 1000.0);
}

// A new tempo is followed within a beat: the ticks asked for a tick ahead land on the new grid.
TEST(ClockFollowerTest, FollowsATempoChangeWithinABeat) {
    struct Change {
        double from, to, jitter, bound;
    };
    for (const Change change : {Change{120, 150, 0, 2e3}, Change{120, 96, 0, 2e3},
                                Change{120, 122, 0, 2e3}, Change{140, 100, 0.3e6, 0.6e6}}) {
        ClockFollower follower(4);
        ClockStream stream(follower, change.from, change.jitter);
        follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
        stream.sendUntil(95);
        stream.changeTempo(change.to);
        // One beat at the new tempo, then each tick as the toy asks for it.
        for (std::int64_t index = 21; index < 40; ++index) {
            stream.sendUntil(index * 6 - 6);
            const auto tick = follower.tick(index);
            ASSERT_TRUE(tick.has_value());
            EXPECT_NEAR(nanosOf(tick->at), stream.gridNanos(static_cast<double>(index * 6)),
                        change.bound)
                << change.from << " to " << change.to << " bpm, tick " << index;
        }
    }
}

// A leader whose own timer starts over at its new tempo: a long gap, then clocks at the new
// tempo, slower or faster. The fit must not take them for held-up clocks or keep the gap.
TEST(ClockFollowerTest, FollowsANewTempoThatBeginsAfterAPause) {
    for (const double to : {84.5, 250.0}) {
        ClockFollower follower(4);
        ClockStream stream(follower, 300.0);
        follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
        stream.sendUntil(239);
        stream.restartAfter(55.9e6, false);
        stream.changeTempo(to);
        for (std::int64_t index = 44; index < 60; ++index) {
            stream.sendUntil(index * 6 - 6);
            const auto tick = follower.tick(index);
            ASSERT_TRUE(tick.has_value());
            EXPECT_NEAR(nanosOf(tick->at), stream.gridNanos(static_cast<double>(index * 6)), 2e3)
                << "to " << to << " bpm, tick " << index;
        }
    }
}

TEST(ClockFollowerTest, OtherMessagesChangeNothing) {
    ClockFollower follower(4);
    for (const std::uint8_t status : {0xF2, 0xFE, 0xFF, 0x90}) {
        EXPECT_EQ(follower.receive(atNanos(1e9), static_cast<std::uint8_t>(status)),
                  ClockFollower::News::none);
    }
    EXPECT_FALSE(follower.running());
    EXPECT_EQ(follower.nextPosition(), 0);
    EXPECT_FALSE(follower.tick(0).has_value());
}

} // namespace
} // namespace zumbrel
