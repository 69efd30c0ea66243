// A MIDI controller on the toy, on a clock the test moves: what the sound server's thread
// hands over becomes actions at the session's door on its own thread, a bounded number at each
// run; learning binds the chosen control to the next knob or pad; every bound control's level
// goes back when it changes, whatever changed it.
#include "base/midi_bytes.h"
#include "session/controller_input.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "support/recording_midi_backend.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zumbrel {
namespace {

ControlMember named(const std::string& name) {
    return outsideControlNamed(name)->control;
}

ShortMidiMessage cc(int channel, int number, int value) {
    return {0, static_cast<std::uint8_t>(midi::controlChange | channel),
            static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)};
}

ShortMidiMessage noteOn(int channel, int note, int velocity) {
    return {0, static_cast<std::uint8_t>(midi::noteOn | channel), static_cast<std::uint8_t>(note),
            static_cast<std::uint8_t>(velocity)};
}

class WakeCounter final : public SessionShell {
public:
    void wakeSoon() override { ++wakes; }
    int wakes = 0;
};

class ControllerInputTest : public ::testing::Test {
protected:
    ControllerInputTest() {
        session.load();
        session.setShell(&shell);
        ControllerBindings bindings;
        bindings.bind(named("voice 2 volume"), {MidiSource::Kind::controller, 0, 7});
        bindings.bind(named("start"), {MidiSource::Kind::controller, 3, 64});
        bindings.bind(named("seed"), {MidiSource::Kind::note, 9, 36});
        input.emplace(in, &feedback, bindings, file, log);
        session.addInput(&*input);
        while (feedback.take()) {
        }
    }
    ~ControllerInputTest() override {
        session.removeInput(&*input);
        session.setShell(nullptr);
    }

    void send(const ShortMidiMessage& message) {
        ASSERT_TRUE(in.push(message));
        session.runDue(clock.now());
    }
    std::vector<ShortMidiMessage> sentBack() {
        std::vector<ShortMidiMessage> all;
        while (const auto message = feedback.take()) {
            all.push_back(*message);
        }
        return all;
    }

    TemporaryDirectory folder;
    std::filesystem::path file = folder.path() / "zumbrel" / "controller.json";
    std::ostringstream log;
    SteppedClock clock;
    RecordingMidiBackend midi;
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
    WakeCounter shell;
    MidiMessageInbox in;
    MidiMessageInbox feedback;
    std::optional<ControllerInput> input;
};

TEST_F(ControllerInputTest, ACcOnABarPressesItAtItsPlace) {
    const ControlMember volume = named("voice 2 volume");
    send(cc(0, 7, 100));
    EXPECT_EQ(barValueNow(session.form(), volume), barValueAt(volume, 100 / 127.0));
    // Another channel or another number is another knob.
    send(cc(1, 7, 10));
    send(cc(0, 8, 10));
    EXPECT_EQ(barValueNow(session.form(), volume), barValueAt(volume, 100 / 127.0));
}

TEST_F(ControllerInputTest, AButtonsCcPressesItOncePerRiseAndANoteOnPressesIt) {
    std::vector<bool> running;
    for (const int value : {0, 100, 127, 64, 10, 63, 90, 127, 0}) {
        send(cc(3, 64, value));
        running.push_back(session.form().timer().enabled);
    }
    EXPECT_EQ(running,
              (std::vector<bool>{false, true, true, true, true, true, false, false, false}));

    const auto field = session.form().playfield().pixels();
    send(noteOn(9, 36, 0)); // a note-on at velocity 0 is a release
    EXPECT_EQ(session.form().playfield().pixels(), field);
    send(noteOn(9, 36, 90));
    EXPECT_NE(session.form().playfield().pixels(), field);
}

