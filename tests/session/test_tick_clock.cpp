// When the own timer's ticks are due, on a clock the test moves: a tick is due one interval
// after the timer is enabled, after the interval changes while it runs, or after the previous
// tick; an interval of 0 gives no ticks; a late wake-up runs one tick, due at its nominal
// time, and never a rush of late ones.
#include "session/tick_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using TimePoint = TickClock::TimePoint;

std::int64_t millisecondsOf(TimePoint time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

class TransportBackend final : public MidiBackend {
public:
    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t) override {}
    void transportChanged(bool running, DueTime) override { transport.push_back(running); }
    std::vector<bool> transport;
};

// The timer's settings, changed as a handler or a tick changes them, and the tick clock run
// as the session runs it: at each wake-up, the tick that is due, then the settings followed.
struct TickClockTest : ::testing::Test {
    TimerState settings;
    TransportBackend output;
    TickClock clock{settings, output};
    TimePoint now{};
    std::vector<std::int64_t> ticks; // when each ran, in milliseconds
    std::vector<std::int64_t> dues;
    std::function<void()> onTick;

    void change(bool enabled, std::int32_t interval) {
        settings.enabled = enabled;
        settings.interval = interval;
        clock.follow(now);
    }

    void runAt(TimePoint time) {
        now = time;
        if (const auto tick = clock.takeDue(now)) {
            ticks.push_back(millisecondsOf(now));
            dues.push_back(millisecondsOf(tick->due));
            if (onTick) {
                onTick();
            }
            clock.follow(now);
        }
    }

    void advanceBy(std::int64_t milliseconds) {
        const TimePoint end = now + std::chrono::milliseconds(milliseconds);
        while (const auto wake = clock.nextWakeUp()) {
            if (*wake > end) {
                break;
            }
            runAt(std::max(*wake, now)); // a wake-up already past runs at once
        }
        now = end;
    }
};

TEST_F(TickClockTest, ADisabledTimerWakesNothing) {
    advanceBy(1000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_FALSE(clock.nextWakeUp().has_value());
    EXPECT_FALSE(clock.ownTimerInterval().has_value());
}

TEST_F(TickClockTest, TheFirstTickComesOneIntervalAfterEnablingAndTheLastMillisecondCounts) {
    advanceBy(30);
    change(true, 50);
    advanceBy(49);
    EXPECT_TRUE(ticks.empty());
    advanceBy(1);
    advanceBy(100);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{80, 130, 180}));
    EXPECT_EQ(dues, ticks);
    EXPECT_EQ(clock.ownTimerInterval(), 50ms);
}

TEST_F(TickClockTest, ANewIntervalWhileRunningRestartsTheCountdownFromTheChange) {
    change(true, 50);
    advanceBy(70); // a tick at 50, then 20 ms into the next countdown
    change(true, 100);
    advanceBy(250);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50, 170, 270}));
}

TEST_F(TickClockTest, TheSameIntervalAgainLeavesTheCountdownAlone) {
    change(true, 50);
    advanceBy(30);
    change(true, 50);
    advanceBy(20);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50}));
}

TEST_F(TickClockTest, StopAndStartBeginAFreshCountdownAndTellTheOutput) {
    change(true, 50);
    advanceBy(40);
    change(false, 50);
    advanceBy(100);
    change(true, 50);
    advanceBy(60);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{190}));
    EXPECT_EQ(output.transport, (std::vector<bool>{true, false, true}));
}

TEST_F(TickClockTest, IntervalZeroGivesNoTicksUntilANonZeroIntervalIsSet) {
    change(true, 0);
    advanceBy(500);
    EXPECT_FALSE(clock.nextWakeUp().has_value());
    EXPECT_TRUE(ticks.empty());
    change(true, 20);
    advanceBy(40);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{520, 540}));
}

TEST_F(TickClockTest, ChangesMadeByATickApplyFromThatTick) {
    change(true, 50);
    onTick = [this] { settings.interval = 10; };
    advanceBy(75);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50, 60, 70}));
}

// The first tick after a start is due when it runs, each one after it an interval after the
// one before, however late or early its wake-up within an interval; a wake-up later than that
// starts the grid afresh from itself, and the next comes an interval after it: a late tick is
// simply late, never followed by a rush.
TEST_F(TickClockTest, EachTickIsDueOnTheGridOfTheFirstUntilAWakeUpIsAnIntervalLate) {
    change(true, 50);
    runAt(TimePoint(57ms));
    runAt(TimePoint(100ms));
    runAt(TimePoint(230ms)); // 73 ms after its place on the grid
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{57, 100, 230}));
    EXPECT_EQ(dues, (std::vector<std::int64_t>{57, 107, 230}));
    EXPECT_EQ(clock.nextWakeUp(), TimePoint(280ms));
    runAt(TimePoint(279ms)); // early: nothing
    EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(TickClockTest, RunAheadTicksRunBeforeTheirTimeAndStayDueOnTheGrid) {
    clock.setOwnTicksRunAhead(true); // 20 ms, the output rendering nothing early
    change(true, 50);
    EXPECT_EQ(clock.nextWakeUp(), TimePoint(30ms));
    runAt(TimePoint(29ms)); // earlier than the run-ahead: nothing
    runAt(TimePoint(30ms));
    runAt(TimePoint(92ms));  // 12 ms late for its run, still 8 ms ahead of its due time
    runAt(TimePoint(175ms)); // 25 ms late for its due time: the grid holds
    runAt(TimePoint(290ms)); // 90 ms late, beyond an interval: the grid starts over
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{30, 92, 175, 290}));
    EXPECT_EQ(dues, (std::vector<std::int64_t>{50, 100, 150, 290}));
    EXPECT_EQ(clock.nextWakeUp(), TimePoint(320ms));
}

TEST_F(TickClockTest, AnIntervalShorterThanTheRunAheadStillTicksOncePerInterval) {
    clock.setOwnTicksRunAhead(true);
    change(true, 5);
    advanceBy(30);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{0, 0, 0, 0, 5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(dues, (std::vector<std::int64_t>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50}));
}

TEST_F(TickClockTest, TheEndStopsTheTicksForGood) {
    change(true, 50);
    advanceBy(60);
    clock.end();
    change(true, 40);
    advanceBy(200);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50}));
    EXPECT_EQ(output.transport, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace zumbrel
