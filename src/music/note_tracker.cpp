/*
 * Counts the notes left sounding by a stream of messages and produces the note-offs that end them.
 * Closing a recording runs its messages through a fresh tracker in their stored order, then
 * appends what the tracker still holds.
 */
#include "music/note_tracker.h"

#include "base/midi_bytes.h"
#include "music/midi_backend.h"

#include <algorithm>

namespace zumbrel {

void NoteTracker::track(std::uint32_t word) {
    const ChannelMessage message = decodeShortMessage(word);
    if (!message.valid || (message.kind() != midi::noteOn && message.kind() != midi::noteOff)) {
        return;
    }
    // Decoding has limited the key to 127 and the channel to 15, so the index stays inside the
    // table.
    std::uint32_t& count = counts_[message.channel() * keys + message.data1];
    if (message.kind() == midi::noteOn && message.data2 > 0) {
        // A note-on with velocity 0 fails this test and counts as a release. A release without a
        // matching note must not lower an unsigned zero, which would wrap to a huge count.
        ++count;
    } else if (count > 0) {
        --count;
    }
}

std::vector<std::uint32_t> NoteTracker::closingNoteOffs() const {
    std::vector<std::uint32_t> offs;
    for (std::uint32_t channel = 0; channel < 16; ++channel) {
        for (std::uint32_t key = 0; key < keys; ++key) {
            const std::uint32_t word = (midi::noteOff | channel) | (key << 8);
            offs.insert(offs.end(), counts_[channel * keys + key], word);
        }
    }
    return offs;
}

bool NoteTracker::anySounding() const {
    return std::any_of(counts_.begin(), counts_.end(), [](std::uint32_t n) { return n > 0; });
}

std::vector<TimedMessage> withNotesClosed(std::vector<TimedMessage> messages,
                                          std::int64_t endTime) {
    NoteTracker tracker;
    for (const TimedMessage& message : messages) {
        tracker.track(message.word);
        // With an end of 500 and a last message at 620, the note-offs are stamped 620, so none
        // precedes a note it closes.
        endTime = std::max(endTime, message.time);
    }
    for (const std::uint32_t off : tracker.closingNoteOffs()) {
        messages.push_back({endTime, off});
    }
    return messages;
}

} // namespace zumbrel
