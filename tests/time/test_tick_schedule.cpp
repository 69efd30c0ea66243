/*
 * Feeds wake-up times to a TickSchedule and checks the due time it hands back for each. A single
 * schedule is kept through each sequence, because every answer depends on the ticks before it. The
 * table covers runs at one fixed interval; the two tests after it cover a restart and a change of
 * interval. Times are offsets from a zero time point, so nothing waits on a real clock.
 */
#include "time/tick_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace zumbrel {
namespace {

using std::chrono::milliseconds;
using Clock = TickSchedule::Clock;

struct ScheduleCase {
    const char* name;
    std::vector<int> firedAt; // ms after the start; the interval is 50 ms throughout
    // One entry for each wake-up, in the same order; a differing count fails the comparison too.
    std::vector<int> dueAt;
};

class TickScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(TickScheduleTest, GivesEachTickItsNominalTime) {
    const ScheduleCase& test = GetParam();
    const Clock::time_point start{};
    TickSchedule schedule;
    std::vector<int> due;
    for (int fired : test.firedAt) {
        const auto time = schedule.next(start + milliseconds(fired), milliseconds(50));
        due.push_back(
            static_cast<int>(std::chrono::duration_cast<milliseconds>(time - start).count()));
    }
    EXPECT_EQ(due, test.dueAt);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TickScheduleTest,
    ::testing::Values(
        ScheduleCase{"WakeUpJitterIsIgnored", {0, 53, 101, 158, 200}, {0, 50, 100, 150, 200}},
        ScheduleCase{"AnEarlyWakeUpKeepsTheGrid", {0, 47, 100}, {0, 50, 100}},
        // 180 is 80 ms after the tick due at 100: more than an interval late, so the grid
        // starts again there instead of sending two ticks' notes in a rush.
        ScheduleCase{"AStallStartsTheGridAgain", {0, 50, 180, 231}, {0, 50, 180, 230}},
        ScheduleCase{"ALateTickWithinAnIntervalStaysOnTheGrid", {0, 99}, {0, 50}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

TEST(TickSchedule, RestartTakesTheNextTickAsItComes) {
    TickSchedule schedule;
    const Clock::time_point start{};
    schedule.next(start, milliseconds(50));
    schedule.next(start + milliseconds(50), milliseconds(50));
    schedule.restart();
    EXPECT_EQ(schedule.next(start + milliseconds(73), milliseconds(50)), start + milliseconds(73));
    // The restart anchors the grid at 73, so the next tick is due at 73 + 50 = 123 although it
    // fires at 125.
    EXPECT_EQ(schedule.next(start + milliseconds(125), milliseconds(50)),
              start + milliseconds(123));
}

TEST(TickSchedule, ANewIntervalCountsFromThePreviousDueTime) {
    TickSchedule schedule;
    const Clock::time_point start{};
    schedule.next(start, milliseconds(50));
    // The previous due time 0 plus the new 20 ms gives 20; the old interval would have given 50.
    EXPECT_EQ(schedule.next(start + milliseconds(21), milliseconds(20)), start + milliseconds(20));
}

} // namespace
} // namespace zumbrel
