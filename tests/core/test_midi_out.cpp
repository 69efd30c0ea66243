/*
 * Compares, word by word, what MidiOut hands to a recording back end with the expected 32-bit
 * messages. Tests build an output over their own recorder, open it, call the send methods and read
 * the recorded words in order. In a word the status is the lowest byte, the first data byte comes
 * next and the second above it. Opening must come first, because sends before it are dropped.
 * Voice values 1 to 3 pass through a channel table, while the silencing sweep goes round it.
 */
#include "music/midi_out.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zumbrel;

namespace {

// Sixteen channel values times notes 0 to 120 give 1936 messages; with the 32 controller messages
// a full silencing sends 1968.
constexpr std::size_t sweepLength = 16 * 121;
constexpr std::size_t controllerMessages = 2 * 16;

// Members are initialised in declaration order, so the recorder must stay above the output that is
// built on it. The body then opens the output, which lets a test send at once.
struct OpenOutput {
    OpenOutput() { midi.openMidiOut(); }

    RecordingMidiBackend backend;
    MidiOut midi{backend};
};

} // namespace

// The word is status + note * 256 + velocity * 65536 without masking, and the status is 0x80 or
// 0x90 plus the channel value. Note 256 with velocity 64 gives 0x400000 + 0x10000 + 0x91 =
// 0x00410091.
TEST(MidiOutPacking, NotesArePackedByPlainArithmetic) {
    struct Case {
        std::int32_t note;
        std::int32_t channel;
        std::int32_t velocity;
        std::int16_t isOff;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {60, 1, 100, 0, 0x00643C91},  {60, 1, 100, 1, 0x00643C81},
        {60, 1, 100, -1, 0x00643C81}, // any non-zero flag is a note-off
        {60, 1, 100, 2, 0x00643C81},  {60, 3, 0, 0, 0x00003C93},
        {130, 1, 64, 0, 0x00408291}, // the data byte's top bit is set, not clipped
        {-1, 1, 64, 0, 0x003FFF91},  // a negative note borrows from the velocity byte
        {256, 1, 64, 0, 0x00410091}, // a note of 256 carries into the velocity byte
        {60, 16, 0, 1, 0x00003C90},  // channel 16 turns a note-off status into a note-on
        {0, 0, 127, 0, 0x007F0090},   {60, 1, 200, 0, 0x00C83C91},
    };
    for (const Case& c : cases) {
        RecordingMidiBackend backend;
        MidiOut midi(backend);
        midi.openMidiOut();
        midi.sendNote(c.note, c.channel, c.velocity, c.isOff);
        EXPECT_EQ(backend.messages, std::vector<std::uint32_t>{c.expected})
            << "note " << c.note << " channel " << c.channel << " velocity " << c.velocity
            << " isOff " << c.isOff;
        EXPECT_EQ(MidiOut::packNote(c.note, c.channel, c.velocity, c.isOff), c.expected);
    }
}

// A program change has one data byte, so the third byte stays 0: program 5 on value 2 is 0x05C2.
// releaseLastNote sends a note-off with velocity 100 (0x64), and note 0 is released like any
// other.
TEST(MidiOutPacking, ProgramChangesAndReleases) {
    OpenOutput out;
    out.midi.sendProgramChange(5, 2);
    out.midi.sendProgramChange(127, 3);
    out.midi.sendProgramChange(0, 1);
    out.midi.releaseLastNote(60, 2);
    out.midi.releaseLastNote(0, 1);
    const std::vector<std::uint32_t> expected{0x000005C2, 0x00007FC3, 0x000000C1, 0x00643C82,
                                              0x00640081};
    EXPECT_EQ(out.backend.messages, expected);
}

// The channel argument counts from 0 here: 0xB0 + 2 gives status 0xB2, with controller 7 in the
// middle byte and value 100 above it.
TEST(MidiOutPacking, ControllersUseTheSameArithmetic) {
    EXPECT_EQ(MidiOut::packController(123, 0, 0), 0x00007BB0u);
    EXPECT_EQ(MidiOut::packController(120, 0, 0), 0x000078B0u);
    EXPECT_EQ(MidiOut::packController(120, 0, 15), 0x000078BFu);
    EXPECT_EQ(MidiOut::packController(7, 100, 2), 0x006407B2u);
}

TEST(MidiOutLifecycle, NothingReachesTheBackEndBeforeTheOutputIsOpened) {
    RecordingMidiBackend backend;
    MidiOut midi(backend);
    EXPECT_FALSE(midi.isOpen());
    midi.sendNote(60, 1, 100, 0);
    midi.silenceAll();
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(backend.openCount, 0);

    midi.openMidiOut();
    EXPECT_TRUE(midi.isOpen());
    EXPECT_EQ(backend.openCount, 1);
    // A single recorded word shows that the send before opening was dropped, not queued.
    midi.sendNote(60, 1, 100, 0);
    EXPECT_EQ(backend.messages, std::vector<std::uint32_t>{0x00643C91});
}

