// Following a MIDI clock: ticks on the clock grid at every tempo and ticks-per-beat, ahead of
// their clocks; Start, Continue and Stop; the stop when the clocks no longer come; a new tempo;
// and, for a table of leaders (steady, jittered, late and together, a new tempo, Stop and
// Continue), the toy's own clock as it asks for tick after tick: on the grid, and steadier
// than a leader that jitters.
#include "base/midi_bytes.h"
#include "time/clock_follower.h"
#include "time/midi_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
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

    // From the next clock on, another tempo; the grid goes on from where it is, or, with
    // `firstAfterNanos`, from that long after the last clock.
    void changeTempo(double bpm, std::optional<double> firstAfterNanos = std::nullopt) {
        const double first = firstAfterNanos ? lastNanos() + *firstAfterNanos
                                             : gridNanos(static_cast<double>(next_));
        origin_ = first - static_cast<double>(next_) * nanosPerClock(bpm);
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

// Clocks timed on a sound server's frames, whose line runs 150 ms behind the steady clock after
// the server stalled: they still come, the first tick is placed ahead on their line, and the
// cut comes half a second after the last clock on the steady clock too.
TEST(ClockFollowerTest, ClocksOnALineBehindTheSteadyClockStillCome) {
    const nanoseconds behind = milliseconds(150);
    ClockFollower follower(4);
    const double period = nanosPerClock(120.0);
    const double origin = 1e12;
    follower.receive(atNanos(origin - period / 2), midi::start, behind);
    double last = 0.0;
    for (int clock = 0; clock <= 30; ++clock) {
        last = origin + clock * period;
        follower.receive(atNanos(last), clockByte, behind);
    }
    const double behindNanos = static_cast<double>(behind.count());
    const auto steadyNow = [&](double sinceLast) {
        return atNanos(last + behindNanos + sinceLast);
    };
    EXPECT_TRUE(follower.clocksCome(steadyNow(10e6)));
    EXPECT_FALSE(follower.clocksCome(steadyNow(200e6)));
    const std::optional<FollowedTick> first =
        follower.firstTickFrom(follower.onLine(steadyNow(10e6)) + milliseconds(20));
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(nanosOf(first->at), origin + 36 * period, 1e3); // the first place left
    EXPECT_FALSE(follower.clockLost(steadyNow(499e6)));
    EXPECT_TRUE(follower.clockLost(steadyNow(500e6)));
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
// A leader whose tick at the new tempo begins when its last at the old one ends sends its
// first new clock after a gap that lies on neither tempo's grid (the toy itself, from 50 ms
// ticks to 71: 8.3 ms clocks, a gap of 19.8, then 11.8 ms clocks).
TEST(ClockFollowerTest, FollowsATempoChangeWithinABeat) {
    struct Change {
        double from, to, jitter, bound;
        std::optional<double> gap = std::nullopt;
    };
    for (const Change change :
         {Change{120, 150, 0, 2e3}, Change{120, 96, 0, 2e3}, Change{120, 122, 0, 2e3},
          Change{140, 100, 0.3e6, 0.6e6}, Change{300, 211.3, 0, 2e3, 19.79e6},
          Change{211.3, 300, 0, 2e3, 4.5e6}}) {
        ClockFollower follower(4);
        ClockStream stream(follower, change.from, change.jitter);
        follower.receive(atNanos(stream.gridNanos(-0.5)), midi::start);
        stream.sendUntil(95);
        stream.changeTempo(change.to, change.gap);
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

namespace zumbrel {
namespace {

// A leader's real-time messages with the moments they are heard, and the grid its clocks keep
// when they do not jitter.
struct LeaderMessage {
    double nanos = 0.0;
    std::uint8_t status = 0;
    double gridNanos = 0.0; // a clock's place on its grid
};

enum class Jitter {
    none,
    apart,     // each clock off its place on its own, up to `amount` either way
    wandering, // each clock's distance from the one before off by up to `amount` (a software
               // clock that times each clock from the last): the beat wanders with it
    together,  // every third tick's first three clocks held up and sent at once
};

struct LeaderCase {
    const char* name;
    double bpm;
    Jitter jitter;
    double amount; // nanoseconds
    // A change of tempo after this many clocks, to `newBpm`; 0: none.
    int changeAfter = 0;
    double newBpm = 0.0;
    // A Stop after this many clocks and a Continue a second later; 0: none.
    int stopAfter = 0;
    // After the Stop, a steady leader whose second to fourth clocks a stall held up by 4 ms.
    bool steadyAfterStop = false;
    // Of the jitter.
    unsigned seed = 99;
};

void PrintTo(const LeaderCase& leader, std::ostream* out) {
    *out << leader.name;
}

std::vector<LeaderMessage> leaderMessages(const LeaderCase& leader, int clocks) {
    std::mt19937 random(leader.seed);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    std::vector<LeaderMessage> messages;
    double grid = 1e12;
    double wandered = grid;
    double period = nanosPerClock(leader.bpm);
    messages.push_back({grid - period / 2, midi::start, 0.0});
    for (int clock = 0; clock < clocks; ++clock) {
        if (leader.changeAfter > 0 && clock == leader.changeAfter) {
            period = nanosPerClock(leader.newBpm);
        }
        if (leader.stopAfter > 0 && clock == leader.stopAfter) {
            messages.push_back({grid - period / 2, midi::stop, 0.0});
            grid += 1e9;
            wandered += 1e9;
            messages.push_back({grid - period / 2, midi::resume, 0.0});
        }
        double heard = grid;
        const bool steady = leader.steadyAfterStop && clock >= leader.stopAfter;
        if (steady && clock - leader.stopAfter >= 1 && clock - leader.stopAfter <= 3) {
            heard += 4e6;
        }
        switch (steady ? Jitter::none : leader.jitter) {
        case Jitter::none:
            break;
        case Jitter::apart:
            heard += spread(random) * leader.amount;
            break;
        case Jitter::wandering:
            heard = wandered;
            wandered += period + spread(random) * leader.amount;
            break;
        case Jitter::together:
            if (clock % 18 < 3) {
                heard = grid + (2 - clock % 18) * period + 1e6;
            }
            break;
        }
        // A wandering leader's clocks are its grid: it keeps no other.
        messages.push_back({heard, midi::timingClock,
                            leader.jitter == Jitter::wandering && !steady ? heard : grid});
        grid += period;
    }
    return messages;
}

double spacingDeviation(const std::vector<double>& times) {
    std::vector<double> spacing;
    for (std::size_t i = 1; i < times.size(); ++i) {
        spacing.push_back(times[i] - times[i - 1]);
    }
    const double mean =
        std::accumulate(spacing.begin(), spacing.end(), 0.0) / static_cast<double>(spacing.size());
    double sum = 0.0;
    for (const double s : spacing) {
        sum += (s - mean) * (s - mean);
    }
    return std::sqrt(sum / static_cast<double>(spacing.size()));
}

class ClockFollowerLeaders : public ::testing::TestWithParam<LeaderCase> {};

// The toy as it follows: a clock the test moves hears the leader's messages as they come, and
// asks for each tick as the session would, some 30 ms before it is due, starting and stopping
// with the leader; its clocks go six to each tick, evenly over it.
struct Followed {
    std::vector<double> toyClocks;
    std::vector<double> leaderClocks;
    std::vector<double> grid; // of the clocks heard while running
};

Followed follow(const LeaderCase& leader, int clocks) {
    constexpr double askAhead = 30e6;
    const std::vector<LeaderMessage> messages = leaderMessages(leader, clocks);
    ClockFollower follower(4);
    std::optional<FollowedTick> last;
    Followed followed;
    std::vector<double>& toyClocks = followed.toyClocks;
    std::vector<double>& leaderClocks = followed.leaderClocks;
    std::vector<double>& grid = followed.grid;
    std::size_t next = 0;
    for (double now = messages.front().nanos; next < messages.size(); now += 1e6) {
        for (; next < messages.size() && messages[next].nanos <= now; ++next) {
            const ClockFollower::News news =
                follower.receive(atNanos(messages[next].nanos), messages[next].status);
            if (news == ClockFollower::News::stopped) {
                // The toy stops: what its ticks placed ahead would have sent is not sent.
                last.reset();
                while (!toyClocks.empty() && toyClocks.back() >= messages[next].nanos) {
                    toyClocks.pop_back();
                }
            }
            if (messages[next].status == midi::timingClock) {
                leaderClocks.push_back(messages[next].nanos);
                if (follower.running()) {
                    grid.push_back(messages[next].gridNanos);
                }
            }
        }
        if (!follower.running() || !follower.clocksCome(atNanos(now)) ||
            (last && nanosOf(last->at) - askAhead > now)) {
            continue;
        }
        const std::optional<FollowedTick> tick =
            last ? follower.tickAfter(*last) : follower.firstTickFrom(atNanos(now + askAhead));
        if (!tick) {
            continue;
        }
        for (int clock = 0; clock < 6; ++clock) {
            toyClocks.push_back(nanosOf(tick->at) +
                                static_cast<double>(tick->interval.count()) * clock / 6);
        }
        last = tick;
    }
    return followed;
}

// The toy's clocks keep to the leader's grid, and are steadier than the leader's own when those
// jitter.
TEST_P(ClockFollowerLeaders, TheToysClockFollowsTheLeaderAndIsSteadierThanIt) {
    const LeaderCase leader = GetParam();
    constexpr int clocks = 24 * 40;
    const auto [toyClocks, leaderClocks, grid] = follow(leader, clocks);
    ASSERT_GT(toyClocks.size(), clocks * 9 / 10);

    // Each toy clock against the leader's grid, from a beat after the leader's last change;
    // two beats after clocks held up at the start of a run, which the fit takes longer to
    // forget.
    const int settled =
        std::max(leader.changeAfter, leader.stopAfter) + (leader.steadyAfterStop ? 48 : 24);
    std::vector<double> offsets;
    for (const double clock : toyClocks) {
        const auto place = std::lower_bound(grid.begin(), grid.end(), clock - 5e6);
        if (place - grid.begin() >= settled && place != grid.end()) {
            offsets.push_back(std::fabs(clock - *place));
        }
    }
    ASSERT_GT(offsets.size(), 24U * 10);
    std::sort(offsets.begin(), offsets.end());
    const double median = offsets[offsets.size() / 2];
    // A wandering leader is followed with some lag: smoothing it cannot be had otherwise.
    const double bound = leader.steadyAfterStop               ? 1e6
                         : leader.jitter == Jitter::wandering ? 6e6
                         : leader.jitter == Jitter::apart     ? 0.5 * leader.amount
                                                              : 2e3;
    EXPECT_LT(median, bound) << leader.name;
    if (!leader.steadyAfterStop &&
        (leader.jitter == Jitter::apart || leader.jitter == Jitter::wandering)) {
        const std::vector<double> toySettled(toyClocks.end() - clocks / 2, toyClocks.end());
        const std::vector<double> leaderSettled(leaderClocks.end() - clocks / 2,
                                                leaderClocks.end());
        EXPECT_LE(spacingDeviation(toySettled), 0.5 * spacingDeviation(leaderSettled))
            << leader.name;
    } else {
        EXPECT_LT(offsets.back(), bound) << leader.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Leaders, ClockFollowerLeaders,
    ::testing::Values(LeaderCase{"steady", 110, Jitter::none, 0},
                      LeaderCase{"jittered apart", 110, Jitter::apart, 2e6},
                      LeaderCase{"wandering", 110, Jitter::wandering, 2.27e6},
                      LeaderCase{"wandering fast", 180, Jitter::wandering, 1.4e6},
                      LeaderCase{"late and together", 150, Jitter::together, 0},
                      LeaderCase{"faster", 120, Jitter::none, 0, 240, 150},
                      LeaderCase{"a little faster", 120, Jitter::none, 0, 240, 122},
                      LeaderCase{"slower", 140, Jitter::none, 0, 240, 100},
                      LeaderCase{"stop and continue", 120, Jitter::none, 0, 0, 0, 300},
                      LeaderCase{"steady after a wandering one", 110, Jitter::wandering, 2.27e6, 0,
                                 0, 480, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A leader that jitters, heard from its first clock: until the follower knows how far its
// clocks stray, a few of them straying one way pass for a new tempo, fitted on two or three
// clocks. That must not feed on itself (each such fit making the next clocks stray from it),
// or the ticks jump by tens of milliseconds. Whatever the jitter does in the first beats, from
// the second beat on no toy clock comes half a clock off a clock after the one before it.
TEST(ClockFollowerTest, AJitteredLeaderIsNotTakenForEverNewTempiBeforeItsJitterIsKnown) {
    constexpr int clocks = 24 * 12;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const LeaderCase leader{"wandering", 110, Jitter::wandering, 2.27e6, 0, 0, 0, false, seed};
        const std::vector<double> toyClocks = follow(leader, clocks).toyClocks;
        ASSERT_GT(toyClocks.size(), clocks * 9 / 10) << "seed " << seed;
        const double period = nanosPerClock(leader.bpm);
        for (std::size_t i = 24 + 1; i < toyClocks.size(); ++i) {
            ASSERT_NEAR(toyClocks[i] - toyClocks[i - 1], period, 0.5 * period)
                << "seed " << seed << ", toy clock " << i;
        }
    }
}

} // namespace
} // namespace zumbrel
