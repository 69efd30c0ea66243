/*
 * Checks how a ball's height becomes a note, and how notes, chords and bounces become MIDI
 * messages. Each case gets a fresh NoteRig, whose context gives the functions the musical state,
 * the scale and chord tables and a recording output. playBounce ties the parts together: it finds
 * the pitch from the ball's y and signY, releases the stored note in Solo, plays one note or a
 * chord, and stores the pitch without offsets. Messages are compared in order, so a release sent
 * after the new note fails.
 */
#include "music/notes.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zumbrel;

namespace {

constexpr std::int16_t exampleScale = 1; // members 1, 3, 6, 8, 10
constexpr std::int16_t fullScale = 4;    // every entry a member, so nothing moves
// 110 - 1812 / 40 = 64.7, which drops to 64. Its place in the octave, 64 mod 12 = 4, is no member
// of exampleScale, so a search has to move up or down.
constexpr std::int16_t midHeight = 1812; // base note 64

// The musical state, tables and a recording output that one bounce plays through.
struct NoteRig {
    // Scale 0 stays all zeros although Chromatic notes play unmoved, so that scale cannot be
    // searched through the table.
    NoteRig() {
        for (std::size_t entry : {1u, 3u, 6u, 8u, 10u}) {
            scales[exampleScale][entry] = 1;
        }
        scales[fullScale].fill(1);
        chords[exampleScale][1] = {0, 4, 7, 0, 0, 0};
        chords[fullScale][1] = {0, 4, 0, 0, 0, 0};
        chords[fullScale][2] = {0, 5, 0, 0, 0, 0};
        chords[fullScale][3] = {0, 7, 0, 0, 0, 0};
        chords[fullScale][4] = {0, 9, 0, 0, 0, 0};
        chords[fullScale][5] = {0, 2, 4, 5, 7, 9};
        midi.openMidiOut();
    }

    NoteContext context() { return NoteContext{music, scales, chords, midi}; }

    MusicState music;
    ScaleTable scales{};
    ChordTable chords{};
    // Must stay declared before midi, whose initialiser uses it.
    RecordingMidiBackend backend;
    MidiOut midi{backend};
};

std::vector<std::uint32_t> noteOns(const std::vector<int>& notes, int channel, int velocity) {
    std::vector<std::uint32_t> words;
    for (int note : notes) {
        words.push_back(MidiOut::packNote(note, channel, velocity, 0));
    }
    return words;
}

// Solo, chord mode and last note keep their Ball defaults until a test sets them. Volume 90
// differs from the release velocity 100, so the two cannot be confused.
Ball voiceAt(std::int16_t x, std::int16_t y) {
    Ball ball;
    ball.x = x;
    ball.y = y;
    ball.signX = 1;
    ball.signY = 1;
    ball.channel = 1;
    ball.volume = 90;
    return ball;
}

} // namespace

// The base note is 110 - y / 40 rounded down. The summed shifts are added before the table lookup
// and taken off the result: with 2, 64 becomes 66, entry 6 is a member, and 64 comes back. With
// -24, 19 becomes -5, then 7, the search stops at 6, and 6 + 24 = 30.
TEST(PitchFromHeight, HigherOnScreenIsHigherAndTheKeyShiftMovesTheScale) {
    struct Case {
        std::int16_t y;
        std::int16_t scale;
        std::int16_t keyShift;
        std::int16_t keyBarShift;
        std::int16_t direction;
        std::int16_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1, 110},
        {1, 0, 0, 0, 1, 109},
        {40, 0, 0, 0, 1, 109},
        {41, 0, 0, 0, 1, 108},
        {3600, 0, 0, 0, 1, 20},
        {3624, 0, 0, 0, -1, 19},
        {0, 0, 5, 3, 1, 110}, // the Chromatic scale ignores the key shift
        {midHeight, exampleScale, 0, 0, 1, 66},
        {midHeight, exampleScale, 0, 0, -1, 63},
        {midHeight, exampleScale, 1, 1, 1, 64},  // the two shifts add up to 2
        {midHeight, exampleScale, 2, -1, 1, 65}, // and here to 1
        {3624, exampleScale, -12, -12, -1, 30},  // 19 - 24 is raised once to 7, then down to 6
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.music.currentScale = c.scale;
        rig.music.keyShift = c.keyShift;
        rig.music.keyBarShift = c.keyBarShift;
        EXPECT_EQ(pitchFromHeight(c.y, c.direction, rig.context()), c.expected)
            << "y " << c.y << " scale " << c.scale << " shifts " << c.keyShift << ", "
            << c.keyBarShift << " direction " << c.direction;
        EXPECT_TRUE(rig.backend.messages.empty());
    }
}

