#include "music/notes.h"

#include "playfield/number_rules.h"

#include <cmath>
#include <cstdlib>

namespace zumbrel {

namespace {

// Twelve values in a row meet every entry of a scale row, so a search that has looked at twelve
// has nothing more to find.
constexpr int longestSearch = 12;

} // namespace

std::int16_t quantise(std::int16_t note, std::int16_t scale, std::int16_t direction,
                      std::int16_t shift, const ScaleTable& scales) {
    if (scale <= 0 || scale >= static_cast<std::int16_t>(scales.size())) {
        return note;
    }
    std::int16_t n = toInt16(note + shift);
    if (n < 1) {
        n = toInt16(n + 12);
    }
    // Loaded scales have a member at entry 1, so their searches end within twelve values. A scale
    // outside the table, a row without members or a value below it leaves the note as it is instead
    // of searching forever or reading outside the table.
    for (int looked = 0; looked < longestSearch; ++looked) {
        if (n < 0) {
            return note;
        }
        if (scales[static_cast<std::size_t>(scale)][static_cast<std::size_t>(n % 12)] != 0) {
            return toInt16(n - shift);
        }
        n = toInt16(n + direction);
    }
    return note;
}

std::int16_t pitchFromHeight(std::int16_t y, std::int16_t direction, const NoteContext& context) {
    const auto base = static_cast<std::int16_t>(std::floor(110.0 - y / 40.0));
    const std::int16_t shift = toInt16(context.music.keyShift + context.music.keyBarShift);
    return quantise(base, context.music.currentScale, direction, shift, context.scales);
}

void playSingle(std::int16_t note, std::int16_t channel, std::int16_t velocity,
                const NoteContext& context) {
    const std::int16_t n =
        toInt16(std::abs(toInt16(note + context.music.pitchOffset + context.music.offsetBarShift)));
    context.midi.sendNote(n, channel, velocity, 0);
}

void playChord(std::int16_t root, std::int16_t scale, std::int16_t chordNumber,
               std::int16_t channel, std::int16_t velocity, const NoteContext& context) {
    // A chord number outside the table is silent.
    if (scale < 0 || scale > 5 || chordNumber < 0 || chordNumber > 6) {
        return;
    }
    const ChordShape& shape = context.chords[scale][chordNumber];
    const std::int16_t shift = toInt16(context.music.keyShift + context.music.keyBarShift);
    for (std::size_t slot = 0; slot < 5; ++slot) {
        std::int16_t n = toInt16(shape[slot] + root);
        n = toInt16(quantise(n, scale, -1, shift, context.scales) + context.music.pitchOffset +
                    context.music.offsetBarShift);
        context.midi.sendNote(n, channel, velocity, 0);
    }
}

void playBounce(Ball& ball, const NoteContext& context) {
    if (ball.solo == 1) {
        context.midi.releaseLastNote(ball.lastNote, ball.channel);
    }
    ball.lastNote = pitchFromHeight(ball.y, ball.signY, context);
    if (ball.chordMode == 0) {
        playSingle(ball.lastNote, ball.channel, ball.volume, context);
    } else {
        // Chords 1 to 3, also for a ball that ended its last tick left of the playfield.
        playChord(ball.lastNote, context.music.currentScale,
                  toInt16(nonNegativeRemainder(ball.x, 3) + 1), ball.channel, ball.volume, context);
    }
}

} // namespace zumbrel
