/*
 * Plays packed MIDI words into a SynthEngine, renders the sound that follows and judges it by its
 * loudness or by comparing it with a second engine's render. Words act on the engine at once, but
 * time passes only while rendering, so the order of play and render calls decides what each buffer
 * holds. Most tests share a fixture that loads the test SoundFont into a fresh engine. The later
 * ones build their own engines to check which SoundFont files are tried, how a failed load is
 * reported, and how pinning and cancelling behave.
 */
#include "audio/fluid_log.h"
#include "audio/synth_engine.h"
#include "music/midi_out.h"
#include "synth_rendering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zumbrel {
namespace {

using testing::audibleFloor;
using testing::EngineBackend;
using testing::renderSeconds;
using testing::rms;
using testing::silenceFloor;

constexpr const char* installedSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// Both sustain for as long as the key is held; the strings reach up to the top notes.
constexpr std::int16_t drawbarOrgan = 16;
constexpr std::int16_t strings = 48;

// The last argument of packNote picks the kind of message: 0 for note-on, 1 for note-off. Channels
// count from 0, so channel 1 gives the status byte 0x91.
std::uint32_t noteOn(int note, int channel, int velocity = 90) {
    return MidiOut::packNote(note, channel, velocity, 0);
}

std::uint32_t noteOff(int note, int channel) {
    return MidiOut::packNote(note, channel, 64, 1);
}

std::uint32_t program(std::int16_t number, std::int16_t channel) {
    return MidiOut::packProgramChange(number, channel);
}

class SynthEngineTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so a missing file shows up as this
    // message and not as a string of silent renders.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(installedSoundFont))
            << "no General MIDI SoundFont at " << installedSoundFont << ": nothing to judge";
        ASSERT_TRUE(engine.loadSoundFont(testing::testSoundFont));
    }

    // Nothing is rendered between the words. A note-on followed by its note-off is thus released
    // before its first frame is heard, and has the whole render to die away.
    void playAll(const std::vector<std::uint32_t>& words) {
        for (std::uint32_t word : words) {
            engine.play(word);
        }
    }

    // GoogleTest builds a new fixture for each test, so no held note or chosen program carries
    // over to the next one.
    SynthEngine engine{testing::renderRate};
};

TEST_F(SynthEngineTest, IsSilentUntilANoteIsPlayedThenAudible) {
    EXPECT_TRUE(engine.soundFontLoaded());
    EXPECT_TRUE(std::filesystem::is_regular_file(engine.soundFontPath()));
    EXPECT_LT(rms(renderSeconds(engine, 0.2)), silenceFloor);

    engine.play(noteOn(60, 1));
    EXPECT_GT(rms(renderSeconds(engine, 0.3)), audibleFloor);
}

struct HeldNoteCase {
    std::string name;
    std::vector<std::uint32_t> words;
    bool soundingAfterHalfASecond;
};

// GoogleTest finds this by argument type and names the case in its messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const HeldNoteCase& c, std::ostream* out) {
    *out << c.name;
}

// The parameter comes through WithParamInterface because SynthEngineTest already derives from
// Test; TestWithParam would bring in a second Test base.
class HeldNoteTest : public SynthEngineTest, public ::testing::WithParamInterface<HeldNoteCase> {};

// Each message kind reaches the synthesiser: the organ holds a note until it is released,
// so whether anything still sounds after half a second tells what the messages did.
TEST_P(HeldNoteTest, SoundsOnlyWhileHeld) {
    playAll(GetParam().words);
    const auto buffer = renderSeconds(engine, 1.0);
    // Only the second half of the one-second render is measured, so the release of a stopped note
    // does not count as sound.
    const double tail = rms(buffer, buffer.left.size() / 2, buffer.left.size());
    if (GetParam().soundingAfterHalfASecond) {
        EXPECT_GT(tail, audibleFloor);
    } else {
        EXPECT_LT(tail, silenceFloor);
    }
}