// The sum loses its sign before sending: 10 - 12 - 12 = -14 goes out as 14.
TEST(PlaySingle, AddsBothOffsetsAndSendsTheMagnitude) {
    struct Case {
        std::int16_t note;
        std::int16_t pitchOffset;
        std::int16_t offsetBarShift;
        int sent;
    };
    const Case cases[] = {
        {10, -12, -12, 14}, {60, 5, 0, 65}, {60, 0, -3, 57}, {3, -2, -4, 3}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.music.pitchOffset = c.pitchOffset;
        rig.music.offsetBarShift = c.offsetBarShift;
        playSingle(c.note, 2, 77, rig.context());
        EXPECT_EQ(rig.backend.messages, noteOns({c.sent}, 2, 77))
            << "note " << c.note << " offsets " << c.pitchOffset << ", " << c.offsetBarShift;
    }
}

// The first five slots are each added to the root, moved down to a scale member and then offset.
// Root 60 with slots 0, 4 and 7 tries 60, 64 and 67 and lands on 58, 63 and 66. Unlike in
// playSingle the result keeps its sign: 3 - 2 - 3 = -2. A scale outside 0 to 5 or a chord number
// outside 0 to 6 sends nothing.
TEST(PlayChord, FiveSlotsSearchedDownwardThenOffset) {
    struct Case {
        const char* what;
        std::int16_t scale;
        std::int16_t chordNumber;
        std::int16_t root;
        std::int16_t keyShift;
        std::int16_t pitchOffset;
        std::int16_t offsetBarShift;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {"unused slots repeat the root", exampleScale, 1, 60, 0, 0, 0, {58, 63, 66, 58, 58}},
        {"offsets come after the search", exampleScale, 1, 60, 0, 3, 2, {63, 68, 71, 63, 63}},
        {"the key shift moves the scale", exampleScale, 1, 60, 2, 0, 0, {59, 64, 66, 59, 59}},
        {"Chromatic shapes are all zeros", 0, 1, 3, 0, -2, -3, {-2, -2, -2, -2, -2}},
        {"the sixth slot is never played", fullScale, 5, 60, 0, 0, 0, {60, 62, 64, 65, 67}},
        {"chord 0 is all zeros", fullScale, 0, 60, 0, 0, 0, {60, 60, 60, 60, 60}},
        {"no chords above scale 5", 6, 1, 60, 0, 0, 0, {}},
        {"no chords below scale 0", -1, 1, 60, 0, 0, 0, {}},
        {"no chord numbers below 0", fullScale, -1, 60, 0, 0, 0, {}},
        {"no chord numbers above 6", fullScale, 7, 60, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.music.keyShift = c.keyShift;
        rig.music.pitchOffset = c.pitchOffset;
        rig.music.offsetBarShift = c.offsetBarShift;
        playChord(c.root, c.scale, c.chordNumber, 3, 64, rig.context());
        EXPECT_EQ(rig.backend.messages, noteOns(c.sent, 3, 64)) << c.what;
    }
}

// The chord number is x mod 3 + 1, so 3001 leaves 1 and picks chord 2: 64 + 5 = 69. Chord 4 is
// filled to expose a wrong divisor: a remainder by 4 would turn x 3 into note 73.
TEST(PlayBounce, ChordNumberFollowsXModThree) {
    struct Case {
        std::int16_t x;
        int secondNote; // chords 1 to 4 add 4, 5, 7 and 9 semitones
    };
    const Case cases[] = {{0, 68}, {1, 69}, {2, 71}, {3, 68}, {3001, 69}, {5000, 71}};
    for (const Case& c : cases) {
        NoteRig rig;
        rig.music.currentScale = fullScale;
        Ball ball = voiceAt(c.x, midHeight);
        ball.chordMode = 1;
        playBounce(ball, rig.context());
        EXPECT_EQ(rig.backend.messages, noteOns({64, c.secondNote, 64, 64, 64}, 1, 90))
            << "x " << c.x;
        EXPECT_EQ(ball.lastNote, 64);
    }
}

// The note-off for lastNote precedes the new note and ignores the current offset. With offset 5
// the bounce sounds 69 but stores 64, so a following Solo bounce would release 64.
TEST(PlayBounce, SoloReleasesTheStoredNoteFirst) {
    struct Case {
        const char* what;
        std::int16_t solo;
        std::int16_t lastNote;
        std::int16_t chordMode;
        std::int16_t scale;
        std::int16_t signY;
        std::int16_t pitchOffset;
        std::vector<std::uint32_t> sent;
        std::int16_t lastNoteAfter;
    };
    const std::uint32_t release60 = 0x00643C81; // note-off 60, velocity 100, channel 1
    auto with = [](std::uint32_t first, std::vector<std::uint32_t> rest) {
        rest.insert(rest.begin(), first);
        return rest;
    };
    const Case cases[] = {
        {"Solo releases the stored note, not the one sounded with the offset", 1, 60, 0, 0, 1, 5,
         with(release60, noteOns({69}, 1, 90)), 64},
        {"Poly releases nothing", 0, 60, 0, 0, 1, 5, noteOns({69}, 1, 90), 64},
        {"only a solo value of 1 releases", 2, 60, 0, 0, 1, 0, noteOns({64}, 1, 90), 64},
        {"a ball that never bounced releases note 0", 1, 0, 0, 0, 1, 0,
         with(0x00640081, noteOns({64}, 1, 90)), 64},
        {"a Solo chord releases only the stored root", 1, 60, 1, fullScale, 1, 0,
         with(release60, noteOns({64, 68, 64, 64, 64}, 1, 90)), 64},
        {"the search follows the ball upward", 0, 0, 0, exampleScale, 1, 0, noteOns({66}, 1, 90),
         66},
        {"and downward", 0, 0, 0, exampleScale, -1, 0, noteOns({63}, 1, 90), 63},
        {"the stored note is before the offset", 0, 0, 0, exampleScale, -1, -7,
         noteOns({56}, 1, 90), 63},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.music.currentScale = c.scale;
        rig.music.pitchOffset = c.pitchOffset;
        Ball ball = voiceAt(0, midHeight);
        ball.solo = c.solo;
        ball.lastNote = c.lastNote;
        ball.chordMode = c.chordMode;
        ball.signY = c.signY;
        playBounce(ball, rig.context());
        EXPECT_EQ(rig.backend.messages, c.sent) << c.what;
        EXPECT_EQ(ball.lastNote, c.lastNoteAfter) << c.what;
    }
}

// Poly stores its note too, so the first Solo bounce after the switch can release 64. That release
// has to sit between the two note-ons.
TEST(PlayBounce, SwitchingToSoloReleasesTheLatestPolyNote) {
    NoteRig rig;
    Ball ball = voiceAt(0, midHeight);
    playBounce(ball, rig.context()); // Poly: note 64, nothing released
    ball.solo = 1;
    ball.y = 0;
    playBounce(ball, rig.context());
    const std::vector<std::uint32_t> expected{MidiOut::packNote(64, 1, 90, 0),
                                              MidiOut::packNote(64, 1, 100, 1),
                                              MidiOut::packNote(110, 1, 90, 0)};
    EXPECT_EQ(rig.backend.messages, expected);
    EXPECT_EQ(ball.lastNote, 110);
}
