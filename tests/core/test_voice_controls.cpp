/*
 * Checks the controls of the voice rows: speed, instrument and volume bars, the instrument and
 * volume labels, and the Solo and Chord toggles. A Press is handed to the form, and the result is
 * read from the ball record, the caption and the recorded MIDI messages. Rows are indexed from 0
 * while voices and their channels count from 1, so index + 1 recurs throughout. Tests that share a
 * form between steps clear the recorded messages first, since the lists are compared whole.
 */
#include "form_fixture.h"
#include "music/midi_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zumbrel {
namespace {

using fixture::LoadedForm;

struct ProgramChange {
    int program;
    int channel;
    bool operator==(const ProgramChange&) const = default;
};

// Turns recorded words into program changes, 0xC0 being the MIDI status for that kind. A word of
// another kind is reported but still added, so the result keeps one entry for each message and a
// surplus one also upsets the caller's comparison.
std::vector<ProgramChange> programChanges(const std::vector<std::uint32_t>& messages) {
    std::vector<ProgramChange> changes;
    for (const std::uint32_t word : messages) {
        const ChannelMessage m = decodeShortMessage(word);
        EXPECT_TRUE(m.valid && m.kind() == 0xC0) << std::hex << word;
        changes.push_back({m.data1, m.channel()});
    }
    return changes;
}

// --- Speed bars -----------------------------------------------------------------------------

struct SpeedCase {
    float x; // from the left of the bar's inner area
    std::int16_t speed;
};

void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << "x=" << c.x << " speed=" << c.speed;
}

class SpeedBar : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedBar, GivesBothAxesTheSameMagnitudeForEveryVoice) {
    for (int index = 0; index < 3; ++index) {
        // A fresh form for each row keeps the start speed of 60 valid for the two voices that are
        // not pressed.
        LoadedForm f;
        const Ball before = f.form.voice(index + 1);
        f.form.setVoiceSpeed(index, Press{rightButton, GetParam().x, 100});
        const Ball& ball = f.form.voice(index + 1);
        const std::int16_t speed = GetParam().speed;
        // Only the magnitude comes from the bar; the sign is the one the ball had before the
        // press.
        EXPECT_EQ(ball.dx, speed * before.signX) << "index " << index;
        EXPECT_EQ(ball.dy, speed * before.signY) << "index " << index;
        EXPECT_EQ(ball.speedX, speed);
        EXPECT_EQ(ball.speedY, speed);
        EXPECT_EQ(ball.signX, before.signX);
        // The other voices keep their speed.
        for (int other = 1; other <= 3; ++other) {
            if (other != index + 1) {
                EXPECT_EQ(f.form.voice(other).dx, 60);
            }
        }
    }
}

// 5 + 120 x / 1452, nearest integer.
INSTANTIATE_TEST_SUITE_P(Positions, SpeedBar,
                         ::testing::Values(SpeedCase{0, 5}, SpeedCase{30, 7}, SpeedCase{726, 65},
                                           SpeedCase{1451, 125}, SpeedCase{1000, 88}));

// A velocity before the change, the speed asked for, and the velocity expected after it.
struct DirectionCase {
    std::int16_t dx, dy;
    float speed;
    std::int16_t newDx, newDy;
};

void PrintTo(const DirectionCase& c, std::ostream* out) {
    *out << "dx=" << c.dx << " dy=" << c.dy << " speed=" << c.speed << " to dx=" << c.newDx
         << " dy=" << c.newDy;
}

class SpeedKeepsDirection : public ::testing::TestWithParam<DirectionCase> {};

// Whatever the earlier velocity, the ball leaves on a 45-degree diagonal in the same quadrant.
TEST_P(SpeedKeepsDirection, OnADiagonal) {
    const DirectionCase& c = GetParam();
    Ball ball;
    ball.dx = c.dx;
    ball.dy = c.dy;
    // The ball is built by hand, so its stored magnitudes and signs are first brought into line
    // with dx and dy.
    updateSpeeds(ball);
    updateSigns(ball);
    setBallSpeed(ball, c.speed);
    EXPECT_EQ(ball.dx, c.newDx);
    EXPECT_EQ(ball.dy, c.newDy);
    // The stored magnitude and signs must follow the new velocity, not just dx and dy.
    EXPECT_EQ(ball.speedX, std::abs(c.newDx));
    EXPECT_EQ(ball.signX, c.newDx > 0 ? 1 : -1);
    EXPECT_EQ(ball.signY, c.newDy > 0 ? 1 : -1);
}