// The release cases come in pairs: note 60 on channel 1 must stop at its own note-off, but go on
// through one for note 61 or for channel 2. In the volume case the controller comes before the
// note, so the note is silent from the start.
INSTANTIATE_TEST_SUITE_P(
    MessageKinds, HeldNoteTest,
    ::testing::Values(
        HeldNoteCase{"HeldNote", {program(drawbarOrgan, 1), noteOn(60, 1)}, true},
        HeldNoteCase{"NoteOff", {program(drawbarOrgan, 1), noteOn(60, 1), noteOff(60, 1)}, false},
        HeldNoteCase{"NoteOnWithVelocityZero",
                     {program(drawbarOrgan, 1), noteOn(60, 1), noteOn(60, 1, 0)},
                     false},
        HeldNoteCase{"NoteOffForAnotherNote",
                     {program(drawbarOrgan, 1), noteOn(60, 1), noteOff(61, 1)},
                     true},
        HeldNoteCase{"NoteOffOnAnotherChannel",
                     {program(drawbarOrgan, 1), noteOn(60, 1), noteOff(60, 2)},
                     true},
        HeldNoteCase{"ChannelVolumeZero",
                     {program(drawbarOrgan, 1), MidiOut::packController(7, 0, 1), noteOn(60, 1)},
                     false},
        HeldNoteCase{"AllNotesOff",
                     {program(drawbarOrgan, 3), noteOn(60, 3), MidiOut::packController(123, 0, 3)},
                     false}),
    [](const auto& info) { return info.param.name; });

TEST_F(SynthEngineTest, ProgramChangeChangesTheSound) {
    SynthEngine other(testing::renderRate);
    ASSERT_TRUE(other.loadSoundFont(testing::testSoundFont));
    engine.play(noteOn(60, 1));
    other.play(program(drawbarOrgan, 1));
    other.play(noteOn(60, 1));

    const auto piano = renderSeconds(engine, 0.5);
    const auto organ = renderSeconds(other, 0.5);
    // Subtracting sample by sample catches a change of timbre even when both instruments are
    // equally loud, which comparing two loudness figures would miss. Identical renders would leave
    // exactly zero.
    testing::StereoBuffer difference = piano;
    for (std::size_t i = 0; i < difference.left.size(); ++i) {
        difference.left[i] -= organ.left[i];
        difference.right[i] -= organ.right[i];
    }
    EXPECT_GT(rms(difference), audibleFloor);
}

struct SweptNote {
    int channel;
    int note;
};

void PrintTo(const SweptNote& c, std::ostream* out) {
    *out << "channel=" << c.channel << " note=" << c.note;
}

class SilenceSweepTest : public SynthEngineTest, public ::testing::WithParamInterface<SweptNote> {};

// The quit path and the Silence button must leave nothing ringing, even strings that would
// hold forever, on any channel and any note.
TEST_P(SilenceSweepTest, HeldNotesDieAwayWithinASecond) {
    EngineBackend backend(engine);
    MidiOut midiOut(backend);
    // Opened before anything is sent; from here on the words travel from MidiOut through the
    // backend into the engine.
    midiOut.openMidiOut();
    const auto [channel, note] = GetParam();
    midiOut.sendProgramChange(strings, static_cast<std::int16_t>(channel));
    midiOut.sendNote(note, channel, 90, 0);
    // Without this check a note that never sounded would pass the silence test below.
    ASSERT_GT(rms(renderSeconds(engine, 0.3)), audibleFloor);

    midiOut.silenceAll();
    const auto after = renderSeconds(engine, 1.5);
    const double rate = engine.sampleRate();
    // Measures from 1.0 s to 1.5 s after the silencing, which leaves the strings one second to
    // fade.
    EXPECT_LT(rms(after, static_cast<std::size_t>(1.0 * rate), after.left.size()), silenceFloor);
}

// Channels 0 and 15 are the two ends of the MIDI range, and the notes run from 0 to 125, so a
// silencing that skips an edge is caught.
INSTANTIATE_TEST_SUITE_P(ChannelsAndNotes, SilenceSweepTest,
                         ::testing::Values(SweptNote{1, 60}, SweptNote{2, 0}, SweptNote{3, 120},
                                           SweptNote{0, 64}, SweptNote{15, 72}, SweptNote{1, 125}),
                         [](const auto& info) {
                             return "Channel" + std::to_string(info.param.channel) + "Note" +
                                    std::to_string(info.param.note);
                         });

