// A ball can end a tick a little left of the playfield: it reverses on a hit ahead and then
// moves its full step back, past the edge. Its next hit must still pick a real scale and chord.
#include "music/conductor.h"
#include "music/notes.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zumbrel;

namespace {

constexpr float fieldWidth = 5052.0F;
constexpr float fieldHeight = 3624.0F;
constexpr std::int16_t midHeight = 1812; // base note 64, conductor value 0

// Carries a conductor hit into the musical state, as the window does.
class MusicTarget final : public ConductorTarget {
public:
    explicit MusicTarget(MusicState& music) : music_(music) {}
    void setPitchOffset(std::int16_t value) override { music_.pitchOffset = value; }
    void setKeyShift(std::int16_t value) override { music_.keyShift = value; }
    void selectScale(std::int16_t scale) override { music_.currentScale = scale; }

private:
    MusicState& music_;
};

} // namespace

TEST(LeftOfTheField, ConductorAndChordVoiceStillPickExistingScaleAndChord) {
    MusicState music;
    music.currentScale = 1;
    ScaleTable scales{};
    ChordTable chords{};
    scales[2].fill(1); // scale 2: every entry a member, so notes stay where the shape puts them
    chords[2][1] = {0, 4, 0, 0, 0, 0};
    chords[2][2] = {0, 3, 8, 0, 0, 0};
    chords[2][3] = {0, 7, 0, 0, 0, 0};
    RecordingMidiBackend backend;
    MidiOut midi{backend};
    midi.openMidiOut();

    Ball conductor;
    conductor.x = -39;
    conductor.y = midHeight;
    MusicTarget target{music};
    applyConductorHit(conductor, Axis::Horizontal, ConductorMode::Mode, fieldWidth, fieldHeight,
                      target);
    ASSERT_EQ(music.currentScale, 2);

    Ball voice;
    voice.x = -5;
    voice.y = midHeight;
    voice.signX = 1;
    voice.signY = 1;
    voice.channel = 2;
    voice.volume = 90;
    voice.chordMode = 1;
    playBounce(voice, NoteContext{music, scales, chords, midi});

    std::vector<std::uint32_t> expected;
    for (int note : {64, 67, 72, 64, 64}) { // chord 2 on root 64
        expected.push_back(MidiOut::packNote(note, 2, 90, 0));
    }
    EXPECT_EQ(backend.messages, expected);
}