// Unequal axes become equal: (-30, 90) at speed 65 gives (-65, 65). The halves show that ties
// round to the even number, 12.5 to 12 and 13.5 to 14.
INSTANTIATE_TEST_SUITE_P(Quadrants, SpeedKeepsDirection,
                         ::testing::Values(DirectionCase{-60, -60, 65.0f, -65, -65},
                                           DirectionCase{-30, 90, 65.0f, -65, 65},
                                           DirectionCase{7, -120, 12.5f, 12, -12},
                                           DirectionCase{90, 5, 13.5f, 14, 14}));

// --- Instrument bar and label ---------------------------------------------------------------

struct ProgramBarCase {
    float x;
    int program;
};

void PrintTo(const ProgramBarCase& c, std::ostream* out) {
    *out << "x=" << c.x << " program=" << c.program;
}

class InstrumentBar : public ::testing::TestWithParam<ProgramBarCase> {};

// A press sends exactly one program change and shows the same number in the row's caption. The
// step from program 0 to 1 lies between x = 12, where 127 * 12 / 1572 is 0.97, and x = 13, where
// it is 1.05.
TEST_P(InstrumentBar, SendsTheProgramOnTheVoiceChannelAndShowsIt) {
    for (int index = 0; index < 3; ++index) {
        LoadedForm f;
        f.form.setVoiceProgram(index, Press{leftButton, GetParam().x, 0});
        EXPECT_EQ(programChanges(f.messages()),
                  (std::vector<ProgramChange>{{GetParam().program, index + 1}}));
        EXPECT_EQ(f.form.captions().inst[static_cast<std::size_t>(index)],
                  std::to_string(GetParam().program));
    }
}

// floor(127 x / 1572): never 127, since x stays below the width.
INSTANTIATE_TEST_SUITE_P(Positions, InstrumentBar,
                         ::testing::Values(ProgramBarCase{0, 0}, ProgramBarCase{12, 0},
                                           ProgramBarCase{13, 1}, ProgramBarCase{786, 63},
                                           ProgramBarCase{1571, 126}));

// One click on the label, with the caption and the program expected after it.
struct LabelStep {
    std::int16_t button;
    const char* caption;
    int program; // sent on the row's channel
};

struct LabelCase {
    const char* name;
    int index;
    float barX; // a press on the instrument bar first, or a negative value for none
    // Applied in order to the same form, so each step starts from the caption the one before it
    // left.
    std::vector<LabelStep> steps;
};

void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << c.name;
}

class InstrumentLabel : public ::testing::TestWithParam<LabelCase> {};

// The label works from its caption: the left button counts down, the right one up, and the middle
// one leaves the number as it is. The result is held within 0 to 127 and sent even when it has not
// changed.
TEST_P(InstrumentLabel, ReadsItsCaptionBackClampsAndAlwaysSends) {
    const LabelCase& c = GetParam();
    LoadedForm f;
    if (c.barX >= 0) {
        f.form.setVoiceProgram(c.index, Press{leftButton, c.barX, 0});
        // The bar press sent a program change of its own, which must not be counted with the first
        // click.
        f.midi.messages.clear();
    }
    for (const LabelStep& step : c.steps) {
        f.form.stepVoiceProgram(c.index, Press{step.button, 10, 10});
        EXPECT_EQ(f.form.captions().inst[static_cast<std::size_t>(c.index)], step.caption);
        // The list must hold one message exactly, so a click that sends nothing or sends twice
        // fails here.
        ASSERT_EQ(programChanges(f.messages()),
                  (std::vector<ProgramChange>{{step.program, c.index + 1}}));
        f.midi.messages.clear();
    }
}

