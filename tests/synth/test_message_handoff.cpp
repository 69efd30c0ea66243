/*
 * Checks a gate that keeps offered messages while closed, replays them to a callback on opening
 * and passes later ones on. Each test records the callback's messages in a vector, so their order
 * and number show what was kept, dropped or overtaken. The last test offers from one thread and
 * opens from another.
 */
#include "message_handoff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

namespace zumbrel {
namespace {

class MessageHandoffTest : public ::testing::Test {
protected:
    // Declared before the handoff, whose callback appends to it: members are built in this order
    // and destroyed in reverse, so the vector outlives the callback.
    std::vector<std::uint32_t> played;
    MessageHandoff handoff{[this](std::uint32_t message) { played.push_back(message); }, 4};
};

TEST_F(MessageHandoffTest, KeepsMessagesUntilOpenThenPlaysThemInOrder) {
    handoff.offer(1);
    handoff.offer(2);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(handoff.keptCount(), 2u);
    EXPECT_FALSE(handoff.isOpen());

    handoff.open();
    EXPECT_TRUE(handoff.isOpen());
    EXPECT_EQ(played, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(handoff.keptCount(), 0u);

    handoff.offer(3);
    handoff.open(); // a second open replays nothing
    EXPECT_EQ(played, (std::vector<std::uint32_t>{1, 2, 3}));
}

// With a limit of 4, the earliest messages are kept and 5 and 6 are lost; 7 comes after the
// opening, when the limit no longer counts.
TEST_F(MessageHandoffTest, DropsMessagesBeyondTheLimitBeforeOpen) {
    for (std::uint32_t message = 1; message <= 6; ++message) {
        handoff.offer(message);
    }
    handoff.open();
    handoff.offer(7);
    EXPECT_EQ(played, (std::vector<std::uint32_t>{1, 2, 3, 4, 7}));
}

TEST_F(MessageHandoffTest, WaitOpenTimesOutUntilAnotherThreadOpens) {
    EXPECT_FALSE(handoff.waitOpen(std::chrono::milliseconds(5)));
    std::thread opener([this] { handoff.open(); });
    // Must be true even if the other thread opened before this wait began.
    EXPECT_TRUE(handoff.waitOpen(std::chrono::seconds(10)));
    opener.join();
}

// The event thread keeps sending while the loader opens the gate: nothing may be lost or
// overtaken, wherever the opening falls.
TEST(MessageHandoffRace, OpeningDuringASteadyStreamKeepsEveryMessageInOrder) {
    constexpr std::uint32_t count = 20000;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint32_t> played;
        played.reserve(count);
        // The limit equals the whole stream, so even an opening after the last offer drops
        // nothing.
        MessageHandoff handoff([&played](std::uint32_t message) { played.push_back(message); },
                               count);
        std::thread sender([&handoff] {
            for (std::uint32_t message = 0; message < count; ++message) {
                handoff.offer(message);
            }
        });
        // The delay grows from 0 to 950 microseconds over the rounds, to move the opening along
        // the stream.
        std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
        handoff.open();
        // The vector has no lock, so it is read only once the sender has finished.
        sender.join();

        std::vector<std::uint32_t> expected(count);
        std::iota(expected.begin(), expected.end(), 0u);
        ASSERT_EQ(played, expected) << "round " << round;
    }
}

} // namespace
} // namespace zumbrel