TEST(MidiOutSilence, SweepThenNotesOffAndSoundOffOnEveryChannel) {
    OpenOutput out;
    out.midi.silenceAll();
    const auto& sent = out.backend.messages;
    ASSERT_EQ(sent.size(), sweepLength + controllerMessages);

    EXPECT_EQ(sent[0], 0x00000081u);
    EXPECT_EQ(sent[120], 0x00007881u);
    EXPECT_EQ(sent[121], 0x00000082u);
    EXPECT_EQ(sent[sweepLength - 1], 0x00007890u);

    const std::vector<std::uint32_t> controllers(sent.begin() + sweepLength, sent.end());
    std::vector<std::uint32_t> expectedControllers;
    for (std::uint32_t channel = 0; channel < 16; ++channel) {
        expectedControllers.push_back(0x00007BB0u + channel); // All Notes Off
        expectedControllers.push_back(0x000078B0u + channel); // All Sound Off
    }
    EXPECT_EQ(controllers, expectedControllers);
}

TEST(MidiOutSilence, SweepGoesChannelByChannelInAscendingNotes) {
    OpenOutput out;
    out.midi.silenceAll();
    const auto& sent = out.backend.messages;
    ASSERT_GE(sent.size(), sweepLength);
    for (std::size_t i = 0; i < sweepLength; ++i) {
        const int channelValue = static_cast<int>(i / 121) + 1;
        const int note = static_cast<int>(i % 121);
        const ChannelMessage decoded = decodeShortMessage(sent[i]);
        ASSERT_TRUE(decoded.valid) << "message " << i;
        // Channel value 16 carries into the status nibble: note-on, velocity 0, channel 0.
        const int kind = channelValue == 16 ? 0x90 : 0x80;
        ASSERT_EQ(decoded.kind(), kind) << "message " << i;
        ASSERT_EQ(decoded.channel(), channelValue % 16) << "message " << i;
        ASSERT_EQ(decoded.data1, note) << "message " << i;
        ASSERT_EQ(decoded.data2, 0) << "message " << i;
    }
}

// The table holds channels counted from 1, so voice 1 on channel 10 becomes nibble 9 and status
// 0x99. Values outside 1 to 3 are added unchanged; 16 in a program change carries 0xC0 to 0xD0.
TEST(MidiOutVoiceChannels, EachVoiceSendsOnItsChosenChannel) {
    OpenOutput out;
    out.midi.setVoiceChannels(VoiceChannels{{10, 11, 16}});
    out.midi.sendNote(60, 1, 100, 0);
    out.midi.sendNote(60, 2, 100, 1);
    out.midi.releaseLastNote(60, 3);
    out.midi.sendProgramChange(5, 1);
    out.midi.sendProgramChange(127, 3);
    // Values that are no voice's pass as they are.
    out.midi.sendNote(60, 0, 100, 0);
    out.midi.sendNote(60, 4, 100, 0);
    out.midi.sendProgramChange(5, 16);
    const std::vector<std::uint32_t> expected{0x00643C99, 0x00643C8A, 0x00643C8F, 0x000005C9,
                                              0x00007FCF, 0x00643C90, 0x00643C94, 0x000005D0};
    EXPECT_EQ(out.backend.messages, expected);
}

TEST(MidiOutVoiceChannels, DefaultsKeepTheVoicesOnTheirOwnValuesAndSharingIsAllowed) {
    OpenOutput out;
    EXPECT_EQ(out.midi.voiceChannels(), (VoiceChannels{{2, 3, 4}}));
    out.midi.sendNote(60, 2, 100, 0);
    out.midi.setVoiceChannels(VoiceChannels{{1, 1, 1}});
    for (std::int16_t voice = 1; voice <= 3; ++voice) {
        out.midi.sendProgramChange(7, voice);
    }
    const std::vector<std::uint32_t> expected{0x00643C92, 0x000007C0, 0x000007C0, 0x000007C0};
    EXPECT_EQ(out.backend.messages, expected);
}

// Through the voice table, sweep values 1 to 3 would land on nibbles 9 to 11 and leave nibbles 1
// to 3 without note-offs. Equal recordings show that the sweep uses raw channel values.
TEST(MidiOutVoiceChannels, TheSweepCoversEveryChannelWhateverTheVoicesUse) {
    OpenOutput plain;
    plain.midi.silenceAll();
    OpenOutput moved;
    moved.midi.setVoiceChannels(VoiceChannels{{10, 11, 12}});
    moved.midi.silenceAll();
    EXPECT_EQ(moved.backend.messages, plain.backend.messages);
}
