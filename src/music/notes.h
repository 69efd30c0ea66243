#pragma once

#include "music/midi_out.h"
#include "music/music_state.h"
#include "music/tables.h"
#include "playfield/ball.h"

#include <cstdint>

namespace zumbrel {

// Everything a bounce reads and the output it plays to.
struct NoteContext {
    const MusicState& music;
    const ScaleTable& scales;
    const ChordTable& chords;
    MidiOut& midi;
};

// Moves `note` to the nearest member of `scale` in `direction`, the scale transposed by `shift`.
std::int16_t quantise(std::int16_t note, std::int16_t scale, std::int16_t direction,
                      std::int16_t shift, const ScaleTable& scales);

std::int16_t pitchFromHeight(std::int16_t y, std::int16_t direction, const NoteContext& context);

void playSingle(std::int16_t note, std::int16_t channel, std::int16_t velocity,
                const NoteContext& context);
void playChord(std::int16_t root, std::int16_t scale, std::int16_t chordNumber,
               std::int16_t channel, std::int16_t velocity, const NoteContext& context);

// What a voice plays when it bounces: the Solo release, then a note or a chord from its height.
void playBounce(Ball& ball, const NoteContext& context);

} // namespace zumbrel
