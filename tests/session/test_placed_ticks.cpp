// Ticks placed from outside the session's own timer, on a clock the test moves: each runs at
// its placed time (or the time it says to run ahead by) with its messages due then, a tick not
// known yet is asked for again, Start and Stop can come from outside, and the own timer takes
// over again when nothing places the ticks.
#include "session/session.h"
#include "session/stepped_clock.h"
#include "tick_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using TimePoint = Session::TimePoint;

// Places ticks `step` apart from a start `delay` after the balls start moving; withholds the
// next tick while `withhold` is set, as a clock that has not come yet.
class FakeTiming final : public TickTiming {
public:
    bool placesTicks() const override { return places; }
    std::optional<PlacedTick> firstTick(Clock::time_point now) override {
        ++asked;
        if (withhold) {
            return std::nullopt;
        }
        return remember({now + delay, step, ahead});
    }
    std::optional<PlacedTick> tickAfter(const PlacedTick& previous, Clock::time_point) override {
        ++asked;
        if (withhold) {
            return std::nullopt;
        }
        return remember({previous.due + previous.interval, step, ahead});
    }
    void intervalChosen(std::chrono::milliseconds interval) override { chosen.push_back(interval); }
    void transportChanged(bool running, Clock::time_point) override {
        transport.push_back(running);
    }

    PlacedTick remember(PlacedTick tick) {
        placed.push_back(tick);
        return tick;
    }

    bool places = true;
    bool withhold = false;
    int asked = 0;
    std::chrono::nanoseconds delay = 30ms;
    std::chrono::nanoseconds step = 20ms;
    std::chrono::nanoseconds ahead{};
    std::vector<PlacedTick> placed;
    std::vector<std::chrono::milliseconds> chosen;
    std::vector<bool> transport;
};

// Whether the first `count` ticks run were the ones placed.
bool ranAsPlaced(const testing::TickRecorder& ran, const std::vector<PlacedTick>& placed,
                 std::size_t count) {
    if (ran.dues.size() < count || placed.size() < count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (ran.dues[i] != placed[i].due || ran.intervals[i] != placed[i].interval) {
            return false;
        }
    }
    return true;
}

class PlacedTicksTest : public ::testing::Test {
protected:
    PlacedTicksTest() {
        session.load();
        session.setTickTiming(&timing);
    }
    ~PlacedTicksTest() override { session.setTickTiming(nullptr); }

    // Runs the session for `span`, each wake-up `lateness` after the time it asked for, as a
    // busy machine wakes a thread.
    void runFor(std::chrono::nanoseconds span, std::chrono::nanoseconds lateness = {}) {
        const TimePoint end = clock.now() + span;
        while (const auto wake = session.nextWakeUp()) {
            const TimePoint at = std::max(clock.now(), *wake + lateness);
            if (at > end) {
                break;
            }
            clock.set(at);
            session.runDue(at);
        }
        clock.set(end);
    }

    SteppedClock clock;
    testing::TickRecorder midi{clock};
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
    FakeTiming timing;
};

TEST_F(PlacedTicksTest, TicksRunAtTheirPlacedTimesWithTheirDueTimes) {
    clock.set(TimePoint(1s));
    session.setRunning(true);
    EXPECT_TRUE(session.form().timer().enabled);
    EXPECT_EQ(timing.transport, std::vector<bool>{true});
    runFor(200ms, 3ms);
    ASSERT_GE(midi.dues.size(), 5u);
    EXPECT_TRUE(ranAsPlaced(midi, timing.placed, midi.dues.size()));
    EXPECT_EQ(midi.dues.front(), TimePoint(1s) + timing.delay);
    for (std::size_t i = 0; i < midi.dues.size(); ++i) {
        // Never early: a tick run before its placed time would rush the beat.
        EXPECT_GE(midi.ranAt[i], midi.dues[i]);
    }
    session.setRunning(true); // already running: nothing changes
    EXPECT_EQ(timing.transport, std::vector<bool>{true});
    session.setRunning(false);
    EXPECT_EQ(session.form().captions().command1, "Start");
    const std::size_t ticksAtStop = midi.dues.size();
    runFor(100ms);
    EXPECT_EQ(midi.dues.size(), ticksAtStop);
    EXPECT_EQ(midi.transport, (std::vector<bool>{true, false}));
}

TEST_F(PlacedTicksTest, ATickRunsAheadOfItsDueTimeWhenPlacedSo) {
    // Its messages stay due at the placed time; they only reach the output earlier.
    timing.ahead = 40ms;
    timing.delay = 60ms;
    timing.step = 100ms;
    session.setRunning(true);
    // Woken before its time, the session runs nothing.
    session.runDue(*session.nextWakeUp() - 1ms);
    EXPECT_TRUE(midi.dues.empty());
    runFor(400ms);
    ASSERT_GE(midi.dues.size(), 4u);
    EXPECT_TRUE(ranAsPlaced(midi, timing.placed, 4));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(midi.ranAt[i], midi.dues[i] - timing.ahead);
    }
}

TEST_F(PlacedTicksTest, ATickNotYetKnownIsAskedForAgainEveryMillisecond) {
    timing.withhold = true;
    session.setRunning(true);
    runFor(80ms);
    EXPECT_TRUE(midi.dues.empty());
    EXPECT_GE(timing.asked, 80);
    EXPECT_LE(timing.asked, 82);
    timing.withhold = false;
    runFor(100ms);
    ASSERT_GE(midi.dues.size(), 2u);
    EXPECT_TRUE(ranAsPlaced(midi, timing.placed, 2));
}

TEST_F(PlacedTicksTest, TheOwnTimerTakesOverWhenNothingPlacesTheTicks) {
    session.setRunning(true);
    runFor(80ms);
    ASSERT_GE(midi.dues.size(), 2u);
    timing.places = false;
    session.tickTimingChanged();
    const std::size_t placedSoFar = timing.placed.size();
    const std::size_t ticksSoFar = midi.dues.size();
    runFor(160ms);
    EXPECT_EQ(midi.dues.size(), ticksSoFar + 3);
    EXPECT_EQ(timing.placed.size(), placedSoFar);
    // The form's interval, 50 ms at start-up.
    EXPECT_EQ(midi.intervals.back(), std::chrono::nanoseconds(50ms));
}

TEST_F(PlacedTicksTest, TheChosenIntervalIsPassedOn) {
    // A press on the tempo strip's middle gives 150 ms, whether or not the balls move.
    session.apply(Action::mouseDown(ControlId::tempo, -1, {leftButton, 727.5f, 50.0f}));
    ASSERT_EQ(timing.chosen.size(), 1u);
    EXPECT_EQ(timing.chosen.back(), std::chrono::milliseconds(session.form().timer().interval));
    EXPECT_EQ(timing.chosen.back(), 150ms);
}

TEST_F(PlacedTicksTest, AnIntervalFollowedFromOutsideIsNotPassedBackAsAChoice) {
    // A shared tempo sets the form's interval; proposing it back would feed the session its
    // own tempo, rounded.
    session.setTickInterval(155);
    EXPECT_EQ(session.form().timer().interval, 155);
    session.setRunning(true);
    session.setRunning(false);
    EXPECT_TRUE(timing.chosen.empty());
    // With nothing placing the ticks, the own timer ticks at the followed interval.
    timing.places = false;
    session.tickTimingChanged();
    session.setRunning(true);
    EXPECT_EQ(session.tickClock().ownTimerInterval(), 155ms);
}

} // namespace
} // namespace zumbrel
