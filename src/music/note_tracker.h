#pragma once

#include "music/timed_message.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zumbrel {

// Follows the notes a stream of short messages leaves sounding, so that a recording can be
// closed with a note-off for each. Notes are counted per channel and key: a key struck twice
// without a note-off between (Poly mode does that) needs two note-offs before a reader that
// pairs them sees it closed. Controller messages such as All Notes Off silence a synthesiser
// but close nothing in a file, so they change no count. Words MIDI cannot express are ignored.
class NoteTracker {
public:
    void track(std::uint32_t word);
    // One note-off (velocity 0) per sounding note, by channel and then key.
    std::vector<std::uint32_t> closingNoteOffs() const;
    bool anySounding() const;

private:
    static constexpr int keys = 128;
    std::array<std::uint32_t, 16 * keys> counts_{};
};

// The messages followed by a note-off at `endTime` for every note they leave sounding.
std::vector<TimedMessage> withNotesClosed(std::vector<TimedMessage> messages, std::int64_t endTime);

} // namespace zumbrel
