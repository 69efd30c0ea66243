// The inbox between the sound server's thread and the window's: messages come out in order,
// and one that finds it full is dropped and counted, never waited for.
#include "time/clock_inbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace zumbrel {
namespace {

TEST(ClockInboxTest, KeepsOrderAndCountsWhatDidNotFit) {
    ClockInbox inbox;
    for (std::size_t i = 0; i + 1 < ClockInbox::capacity; ++i) {
        ASSERT_TRUE(inbox.push({static_cast<std::int64_t>(i), 0xF8}));
    }
    EXPECT_FALSE(inbox.push({-1, 0xFC}));
    EXPECT_EQ(inbox.overflows(), 1u);
    for (std::size_t i = 0; i + 1 < ClockInbox::capacity; ++i) {
        const auto message = inbox.pop();
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->nanos, static_cast<std::int64_t>(i));
    }
    EXPECT_FALSE(inbox.pop().has_value());
    EXPECT_TRUE(inbox.push({7, 0xFA})); // room again
    EXPECT_EQ(inbox.pop()->status, 0xFA);
}

// One thread pushes while another takes: every message arrives once, in order.
TEST(ClockInboxTest, CarriesEveryMessageFromOneThreadToAnother) {
    ClockInbox inbox;
    constexpr std::int64_t count = 50000;
    std::thread producer([&inbox] {
        for (std::int64_t i = 0; i < count;) {
            if (inbox.push({i, 0xF8})) {
                ++i;
            }
        }
    });
    std::int64_t expected = 0;
    while (expected < count) {
        if (const auto message = inbox.pop()) {
            ASSERT_EQ(message->nanos, expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_FALSE(inbox.pop().has_value());
}

} // namespace
} // namespace zumbrel