// A negative barX leaves the start-up caption in place. The bar ends at 126 for x = 1571, so the
// case that reaches 127 takes one right click more, and the next right click stays there. The
// names become part of the test names, where GoogleTest wants unique ones made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Clicks, InstrumentLabel,
    ::testing::Values(
        LabelCase{"MiddleAtStartUpDropsTheLeadingSpace", 0, -1, {{middleButton, "0", 0}}},
        LabelCase{"LeftAtZeroStaysAtZero", 1, -1, {{leftButton, "0", 0}, {leftButton, "0", 0}}},
        LabelCase{"RightCountsUpFromTheSpacedCaption",
                  0,
                  -1,
                  {{rightButton, "1", 1}, {rightButton, "2", 2}, {leftButton, "1", 1}}},
        LabelCase{"RightReaches127AndStays",
                  2,
                  1571,
                  {{rightButton, "127", 127}, {rightButton, "127", 127}, {leftButton, "126", 126}}},
        LabelCase{"MiddleResendsTheBarValue", 1, 786, {{middleButton, "63", 63}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Volume bar, volume label and fades -----------------------------------------------------

struct VolumeBarCase {
    float x;
    std::int16_t volume;
};

void PrintTo(const VolumeBarCase& c, std::ostream* out) {
    *out << "x=" << c.x << " volume=" << c.volume;
}

class VolumeBar : public ::testing::TestWithParam<VolumeBarCase> {};

// Halves are cut off, not rounded: x = 666 gives 127 * 666 / 1332 = 63.5 and volume 63. The new
// volume shows in the record and the caption, but no MIDI message goes out for it.
TEST_P(VolumeBar, SetsTheVolumeStopsAFadeAndSendsNothing) {
    for (int index = 0; index < 3; ++index) {
        LoadedForm f;
        // A fade is started first, as otherwise the check for fadeStep 0 would hold even if the
        // bar left fades alone.
        f.form.startFade(index, Press{rightButton, 0, 0});
        f.form.setVoiceVolume(index, Press{leftButton, GetParam().x, 0});
        const Ball& ball = f.form.voice(index + 1);
        EXPECT_EQ(ball.volume, GetParam().volume);
        EXPECT_EQ(ball.fadeStep, 0);
        EXPECT_EQ(f.form.captions().vol[static_cast<std::size_t>(index)],
                  std::to_string(GetParam().volume));
        EXPECT_TRUE(f.messages().empty());
    }
}

// floor(127 x / 1332)
INSTANTIATE_TEST_SUITE_P(Positions, VolumeBar,
                         ::testing::Values(VolumeBarCase{0, 0}, VolumeBarCase{666, 63},
                                           VolumeBarCase{1331, 126}));

TEST(VolumeLabel, LeftFadesDownAnyOtherButtonFadesUpAndANewClickReverses) {
    LoadedForm f;
    f.form.startFade(0, Press{leftButton, 0, 0});
    f.form.startFade(1, Press{rightButton, 0, 0});
    f.form.startFade(2, Press{middleButton, 0, 0});
    // The step is taken away from the volume at each tick, so 1 fades down and -1 fades up.
    EXPECT_EQ(f.form.voice(1).fadeStep, 1);
    EXPECT_EQ(f.form.voice(2).fadeStep, -1);
    EXPECT_EQ(f.form.voice(3).fadeStep, -1);
    // Armed while stopped: nothing moves until ticks run.
    EXPECT_EQ(f.form.voice(1).volume, 90);
    EXPECT_EQ(f.form.captions().vol[0], " ");

    // Two ticks move each volume by two from 90, to 88 and 92, and the captions follow.
    f.startAndTick(2);
    EXPECT_EQ(f.form.voice(1).volume, 88);
    EXPECT_EQ(f.form.captions().vol[0], "88");
    EXPECT_EQ(f.form.voice(2).volume, 92);
    EXPECT_EQ(f.form.captions().vol[1], "92");

    // The opposite button turns the running fade round from where it is: 88 + 3 = 91 after three
    // ticks.
    f.form.startFade(0, Press{rightButton, 0, 0});
    f.tick(3);
    EXPECT_EQ(f.form.voice(1).volume, 91);
    EXPECT_EQ(f.form.voice(1).fadeStep, -1);

    // A bar press stops the fade at the pressed value.
    f.form.setVoiceVolume(0, Press{leftButton, 666, 0});
    // Had the fade survived the press, these two ticks would have moved the volume away from 63.
    f.tick(2);
    EXPECT_EQ(f.form.voice(1).volume, 63);
    EXPECT_EQ(f.form.captions().vol[0], "63");
}

// A fade that is about to reach its limit, described by the state just before the last tick and
// the state after it.
struct FadeEndCase {
    const char* name;
    float barX;             // the volume bar press that sets the start volume
    std::int16_t button;    // on the volume label
    int ticksStillFading;   // ticks after which the fade still runs
    std::int16_t lastValue; // the volume shown then
    std::int16_t endValue;  // the volume where the fade stops one tick later
};

void PrintTo(const FadeEndCase& c, std::ostream* out) {
    *out << c.name;
}

class FadeEnds : public ::testing::TestWithParam<FadeEndCase> {};

// A fade down passes 0 to -1 before it is put back at 0 and stops; a fade up is put back at
// 127 as soon as it passes 126.
TEST_P(FadeEnds, StopByThemselvesAtTheLimits) {
    const FadeEndCase& c = GetParam();
    LoadedForm f;
    f.form.setVoiceVolume(1, Press{leftButton, c.barX, 0});
    f.form.startFade(1, Press{c.button, 0, 0});
    // For x = 21 the bar gives volume 2, so two ticks lead to 0 with the fade still on. For x =
    // 1259 it gives 120, and six ticks lead to 126. A count of 0 checks the fade before it has
    // moved at all.
    f.startAndTick(c.ticksStillFading);
    EXPECT_EQ(f.form.voice(2).volume, c.lastValue);
    // Needed for the case that starts at 0, where the volume is the same before and after the last
    // tick and just the step tells them apart.
    EXPECT_NE(f.form.voice(2).fadeStep, 0);
    f.tick(1);
    EXPECT_EQ(f.form.voice(2).volume, c.endValue);
    EXPECT_EQ(f.form.voice(2).fadeStep, 0);
    EXPECT_EQ(f.form.captions().vol[1], std::to_string(c.endValue));
    // Further ticks must leave the volume alone once the fade has stopped.
    f.tick(2);
    EXPECT_EQ(f.form.voice(2).volume, c.endValue);
}

INSTANTIATE_TEST_SUITE_P(Limits, FadeEnds,
                         ::testing::Values(FadeEndCase{"DownFromTwo", 21, leftButton, 2, 0, 0},
                                           FadeEndCase{"DownFromZero", 0, leftButton, 0, 0, 0},
                                           FadeEndCase{"UpFrom126", 1331, rightButton, 0, 126, 127},
                                           FadeEndCase{"UpFrom120", 1259, middleButton, 6, 126,
                                                       127}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bar sets 126 and one tick of the fade gives 127. A second fade up then starts at the limit,
// and its first tick has to stop it there without a change of volume.
TEST(VolumeLabel, ARightClickAt127KeepsItAndStops) {
    LoadedForm f;
    f.form.setVoiceVolume(0, Press{leftButton, 1331, 0});
    f.form.startFade(0, Press{rightButton, 0, 0});
    f.startAndTick(1);
    // The rest means nothing unless the volume is at the limit, so the test ends here if it is
    // not.
    ASSERT_EQ(f.form.voice(1).volume, 127);
    f.form.startFade(0, Press{rightButton, 0, 0});
    f.tick(1);
    EXPECT_EQ(f.form.voice(1).volume, 127);
    EXPECT_EQ(f.form.voice(1).fadeStep, 0);
    EXPECT_EQ(f.form.captions().vol[0], "127");
}

// --- Toggles --------------------------------------------------------------------------------

TEST(Toggles, CaptionsHoldTheStateAndEachRowIsItsOwn) {
    LoadedForm f;
    // Different rows are used for the two toggles, so a press that reached the wrong row or the
    // wrong field would show.
    f.form.toggleSolo(1);
    f.form.toggleChord(2);
    EXPECT_EQ(f.form.captions().command3, (std::array<std::string, 3>{"Poly", "Solo", "Poly"}));
    EXPECT_EQ(f.form.captions().command7, (std::array<std::string, 3>{"Note", "Note", "Chord"}));
    EXPECT_EQ(f.form.voice(2).solo, 1);
    EXPECT_EQ(f.form.voice(3).chordMode, 1);
    EXPECT_EQ(f.form.voice(1).solo + f.form.voice(3).solo, 0);
    EXPECT_EQ(f.form.voice(1).chordMode + f.form.voice(2).chordMode, 0);

    // A second press on the same rows brings back the first state.
    f.form.toggleSolo(1);
    f.form.toggleChord(2);
    EXPECT_EQ(f.form.captions().command3[1], "Poly");
    EXPECT_EQ(f.form.captions().command7[2], "Note");
    EXPECT_EQ(f.form.voice(2).solo, 0);
    EXPECT_EQ(f.form.voice(3).chordMode, 0);
    EXPECT_TRUE(f.messages().empty());
}

TEST(Toggles, LeavingSoloSendsNoNoteOffForTheLastNote) {
    LoadedForm f;
    f.form.toggleSolo(0);
    // Looks through all messages recorded so far for one on channel 1, the channel of voice 1; the
    // kind of message is not checked.
    const auto voiceOnePlayed = [&f] {
        for (const std::uint32_t word : f.messages()) {
            if (decodeShortMessage(word).channel() == 1) {
                return true;
            }
        }
        return false;
    };
    // Run until voice 1 has played a note while Solo.
    for (int tick = 0; tick < 2000 && !voiceOnePlayed(); ++tick) {
        // Bounces decide when a note is played, so the loop goes tick by tick and gives up after
        // 2000.
        f.startAndTick(1);
    }
    // Without a note played in Solo, the empty list checked at the end would prove nothing.
    ASSERT_TRUE(voiceOnePlayed());
    f.form.toggleRunning(); // stop, so that nothing else plays
    // Drops the messages from the run, so that the list holds only what the toggle itself sends.
    f.midi.messages.clear();
    f.form.toggleSolo(0);
    EXPECT_EQ(f.form.voice(1).solo, 0);
    EXPECT_TRUE(f.messages().empty());
}

} // namespace
} // namespace zumbrel
