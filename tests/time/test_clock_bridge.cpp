// The bridge between a session's clock and the steady clock: the narrowest reading counts,
// preempted readings are left out, drift is followed smoothly and a jump at once.
#include "time/clock_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using Clock = ClockBridge::Clock;
using Reading = ClockBridge::Reading;

// The session's clock runs `offset` behind the steady clock; a reading brackets it with
// `width`, its other time read at the bracket's middle.
Reading readingAt(std::chrono::nanoseconds steady, std::chrono::nanoseconds offset,
                  std::chrono::nanoseconds width) {
    const Clock::time_point middle{steady};
    return {middle - width / 2,
            std::chrono::duration_cast<std::chrono::microseconds>(steady - offset),
            middle + width / 2};
}

void take(ClockBridge& bridge, std::vector<Reading> readings) {
    bridge.take(readings.data(), static_cast<int>(readings.size()));
}

// The offset the bridge keeps, seen through a conversion.
std::chrono::nanoseconds keptOffset(const ClockBridge& bridge) {
    return bridge.toSteady(std::chrono::microseconds(0)).time_since_epoch();
}

TEST(ClockBridge, TheNarrowestReadingGivesTheOffset) {
    ClockBridge bridge;
    EXPECT_FALSE(bridge.known());
    const auto offset = 7'000'123'000ns;
    // The wide readings are off by their width's skew; the 2 us one is exact.
    take(bridge, {readingAt(100s, offset + 40us, 80us), readingAt(100s + 50us, offset, 2us),
                  readingAt(100s + 90us, offset - 30us, 60us)});
    EXPECT_TRUE(bridge.known());
    EXPECT_EQ(keptOffset(bridge), offset);
    // Both ways, to the microsecond.
    const auto other = std::chrono::microseconds(123'456'789);
    EXPECT_EQ(bridge.toOther(bridge.toSteady(other)), other);
    EXPECT_EQ(bridge.toSteady(other).time_since_epoch(), std::chrono::nanoseconds(other) + offset);
}

TEST(ClockBridge, PreemptedReadingsAreLeftOutOnceAnOffsetIsKnown) {
    ClockBridge bridge;
    take(bridge, {readingAt(100s, 1s, -1us)}); // a bracket that runs backwards: no reading
    EXPECT_FALSE(bridge.known());
    // Without an offset, a rough reading is better than none.
    take(bridge, {readingAt(100s, 1s + 1ms, 3ms)});
    EXPECT_EQ(keptOffset(bridge), 1s + 1ms);
    take(bridge, {readingAt(101s, 1s, 10us)});
    EXPECT_EQ(keptOffset(bridge), 1s + 1ms - ClockBridge::largestStep);
    // Wide: it would pull the offset away.
    take(bridge, {readingAt(102s, 1s + 4ms, 1ms)});
    EXPECT_EQ(keptOffset(bridge), 1s + 1ms - ClockBridge::largestStep);
}

TEST(ClockBridge, DriftIsFollowedSmoothlyAndAJumpAtOnce) {
    ClockBridge bridge;
    take(bridge, {readingAt(100s, 1s, 2us)});
    // 8 us off: half of it at each batch.
    take(bridge, {readingAt(101s, 1s + 8us, 2us)});
    EXPECT_EQ(keptOffset(bridge), 1s + 4us);
    take(bridge, {readingAt(102s, 1s + 8us, 2us)});
    EXPECT_EQ(keptOffset(bridge), 1s + 6us);
    // 2 ms off: no more than the largest step a batch, never a leap that would move a beat.
    take(bridge, {readingAt(103s, 1s + 6us + 2ms, 2us)});
    EXPECT_EQ(keptOffset(bridge), 1s + 6us + ClockBridge::largestStep);
    for (int i = 0; i < 200; ++i) {
        take(bridge, {readingAt(104s + i * 100ms, 1s + 6us + 2ms, 2us)});
    }
    EXPECT_NEAR(static_cast<double>((keptOffset(bridge) - (1s + 6us + 2ms)).count()), 0.0, 1000.0);
    // Beyond what any drift explains: taken at once.
    take(bridge, {readingAt(200s, 1s + 50ms, 2us)});
    EXPECT_EQ(keptOffset(bridge), 1s + 50ms);
}

} // namespace
} // namespace zumbrel
