/*
 * Splits MIDI words into note starts and note ends, so that a source can skip the starts alone.
 */
#include "audio/sound_source.h"

#include "base/midi_bytes.h"

namespace zumbrel {

bool isNoteOn(std::uint32_t word) {
    return midi::kindOf(word) == midi::noteOn && ((word >> 16) & 0xFF) != 0;
}

bool isNoteOff(std::uint32_t word) {
    return midi::kindOf(word) == midi::noteOff ||
           (midi::kindOf(word) == midi::noteOn && ((word >> 16) & 0xFF) == 0);
}

void SoundSource::skip(std::uint32_t word) {
    // A note-on with velocity 0 counts as an end and still reaches play().
    if (!isNoteOn(word)) {
        play(word);
    }
}

} // namespace zumbrel
