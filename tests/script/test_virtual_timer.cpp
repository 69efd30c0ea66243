/*
 * Checks a timer whose clock moves only when the test advances it, so tick times can be compared
 * to the millisecond. The fixture holds the settings that the timer reads; change() edits them,
 * then calls followSettings() so that the timer takes note. Ticks run inside advanceBy() or
 * advanceTicks(): each records now() first, then runs onTick, which may edit the settings itself.
 */
#include "shells/script/virtual_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zumbrel::script {
namespace {

// A timer over settings that the test changes as a handler would, recording tick times.
struct TimerFixture : ::testing::Test {
    TimerState settings;
    std::vector<std::int64_t> ticks;
    std::function<void()> onTick;
    // Declared last because it is built from settings, and its callback uses ticks and onTick.
    VirtualTimer timer{settings, [this] {
                           ticks.push_back(timer.now());
                           if (onTick) {
                               onTick();
                           }
                       }};

    void change(bool enabled, std::int32_t interval) {
        settings.enabled = enabled;
        settings.interval = interval;
        timer.followSettings();
    }
};

TEST_F(TimerFixture, DisabledTimerOnlyMovesTheClock) {
    timer.advanceBy(1000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(timer.now(), 1000);
    EXPECT_FALSE(timer.running());
}

TEST_F(TimerFixture, FirstTickComesOneIntervalAfterEnablingAndTheLastMillisecondCounts) {
    timer.advanceBy(30);
    change(true, 50);
    // Enabled at 30, the first tick is due at 80: this stops at 79, one millisecond short.
    timer.advanceBy(49);
    EXPECT_TRUE(ticks.empty());
    timer.advanceBy(1);
    timer.advanceBy(100);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{80, 130, 180}));
    EXPECT_EQ(timer.now(), 180);
}

TEST_F(TimerFixture, NewIntervalWhileRunningRestartsTheCountdownFromTheChange) {
    change(true, 50);
    timer.advanceBy(70); // tick at 50, then 20 ms into the next countdown
    change(true, 100);
    timer.advanceBy(250);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50, 170, 270}));
}

TEST_F(TimerFixture, SameIntervalAgainLeavesTheCountdownAlone) {
    change(true, 50);
    timer.advanceBy(30);
    change(true, 50);
    timer.advanceBy(20);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50}));
}

TEST_F(TimerFixture, StopAndStartBeginAFreshCountdown) {
    change(true, 50);
    timer.advanceBy(40);
    change(false, 50);
    timer.advanceBy(100);
    change(true, 50);
    // Enabled again at 140; the 10 ms left over at the stop would have given 150.
    timer.advanceBy(60);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{190}));
}

TEST_F(TimerFixture, IntervalZeroGivesNoTicksUntilANonZeroIntervalIsSet) {
    change(true, 0);
    timer.advanceBy(500);
    EXPECT_FALSE(timer.running());
    EXPECT_TRUE(ticks.empty());
    change(true, 20);
    timer.advanceBy(40);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{520, 540}));
}

TEST_F(TimerFixture, ChangesMadeByATickApplyFromThatTick) {
    change(true, 50);
    // No followSettings() here: the timer picks up the edit after the handler, so 60 and 70 follow
    // 50.
    onTick = [this] { settings.interval = 10; };
    timer.advanceBy(75);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{50, 60, 70}));
}

TEST_F(TimerFixture, AdvanceTicksCountsTicksAndStopsWhenTheTimerStops) {
    change(true, 30);
    timer.advanceBy(10);
    ASSERT_TRUE(timer.advanceTicks(3));
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{30, 60, 90}));
    EXPECT_EQ(timer.now(), 90);

    // The running tick is already in ticks, so the fifth, at 150, clears enabled and ends the call
    // early.
    onTick = [this] { settings.enabled = ticks.size() < 5; };
    EXPECT_FALSE(timer.advanceTicks(10));
    EXPECT_EQ(ticks.size(), 5u);
}

} // namespace
} // namespace zumbrel::script
