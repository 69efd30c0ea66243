/*
 * Checks starting, stopping, tempo, silencing and quitting of the form as a whole. Button handlers
 * are called directly and tick() stands in for the timer, so no real time passes. RecordingHost
 * and the recording MIDI backend together show the order of events: the host notes how many
 * messages had been sent when the form asked to end.
 */
#include "form_fixture.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zumbrel;

namespace {

// Number of messages that quit() and silence() each have to send, 1968 in all.
constexpr std::size_t sweepAndControllers = 1936 + 32;

// Stores the message count at each endProgram() call, so the length of the list is the number of
// calls and each value shows what was sent before it. The backend is held by reference and must
// outlive the host.
class RecordingHost final : public FormHost {
public:
    explicit RecordingHost(const RecordingMidiBackend& midi) : midi_(midi) {}
    void endProgram() override { messagesAtEnd.push_back(midi_.messages.size()); }
    std::vector<std::size_t> messagesAtEnd;

private:
    const RecordingMidiBackend& midi_;
};

class Transport : public ::testing::Test, public fixture::StartedFormWith<RecordingHost> {
protected:
    std::size_t pixelsOf(Colour colour) const {
        const auto& pixels = form.playfield().pixels();
        return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), colour));
    }
};

} // namespace

TEST_F(Transport, StartEnablesTheTimerAndHidesTheIntroForGood) {
    struct Step {
        bool enabled;
        const char* caption;
    };
    // The caption names what the next press will do, so it reads "Stop" while the timer is
    // enabled. The intro label must not come back at the stop in the middle.
    for (const Step& step : {Step{true, "Stop"}, Step{false, "Start"}, Step{true, "Stop"}}) {
        form.toggleRunning();
        EXPECT_EQ(form.timer().enabled, step.enabled);
        EXPECT_EQ(form.captions().command1, step.caption);
        EXPECT_FALSE(form.introLabel().visible);
        EXPECT_EQ(form.timer().interval, 50);
    }
}

TEST_F(Transport, FirstTickDrawsAllFourBalls) {
    for (Colour colour : {red, green, cyan, white}) {
        EXPECT_EQ(pixelsOf(colour), 0u);
    }
    form.toggleRunning();
    form.tick();
    for (Colour colour : {red, green, cyan, white}) {
        EXPECT_GT(pixelsOf(colour), 0u) << colour;
    }
    const Ball& conductor = form.conductor();
    EXPECT_EQ(form.playfield().readPoint(conductor.x, conductor.y), white);
    EXPECT_EQ(form.playfield().fillStyle(), FillStyle::Transparent);
    EXPECT_EQ(form.playfield().fillColour(), white);
}

TEST_F(Transport, StopAndStartResumeFromTheSameRecords) {
    form.toggleRunning();
    form.tick();
    const Ball voice = form.voice(1);
    form.toggleRunning();
    form.toggleRunning();
    EXPECT_EQ(form.voice(1), voice);
    // Exactly one step of dx from the saved place shows that the pause neither reset the ball nor
    // made it catch up.
    form.tick();
    EXPECT_EQ(form.voice(1).x, voice.x + voice.dx);
}

TEST_F(Transport, TempoStripSetsTheIntervalOnly) {
    struct Case {
        float x;
        std::int32_t interval;
    };
    // 300 - x / 1455 * 300, nearest integer; the inner area ends 60 twips before 1455.
    const Case cases[] = {{0.0f, 300}, {727.5f, 150}, {1380.0f, 15}, {1000.0f, 94}, {1455.0f, 0}};
    // For x = 1000, 1000 / 1455 * 300 is 206.19, and 300 - 206.19 = 93.81 gives 94. A tempo press
    // must not start a stopped timer.
    for (const Case& c : cases) {
        form.setTempo(Press{leftButton, c.x, 60.0f});
        EXPECT_EQ(form.timer().interval, c.interval) << c.x;
        EXPECT_FALSE(form.timer().enabled);
    }
    form.toggleRunning();
    form.setTempo(Press{rightButton, 0.0f, 0.0f});
    EXPECT_EQ(form.timer().interval, 300);
    EXPECT_TRUE(form.timer().enabled);
}

TEST_F(Transport, ByeByeSilencesEverythingThenEnds) {
    for (bool running : {false, true}) {
        RecordingMidiBackend ownMidi;
        RecordingHost ownHost{ownMidi};
        ZumbrelForm ownForm{ownMidi, ownHost, ZUMBREL_DATA_DIR};
        ownForm.load();
        if (running) {
            ownForm.toggleRunning();
            ownForm.tick();
        }
        // A running form may already have played notes, so the silence is counted from here.
        const std::size_t before = ownMidi.messages.size();
        ownForm.quit();
        // Must be an ASSERT, because the next line reads element 0.
        ASSERT_EQ(ownHost.messagesAtEnd.size(), 1u) << running;
        EXPECT_EQ(ownHost.messagesAtEnd[0], before + sweepAndControllers) << running;
        EXPECT_EQ(ownMidi.messages[before], 0x00000081u) << "the sweep opens the silence";

        // Nothing runs after the end: no tick moves a ball or plays.
        const Ball voice = ownForm.voice(1);
        ownForm.tick();
        EXPECT_EQ(ownForm.voice(1), voice);
        EXPECT_EQ(ownMidi.messages.size(), before + sweepAndControllers);
        EXPECT_TRUE(ownForm.ended());
    }
}

// The exact total also shows that starting the timer sends nothing by itself.
TEST_F(Transport, SilenceSendsTheSameAndKeepsRunning) {
    form.toggleRunning();
    form.silence();
    EXPECT_EQ(midi.messages.size(), sweepAndControllers);
    EXPECT_TRUE(form.timer().enabled);
    EXPECT_TRUE(host.messagesAtEnd.empty());
}
