/*
 * Checks the MIDI words the form sends at start-up, on silence, on quitting and while voices play
 * on chosen channels. The fixture records the words in order, and the tests cut that record at
 * known points and compare the pieces with the sweep that silenceMessages returns.
 */
#include "form_fixture.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

using namespace zumbrel;

namespace {

using fixture::StartedForm;

// Takes the sweep from MidiOut itself, on a recorder of its own, so the tests need not spell out
// its words.
std::vector<std::uint32_t> silenceMessages() {
    RecordingMidiBackend backend;
    MidiOut midi(backend);
    midi.openMidiOut();
    midi.silenceAll();
    return backend.messages;
}

} // namespace

TEST(MidiForm, StartUpOpensTheOutputOnceAndSendsNothing) {
    StartedForm loaded;
    EXPECT_EQ(loaded.midi.openCount, 1);
    EXPECT_TRUE(loaded.midi.messages.empty());
}

TEST(MidiForm, SilenceSendsTheWholeSilenceEveryTime) {
    StartedForm loaded;
    loaded.form.silence();
    const std::vector<std::uint32_t> once = silenceMessages();
    EXPECT_EQ(loaded.midi.messages, once);
    loaded.form.silence();
    EXPECT_EQ(loaded.midi.messages.size(), 2 * once.size());
    EXPECT_EQ(loaded.midi.messages.back(), 0x000078BFu);
    EXPECT_EQ(loaded.host.endCalls, 0);
}

TEST(MidiForm, ByeByeSilencesBeforeEndingAndNothingPlaysAfterwards) {
    StartedForm loaded;
    loaded.form.toggleRunning(); // "Start"
    for (int tick = 0; tick < 200; ++tick) {
        loaded.form.tick();
    }
    // Marks where the playing ends in the record; what comes after it was sent by quit or later.
    const std::size_t played = loaded.midi.messages.size();
    ASSERT_GT(played, 0u) << "the voices should have bounced in 200 ticks";

    loaded.form.quit();
    const std::vector<std::uint32_t> silence = silenceMessages();
    const std::vector<std::uint32_t> afterPress(loaded.midi.messages.begin() +
                                                    static_cast<std::ptrdiff_t>(played),
                                                loaded.midi.messages.end());
    // Equality rather than a search: quitting sends the sweep once and nothing else.
    EXPECT_EQ(afterPress, silence);
    EXPECT_EQ(loaded.host.endCalls, 1);

    for (int tick = 0; tick < 50; ++tick) {
        loaded.form.tick();
    }
    EXPECT_EQ(loaded.midi.messages.size(), played + silence.size());
}

TEST(MidiForm, EveryVoiceMessageLeavesOnTheVoicesChosenChannels) {
    fixture::LoadedForm loaded;
    loaded.form.setVoiceChannels(VoiceChannels{{10, 11, 16}});
    // These calls come before the ticks so that note-offs, chords and program changes all appear
    // in the record.
    loaded.form.toggleSolo(0);  // note-offs of the last note
    loaded.form.toggleChord(1); // chords
    loaded.form.setVoiceProgram(2, Press{leftButton, 700, 0});
    loaded.form.stepVoiceProgram(0, Press{rightButton, 0, 0});
    loaded.form.openScene(loaded.form.scene()); // the sweep, then each voice's instrument
    loaded.startAndTick(300);
    loaded.form.silence();

    const std::vector<std::uint32_t>& sent = loaded.messages();
    const std::vector<std::uint32_t> silence = silenceMessages();
    // Makes room for both sweeps, the one from openScene and the closing one, with voice messages
    // besides, so the step back from the end below stays inside the record.
    ASSERT_GT(sent.size(), 2 * silence.size());
    std::set<int> wireChannels;
    std::set<int> kinds;
    // The first full sweep is the one openScene sent. The loop leaves it out, as it leaves out the
    // closing one, because the sweeps are not voice messages and would add channels and kinds of
    // their own.
    const auto scene = std::search(sent.begin(), sent.end(), silence.begin(), silence.end());
    const auto end = sent.end() - static_cast<std::ptrdiff_t>(silence.size());
    ASSERT_NE(scene, sent.end());
    for (auto it = sent.begin(); it != end; ++it) {
        if (it >= scene && it < scene + static_cast<std::ptrdiff_t>(silence.size())) {
            continue;
        }
        // The status byte alone: a chord's note above 127 spills into the data bytes only.
        wireChannels.insert(static_cast<int>(*it & 0x0F));
        kinds.insert(static_cast<int>(*it & 0xF0));
    }
    // Channels count from 1 in the form and from 0 in the status byte, so 10, 11 and 16 are sent
    // as 9, 10 and 15.
    EXPECT_EQ(wireChannels, (std::set<int>{9, 10, 15}));
    // Note-off, note-on and program change; a controller word, 0xB0, would mean that part of a
    // sweep had slipped in.
    EXPECT_EQ(kinds, (std::set<int>{0x80, 0x90, 0xC0}));
    EXPECT_TRUE(std::equal(silence.begin(), silence.end(), end)) << "the closing sweep is as ever";
    // The balls keep their own channel values.
    for (int voice = 1; voice <= ZumbrelForm::voiceCount; ++voice) {
        EXPECT_EQ(loaded.form.voice(voice).channel, voice);
    }
}
