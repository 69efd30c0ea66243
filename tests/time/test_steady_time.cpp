#include "time/steady_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zumbrel {
namespace {

// A stream counts its frames from when it opened; its count turned into time stays exact
// however long it plays (sixty days of frames times a billion overflow 64 bits), and a count
// back is truncated toward zero as before.
TEST(SteadyTime, FramesBecomeNanosecondsForAsLongAsAStreamPlays) {
    constexpr std::int64_t second = 1'000'000'000;
    const std::int64_t sixtyDays = std::int64_t{60} * 24 * 3600;
    EXPECT_EQ(nanosOfFrames(sixtyDays * 48000 + 24000, 48000), sixtyDays * second + second / 2);
    EXPECT_EQ(nanosOfFrames(1, 48000), 20833);
    EXPECT_EQ(nanosOfFrames(-1, 48000), -20833);
    EXPECT_EQ(nanosOfFrames(-48001, 48000), -second - 20833);
}

} // namespace
} // namespace zumbrel
