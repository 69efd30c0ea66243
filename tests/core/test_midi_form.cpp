#include "form_fixture.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zumbrel;

namespace {

using fixture::StartedForm;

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
    const std::size_t played = loaded.midi.messages.size();
    ASSERT_GT(played, 0u) << "the voices should have bounced in 200 ticks";

    loaded.form.quit();
    const std::vector<std::uint32_t> silence = silenceMessages();
    const std::vector<std::uint32_t> afterPress(loaded.midi.messages.begin() +
                                                    static_cast<std::ptrdiff_t>(played),
                                                loaded.midi.messages.end());
    EXPECT_EQ(afterPress, silence);
    EXPECT_EQ(loaded.host.endCalls, 1);

    for (int tick = 0; tick < 50; ++tick) {
        loaded.form.tick();
    }
    EXPECT_EQ(loaded.midi.messages.size(), played + silence.size());
}
