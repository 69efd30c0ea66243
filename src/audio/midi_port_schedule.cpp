/*
 * Turns timed MIDI words into bytes at frame offsets within a port's block. Messages given to
 * collect() and clocks given to postClock() meet in writeBlock(), which merges them by frame into
 * one waiting ring and writes from its front until the port refuses a write or the next event lies
 * in a later block. What is left stays in the ring for the next call, so a block's messages must
 * be collected before its writeBlock(). skipUntil() empties this state without writing.
 */
#include "audio/midi_port_schedule.h"

#include "base/midi_bytes.h"
#include "music/midi_backend.h"
#include "time/midi_clock.h"

#include <algorithm>
#include <limits>

namespace zumbrel {

namespace {

// The bytes a word takes on the MIDI port: 0 for a word MIDI cannot express.
std::size_t midiBytes(std::uint32_t word, std::array<std::uint8_t, 3>& bytes) {
    if (midi::isRealtime(word)) {
        bytes[0] = static_cast<std::uint8_t>(word);
        return 1;
    }
    const ChannelMessage message = decodeShortMessage(word);
    if (!message.valid) {
        return 0;
    }
    bytes = {message.status, message.data1, message.data2};
    // The status byte and its data bytes: 3 for a note-on, 2 for a program change.
    return 1 + static_cast<std::size_t>(message.dataBytes);
}

bool isTimingClock(std::uint32_t word) {
    return word == midi::timingClock;
}

} // namespace

bool MidiPortSchedule::postClock(std::int64_t dueNanos, std::uint32_t word) {
    if (clockQueue_.push({dueNanos, word})) {
        return true;
    }
    droppedClocks_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void MidiPortSchedule::collect(std::uint32_t word, std::int64_t frame) {
    if (noteCount_ < notes_.size()) {
        notes_[noteCount_++] = {frame, word};
    } else {
        wait({frame, word});
    }
}

// The clocks due before the block's end, in the order sent, at frames that never go back.
std::size_t MidiPortSchedule::takeDueClocks(std::int64_t blockEnd, std::int64_t blockStart,
                                            const FrameOf& frameOf, int lateLimit) {
    // A limit of zero or less turns the dropping off, since no frame lies below the lowest 64-bit
    // value.
    const std::int64_t tooLate =
        lateLimit > 0 ? blockStart - lateLimit : std::numeric_limits<std::int64_t>::min();
    std::size_t count = 0;
    while (count < clocks_.size()) {
        const std::optional<ScheduledMessage> next = clockQueue_.front();
        if (!next) {
            break;
        }
        const std::int64_t frame = frameOf(next->dueNanos);
        // The clock has only been looked at so far, so one for a later block stays queued.
        if (frame >= blockEnd) {
            break;
        }
        clockQueue_.pop();
        if (frame < tooLate && isTimingClock(next->word)) {
            // Far too late: only the last of a run of them is sent.
            const std::optional<ScheduledMessage> after = clockQueue_.front();
            // With blockStart 1000 and lateLimit 480, tooLate is 520: of timing clocks at frames
            // 100, 200 and 300, the first two are dropped and the third is sent. Any other word
            // between them ends the run and is kept.
            if (after && isTimingClock(after->word) && frameOf(after->dueNanos) < tooLate) {
                droppedClocks_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
        }
        // A clock at 990 in a block starting at 1000 moves up to 1000; one at 1003 following one
        // at 1005 moves to 1005.
        lastClockFrame_ = std::max({frame, blockStart, lastClockFrame_});
        clocks_[count++] = {lastClockFrame_, next->word};
    }
    return count;
}

void MidiPortSchedule::wait(const Event& event) {
    if (waitingCount_ < waiting_.size()) {
        // Behind any that waits for a later frame (one kept from an earlier block).
        std::size_t place = waitingCount_++;
        // The strict comparison keeps equal frames in order of arrival: adding 200 to 100, 200,
        // 300 moves only the 300.
        while (place > 0 &&
               waiting_[(waitingStart_ + place - 1) % waiting_.size()].frame > event.frame) {
            waiting_[(waitingStart_ + place) % waiting_.size()] =
                waiting_[(waitingStart_ + place - 1) % waiting_.size()];
            --place;
        }
        waiting_[(waitingStart_ + place) % waiting_.size()] = event;
    } else if (midi::isRealtime(event.word)) {
        droppedClocks_.fetch_add(1, std::memory_order_relaxed);
    }
}

// The block's messages and clocks join those waiting for room, in frame order.
void MidiPortSchedule::queueInOrder(std::size_t clockCount) {
    std::size_t n = 0;
    std::size_t c = 0;
    while (n < noteCount_ || c < clockCount) {
        // At equal frames the message goes before the clock.
        const bool takeClock =
            n == noteCount_ || (c < clockCount && clocks_[c].frame < notes_[n].frame);
        wait(takeClock ? clocks_[c++] : notes_[n++]);
    }
    noteCount_ = 0;
}

void MidiPortSchedule::writeBlock(MidiPortBlock& port, std::int64_t blockStart, int frames,
                                  const FrameOf& frameOf, int lateLimit) {
    queueInOrder(takeDueClocks(blockStart + frames, blockStart, frameOf, lateLimit));
    int lastOffset = 0;
    while (waitingCount_ > 0) {
        const Event& event = waiting_[waitingStart_];
        if (event.frame >= blockStart + frames) {
            break; // its frame lies in a later block
        }
        std::array<std::uint8_t, 3> bytes{};
        const std::size_t size = midiBytes(event.word, bytes);
        const int offset = static_cast<int>(
            std::clamp<std::int64_t>(event.frame - blockStart, lastOffset, frames - 1));
        // A refused event stays at the front and is tried first in the next block, where its
        // negative offset becomes 0. A word without bytes is simply removed.
        if (size > 0 && !port.write(offset, bytes.data(), size)) {
            break;
        }
        lastOffset = offset;
        waitingStart_ = (waitingStart_ + 1) % waiting_.size();
        --waitingCount_;
    }
    // idle() reads this atomic copy, as waitingCount_ itself is a plain count belonging to the
    // writing side.
    waitingShown_.store(waitingCount_, std::memory_order_release);
}

void MidiPortSchedule::skipUntil(std::int64_t nowNanos) {
    while (const std::optional<ScheduledMessage> next = clockQueue_.front()) {
        if (next->dueNanos > nowNanos) {
            break;
        }
        clockQueue_.pop();
        droppedClocks_.fetch_add(1, std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < waitingCount_; ++i) {
        if (midi::isRealtime(waiting_[(waitingStart_ + i) % waiting_.size()].word)) {
            droppedClocks_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    noteCount_ = 0;
    waitingCount_ = 0;
    // Otherwise, if frames began again from a lower number, new clocks would be held at the old,
    // higher frame.
    lastClockFrame_ = 0;
    waitingShown_.store(0, std::memory_order_release);
}

bool MidiPortSchedule::idle() const {
    return clockQueue_.empty() && waitingShown_.load(std::memory_order_acquire) == 0;
}

} // namespace zumbrel