struct StrayWordCase {
    std::string name;
    std::uint32_t word;
    bool changesTheSound;
};

void PrintTo(const StrayWordCase& c, std::ostream* out) {
    *out << c.name;
}

class StrayWordTest : public SynthEngineTest,
                      public ::testing::WithParamInterface<StrayWordCase> {};

// A word that MIDI cannot express is dropped whole; masking its bytes would play some other
// note instead.
TEST_P(StrayWordTest, OnlyValidWordsChangeTheRender) {
    SynthEngine reference(testing::renderRate);
    ASSERT_TRUE(reference.loadSoundFont(testing::testSoundFont));
    // Both engines hold the same note first, so the extra word is the only thing that can make
    // their renders differ.
    for (SynthEngine* each : {&engine, &reference}) {
        each->play(noteOn(60, 1));
    }
    engine.play(GetParam().word);

    const auto withWord = renderSeconds(engine, 0.5);
    const auto without = renderSeconds(reference, 0.5);
    // Two silent buffers would also be equal, so the held note has to be heard before the
    // comparison means anything.
    ASSERT_GT(rms(without), audibleFloor);
    // Compares every sample exactly. This relies on two engines given the same words rendering the
    // same samples.
    const bool same = withWord.left == without.left && withWord.right == without.right;
    EXPECT_EQ(same, !GetParam().changesTheSound);
}

// The status byte is the lowest, then note, then velocity. 0x00403C11 has 0x11 there, whose high
// bit is clear, so it is no status. 0x01403C91 is a proper note-on for note 60 at velocity 64 but
// for its top byte, which must be 0.
INSTANTIATE_TEST_SUITE_P(
    Words, StrayWordTest,
    ::testing::Values(StrayWordCase{"Note130", MidiOut::packNote(130, 1, 64, 0), false},
                      StrayWordCase{"NoteMinusOne", MidiOut::packNote(-1, 1, 64, 0), false},
                      StrayWordCase{"Velocity200", MidiOut::packNote(72, 1, 200, 0), false},
                      StrayWordCase{"NoStatusByte", 0x00403C11u, false},
                      StrayWordCase{"TopByteSet", 0x01403C91u, false},
                      StrayWordCase{"ValidNote", MidiOut::packNote(72, 1, 64, 0), true},
                      // 316 = 256 + 60: note 60 again, with the carry raising the velocity
                      // to 65; a valid word, so it sounds whatever the SoundFont's key range.
                      StrayWordCase{"Note316CarriesIntoVelocity", MidiOut::packNote(316, 1, 64, 0),
                                    true}),
    [](const auto& info) { return info.param.name; });

// A plain TEST, so the fixture's SetUp loads nothing. Playing a note without a SoundFont must be
// harmless and give silence.
TEST(SynthEngineWithoutSoundFont, StaysSilent) {
    SynthEngine engine(testing::renderRate);
    engine.play(noteOn(60, 1));
    EXPECT_FALSE(engine.soundFontLoaded());
    EXPECT_LT(rms(renderSeconds(engine, 0.3)), silenceFloor);
}

} // namespace
} // namespace zumbrel

