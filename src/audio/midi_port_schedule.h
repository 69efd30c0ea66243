#pragma once

#include "audio/audio_driver.h"
#include "audio/message_queue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace zumbrel {

// What goes out on a driver's MIDI port, on one time line: every message the renderer applies
// (notes, program changes, the Silence sweep), each at its frame, and MIDI clock, Start and
// Stop, each at the frame of its due time. Clocks never reach the synthesiser.
//
// Events go out in the order they were sent and in frame order, as the port requires: a Stop
// never overtakes the clocks sent before it. A clock a little late (the sender woke late) goes
// out at once, so that gear that follows keeps its place; but clocks that fell due while the
// stream stood still or had not started are not sent in a burst when it runs again: of those
// far overdue together only the last goes out, and the others are counted as dropped, as are
// clocks beyond the queue. A period's port holds only so much (the Silence
// sweep is two thousand messages): what does not fit goes out at the start of the next period.
class MidiPortSchedule {
public:
    static constexpr std::size_t clockCapacity = 1024;
    static constexpr std::size_t blockCapacity = 8192;
    // The frame of a due time on the renderer's time line.
    using FrameOf = std::function<std::int64_t(std::int64_t dueNanos)>;

    // Sending side: a clock, Start or Stop due at `dueNanos`; false (and counted) when full.
    bool postClock(std::int64_t dueNanos, std::uint32_t word);

    // Rendering side, from the renderer's tap during a block; a frame beyond the block waits
    // for the block that holds it.
    void collect(std::uint32_t word, std::int64_t frame);
    // Rendering side, once the block of `frames` frames from `blockStart` has been rendered:
    // writes the block's messages and clocks that fit. After the time line jumped (a stall, a
    // new stream), clocks later than `lateLimit` frames are dropped but the last; give 0 as
    // the limit otherwise.
    void writeBlock(MidiPortBlock& port, std::int64_t blockStart, int frames,
                    const FrameOf& frameOf, int lateLimit);
    // Rendering side, while no port runs: clocks due by `nowNanos` are dropped, as is what
    // was waiting for room.
    void skipUntil(std::int64_t nowNanos);

    // Whether nothing is left to go out (exact when the rendering side is idle).
    bool idle() const;
    std::uint64_t droppedClocks() const { return droppedClocks_.load(); }

private:
    struct Event {
        std::int64_t frame = 0;
        std::uint32_t word = 0;
    };
    std::size_t takeDueClocks(std::int64_t blockEnd, std::int64_t blockStart,
                              const FrameOf& frameOf, int lateLimit);
    void queueInOrder(std::size_t clockCount);
    void wait(const Event& event);

    MessageQueue<clockCapacity> clockQueue_;
    std::array<Event, blockCapacity> notes_{};
    std::array<Event, clockCapacity> clocks_{};
    std::array<Event, 2 * blockCapacity> waiting_{};
    std::size_t noteCount_ = 0;
    std::size_t waitingStart_ = 0;
    std::size_t waitingCount_ = 0;
    std::int64_t lastClockFrame_ = 0;
    std::atomic<std::size_t> waitingShown_{0};
    std::atomic<std::uint64_t> droppedClocks_{0};
};

} // namespace zumbrel
