// What goes out on a MIDI port: messages and clocks in one order, no burst of overdue clocks,
// and what a full port cannot take carried into the next period.
#include "audio/midi_port_schedule.h"
#include "base/midi_bytes.h"
#include "music/midi_out.h"
#include "time/midi_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zumbrel {
namespace {

constexpr int period = 256;
constexpr std::uint32_t clock = midi::timingClock;

// A port that keeps what it is given, up to `room` messages a block.
class RecordingPort final : public MidiPortBlock {
public:
    struct Event {
        std::int64_t frame;
        std::uint8_t status;
        bool operator==(const Event&) const = default;
    };

    bool write(int offset, const std::uint8_t* bytes, std::size_t) override {
        if (writtenThisBlock == room) {
            return false;
        }
        EXPECT_GE(offset, lastOffset) << "offsets must never go back";
        lastOffset = offset;
        ++writtenThisBlock;
        events.push_back({blockStart + offset, bytes[0]});
        return true;
    }

    void startBlock(std::int64_t start) {
        blockStart = start;
        writtenThisBlock = 0;
        lastOffset = 0;
    }

    std::size_t room = std::numeric_limits<std::size_t>::max();
    std::int64_t blockStart = 0;
    std::size_t writtenThisBlock = 0;
    int lastOffset = 0;
    std::vector<Event> events;
};

// Due times are frames here: the time line maps nanosecond n to frame n.
std::int64_t sameFrame(std::int64_t due) {
    return due;
}

class MidiPortScheduleTest : public ::testing::Test {
protected:
    // `jumped`: the time line jumped just before the first block (a stall, a new stream).
    void writeBlocks(int count, bool jumped = false) {
        for (int i = 0; i < count; ++i) {
            port.startBlock(blockStart);
            schedule.writeBlock(port, blockStart, period, sameFrame,
                                jumped && i == 0 ? lateLimit : 0);
            blockStart += period;
        }
    }

    static constexpr int lateLimit = 1440; // 30 ms

    MidiPortSchedule schedule;
    RecordingPort port;
    std::int64_t blockStart = 0;
};

TEST_F(MidiPortScheduleTest, MergesMessagesAndClocksInFrameOrder) {
    schedule.postClock(10, clock);
    schedule.postClock(300, clock);
    schedule.collect(MidiOut::packNote(60, 1, 90, 0), 5);
    schedule.collect(MidiOut::packNote(62, 1, 90, 0), 200);
    writeBlocks(2);
    const std::vector<RecordingPort::Event> expected{
        {5, 0x91}, {10, 0xF8}, {200, 0x91}, {300, 0xF8}};
    EXPECT_EQ(port.events, expected);
    EXPECT_TRUE(schedule.idle());
}

// A message whose frame lies beyond the block it was applied in (the port goes with the
// sound, which the limiter delays) waits for its own block and its place among the clocks.
TEST_F(MidiPortScheduleTest, KeepsAMessageForTheBlockOfItsFrame) {
    schedule.postClock(260, clock);
    schedule.collect(MidiOut::packNote(60, 1, 90, 0), 250);
    schedule.collect(MidiOut::packNote(62, 1, 90, 0), 300);
    writeBlocks(1);
    EXPECT_EQ(port.events, (std::vector<RecordingPort::Event>{{250, 0x91}}));
    EXPECT_FALSE(schedule.idle());
    writeBlocks(1);
    const std::vector<RecordingPort::Event> expected{{250, 0x91}, {260, 0xF8}, {300, 0x91}};
    EXPECT_EQ(port.events, expected);
    EXPECT_TRUE(schedule.idle());
}

// A stall or a server reached only now leaves many clocks far overdue at once: only the last
// goes out, at the block's start, and the rest are counted.
TEST_F(MidiPortScheduleTest, SendsOnlyTheLastOfTheClocksFarOverdueAfterAJump) {
    blockStart = 40 * period;
    for (int i = 0; i < 20; ++i) {
        schedule.postClock(i * 100, clock);
    }
    schedule.postClock(blockStart + 50, clock);
    writeBlocks(1, true);
    const std::vector<RecordingPort::Event> expected{{40 * period, 0xF8}, {40 * period + 50, 0xF8}};
    EXPECT_EQ(port.events, expected);
    EXPECT_EQ(schedule.droppedClocks(), 19U);
}

// Clocks sent late (the sender woke late) go out at once, however late: gear that follows
// keeps its place.
TEST_F(MidiPortScheduleTest, SendsClocksSentLateAtOnce) {
    writeBlocks(40);
    schedule.postClock(blockStart - 3000, clock);
    schedule.postClock(blockStart - 20, clock);
    writeBlocks(1);
    const std::vector<RecordingPort::Event> expected{{40 * period, 0xF8}, {40 * period, 0xF8}};
    EXPECT_EQ(port.events, expected);
    EXPECT_EQ(schedule.droppedClocks(), 0U);
}

// A Stop sent in the middle of a tick goes out after the tick's clocks sent before it, even
// those due later, and Start and Stop are never dropped.
TEST_F(MidiPortScheduleTest, NeverLetsAStopOvertakeTheClocksSentBeforeIt) {
    schedule.postClock(-500, midi::start);
    for (int k = 0; k < 6; ++k) {
        schedule.postClock(100 + 60 * k, clock);
    }
    schedule.postClock(150, midi::stop);
    writeBlocks(3);
    ASSERT_EQ(port.events.size(), 8U);
    EXPECT_EQ(port.events.front().status, 0xFA);
    EXPECT_EQ(port.events.back().status, 0xFC);
    EXPECT_EQ(port.events.back().frame, 400);
}

TEST_F(MidiPortScheduleTest, CarriesWhatAFullPortCannotTakeIntoTheNextPeriods) {
    port.room = 100;
    for (int note = 0; note < 250; ++note) {
        schedule.collect(MidiOut::packNote(note % 120, 1, 0, 1), 0);
    }
    writeBlocks(1);
    EXPECT_EQ(port.events.size(), 100U);
    EXPECT_FALSE(schedule.idle());
    writeBlocks(2);
    EXPECT_EQ(port.events.size(), 250U);
    EXPECT_EQ(port.events.back().frame, 2 * period);
    EXPECT_TRUE(schedule.idle());
}

TEST_F(MidiPortScheduleTest, CountsTheClocksBeyondItsQueueAndThoseDueUnheard) {
    for (std::size_t i = 0; i < MidiPortSchedule::clockCapacity; ++i) {
        schedule.postClock(static_cast<std::int64_t>(i), clock);
    }
    EXPECT_EQ(schedule.droppedClocks(), 1U) << "the queue holds one fewer than its size";
    schedule.skipUntil(10'000);
    EXPECT_EQ(schedule.droppedClocks(), MidiPortSchedule::clockCapacity);
    EXPECT_TRUE(schedule.idle());
}

} // namespace
} // namespace zumbrel