namespace zumbrel {
namespace {

using testing::audibleFloor;
using testing::renderSeconds;
using testing::rms;

TEST(SoundFontChoice, DefaultsComeInOrderAfterFluidSynthsOwnSetting) {
    const std::vector<std::string> fromSetting = defaultSoundFonts("/opt/sounds/mine.sf2");
    // Guards the three fixed indexes below. Entries after them are checked only for their
    // extension, so the list may grow.
    ASSERT_GE(fromSetting.size(), 3u);
    EXPECT_EQ(fromSetting[0], "/opt/sounds/mine.sf2");
    EXPECT_EQ(fromSetting[1], "/usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(fromSetting[2], "/usr/share/sounds/sf3/default-GM.sf3");
    for (std::size_t i = 3; i < fromSetting.size(); ++i) {
        EXPECT_EQ(std::filesystem::path(fromSetting[i]).extension(), ".sf3") << fromSetting[i];
    }
    EXPECT_EQ(defaultSoundFonts("").front(), "/usr/share/sounds/sf2/default-GM.sf2");
}

// One path leads to a text file, the other to no file at all. Neither load may fall back to a
// default SoundFont, and the problem text must quote the path that was given.
TEST(SoundFontChoice, AGivenSoundFontIsTheOnlyOneTried) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path text = folder / "zumbrel-not-a-soundfont.sf2";
    {
        std::FILE* file = std::fopen(text.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("not a SoundFont\n", file);
        std::fclose(file);
    }
    for (const std::string& path : {text.string(), (folder / "zumbrel-missing.sf2").string()}) {
        // A new engine for each path, so the second result cannot depend on the first failure.
        SynthEngine engine;
        EXPECT_FALSE(engine.loadSoundFont(path)) << path;
        EXPECT_FALSE(engine.soundFontLoaded()) << path;
        EXPECT_NE(soundFontProblem(path).find("'" + path + "'"), std::string::npos) << path;
    }
    std::filesystem::remove(text);
}

TEST(SoundFontChoice, AnSf3SoundFontLoadsAndSounds) {
    const std::string sf3 = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
    EXPECT_EQ(soundFontProblem(sf3), "");
    SynthEngine engine(48000.0);
    // The file has to be installed at this path: without it the test fails, it is not skipped.
    ASSERT_TRUE(engine.loadSoundFont(sf3));
    EXPECT_EQ(engine.soundFontPath(), sf3);
    engine.play(program(strings, 1));
    engine.play(noteOn(60, 1));
    EXPECT_GT(rms(renderSeconds(engine, 0.5)), audibleFloor);
}

// A pinned instrument has its samples in for good: selecting it reads nothing, which the
// engine shows by playing it after its file has gone. (FluidSynth cannot play an instrument
// it fails to read: it would crash.)
TEST(SynthEnginePinning, APinnedInstrumentPlaysWithoutItsFile) {
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / "zumbrel-pinning-test.sf2";
    // Works on a copy because the file is deleted below. Overwriting lets the test run again after
    // a broken-off run has left its copy behind.
    std::filesystem::copy_file(testing::testSoundFont, copy,
                               std::filesystem::copy_options::overwrite_existing);
    SynthEngine engine(48000.0);
    ASSERT_TRUE(engine.openSoundFont(copy.string()));
    const std::optional<PresetId> organ = engine.selectProgram(1, 0, drawbarOrgan);
    ASSERT_TRUE(organ.has_value());
    // Makes sure the preset found is the organ itself and not some other program chosen in its
    // place.
    EXPECT_EQ(organ->program, drawbarOrgan);
    ASSERT_TRUE(engine.pinPreset(*organ));
    std::filesystem::remove(copy);

    // The organ was selected on channel 1 and is now asked for on channel 3, so this program
    // change has to find the instrument after the file has gone: the pin holds the preset, not a
    // channel's choice.
    engine.play(program(drawbarOrgan, 3));
    engine.play(noteOn(60, 3));
    EXPECT_GT(rms(renderSeconds(engine, 0.3)), audibleFloor);
}

// The flag ends a load of the large SoundFont at its next read.
TEST(SynthEnginePinning, ACancelledLoadGivesUp) {
    const std::string sf3 = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
    SynthEngine engine(48000.0);
    std::atomic<bool> cancel{false};
    // The flag is still false here, so passing it does not hinder the opening; only once it is set
    // must the pinning fail.
    ASSERT_TRUE(engine.openSoundFont(sf3, &cancel));
    cancel.store(true);
    const QuietFluidErrors quiet;
    EXPECT_FALSE(engine.pinPreset({0, 0}, &cancel));
    // With the flag set from the start, opening the file gives up too, not just loading an
    // instrument's samples.
    SynthEngine other(48000.0);
    EXPECT_FALSE(other.openSoundFont(sf3, &cancel));
}

} // namespace
} // namespace zumbrel