// A flood is taken a bounded number at a time, the bar set once a run at its newest place,
// and the rest left for the next run, which the input asks for.
TEST_F(ControllerInputTest, AFloodIsTakenABoundedNumberAtATimeAndABarOnceARun) {
    const ControlMember volume = named("voice 2 volume");
    const std::size_t flood = MidiMessageInbox::capacity - 1;
    for (std::size_t i = 0; i < flood; ++i) {
        ASSERT_TRUE(in.push(cc(0, 7, static_cast<int>(i % 128))));
    }
    EXPECT_FALSE(in.push(cc(0, 7, 0))); // full: dropped and counted
    const std::size_t before = midi.messages.size();
    const int wakes = shell.wakes;
    session.runDue(clock.now());
    const int newest = static_cast<int>((ControllerInput::messagesPerRun - 1) % 128);
    EXPECT_EQ(barValueNow(session.form(), volume), barValueAt(volume, newest / 127.0));
    EXPECT_EQ(shell.wakes, wakes + 1);
    EXPECT_FALSE(in.empty());
    EXPECT_EQ(midi.messages.size(), before); // a volume sends nothing
    EXPECT_NE(log.str().find("some were dropped"), std::string::npos);
    std::size_t runs = 1;
    while (!in.empty()) {
        session.runDue(clock.now());
        ++runs;
    }
    EXPECT_EQ(runs,
              (flood + ControllerInput::messagesPerRun - 1) / ControllerInput::messagesPerRun);
    EXPECT_EQ(barValueNow(session.form(), volume),
              barValueAt(volume, static_cast<int>((flood - 1) % 128) / 127.0));
    // Said once.
    EXPECT_EQ(log.str().find("dropped"), log.str().rfind("dropped"));
}

TEST_F(ControllerInputTest, EveryBoundControlsLevelGoesBackWhenItChangesWhateverChangedIt) {
    const ControlMember volume = named("voice 2 volume");
    // The mouse moves the bar.
    session.apply(Action::mouseDown(volume.id, volume.member, {leftButton, 600.0f, 0.0f}));
    std::vector<ShortMidiMessage> back = sentBack();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].status, midi::controlChange);
    EXPECT_EQ(back[0].data1, 7);
    EXPECT_EQ(back[0].data2, *controlLevel(session.form(), volume));
    // Nothing changed, nothing sent.
    session.apply(Action::click(ControlId::silence));
    EXPECT_TRUE(sentBack().empty());
    // The toggle on channel 4 follows Start.
    session.apply(Action::click(ControlId::start));
    back = sentBack();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].status, midi::controlChange | 3);
    EXPECT_EQ(back[0].data2, 127);
    // The knob's own value is not echoed back to it.
    send(cc(0, 7, 90));
    EXPECT_TRUE(sentBack().empty());
}

TEST_F(ControllerInputTest, LearningBindsTheChosenControlToTheNextKnobAndKeepsItInTheFile) {
    const ControlMember tempo = named("tempo");
    const std::int32_t interval = session.form().timer().interval;
    input->setLearning(true);
    send(cc(2, 20, 90)); // no control chosen yet: nothing
    input->chooseTarget(tempo);
    send(cc(2, 20, 90));
    EXPECT_EQ(session.form().timer().interval, interval); // learning acts on nothing
    EXPECT_EQ(input->bindings().sourceOf(tempo), (MidiSource{MidiSource::Kind::controller, 2, 20}));
    EXPECT_NE(log.str().find("tempo bound to CC 20 on channel 3"), std::string::npos) << log.str();
    EXPECT_EQ(readControllerFile(file), input->bindings());

    // A new binding replaces the old and says so; a knob taken from another control too.
    input->chooseTarget(tempo);
    send(cc(0, 7, 5));
    EXPECT_NE(log.str().find("replacing CC 20 on channel 3, taken from voice 2 volume"),
              std::string::npos)
        << log.str();
    input->removeBinding(tempo);
    EXPECT_FALSE(input->bindings().sourceOf(tempo));
    EXPECT_NE(log.str().find("tempo is no longer bound"), std::string::npos);
    EXPECT_EQ(readControllerFile(file), input->bindings());

    input->setLearning(false);
    send(cc(3, 64, 127));
    EXPECT_TRUE(session.form().timer().enabled);
}

} // namespace
} // namespace zumbrel
