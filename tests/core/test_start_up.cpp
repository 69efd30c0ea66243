/*
 * Checks the state of a ZumbrelForm once it is loaded and before any tick or press: ball records,
 * blank playfield, captions, timer and music settings. Three tests take a ready form from
 * StartedForm and read it back, along with the recorded MIDI traffic. The last one builds its own
 * form, so that it can name a missing folder and call load() itself.
 */
#include "form_fixture.h"
#include "music/tables.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zumbrel;

namespace {

using fixture::StartedForm;
using fixture::StayingHost;

} // namespace

TEST(StartUp, BallsStartNearTheMiddleHeadingDownRight) {
    StartedForm started;
    const ZumbrelForm& form = started.form;
    const Colour colours[] = {red, green, cyan};
    // Voices count from 1 and the colour array from 0, hence number - 1 below. The bounds lie 250
    // either side of x 2776 and y 2062, so exact places are not pinned here.
    for (int number = 1; number <= 3; ++number) {
        const Ball& ball = form.voice(number);
        SCOPED_TRACE(number);
        EXPECT_GE(ball.x, 2526);
        EXPECT_LE(ball.x, 3026);
        EXPECT_GE(ball.y, 1812);
        EXPECT_LE(ball.y, 2312);
        EXPECT_EQ(ball.dx, 60);
        EXPECT_EQ(ball.dy, 60);
        EXPECT_EQ(ball.probeStepX, 10);
        EXPECT_EQ(ball.channel, number);
        EXPECT_EQ(ball.volume, 90);
        EXPECT_EQ(ball.colour, colours[number - 1]);
        EXPECT_EQ(ball.fillColour, colours[number - 1]);
        EXPECT_EQ(ball.filled, 1);
        EXPECT_EQ(ball.lastNote, 0);
    }
    const Ball& conductor = form.conductor();
    EXPECT_EQ(conductor.colour, white);
    EXPECT_EQ(conductor.channel, 0);
    EXPECT_EQ(conductor.volume, 90);
    EXPECT_EQ(conductor.dx, 7);
    EXPECT_EQ(conductor.dy, 7);
    EXPECT_EQ(conductor.speedX, 7);
    EXPECT_EQ(conductor.speedY, 7);
    EXPECT_EQ(conductor.probeStepX, 1);
    EXPECT_EQ(conductor.probeStepY, 1);
    EXPECT_EQ(conductor.signX, 1);
    EXPECT_EQ(conductor.signY, 1);
    // Three voices and the conductor take two draws each, 4 * 2 = 8. An extra draw at start-up
    // would shift the random sequence for whatever follows it.
    EXPECT_EQ(form.random().drawCount(), 8u) << "two draws per ball and nothing else";
}

TEST(StartUp, TwoRunsStartTheBallsAtTheSamePlaces) {
    StartedForm first;
    StartedForm second;
    for (int number = 1; number <= 3; ++number) {
        EXPECT_EQ(first.form.voice(number), second.form.voice(number));
    }
    EXPECT_EQ(first.form.conductor(), second.form.conductor());
    // Without this, the equalities above would also hold if one position were shared by all the
    // balls.
    EXPECT_NE(first.form.voice(1).x, first.form.voice(2).x) << "each ball has its own draws";
}

TEST(StartUp, LeavesTheWindowStoppedSilentAndBlank) {
    StartedForm started;
    const ZumbrelForm& form = started.form;
    EXPECT_TRUE(std::all_of(form.playfield().pixels().begin(), form.playfield().pixels().end(),
                            [](Colour pixel) { return pixel == 0; }));
    EXPECT_EQ(form.playfield().fillStyle(), FillStyle::Solid);
    // Loading opens the output once but must not send anything through it yet.
    EXPECT_EQ(started.midi.openCount, 1);
    EXPECT_TRUE(started.midi.messages.empty());
    EXPECT_FALSE(form.timer().enabled);
    EXPECT_EQ(form.timer().interval, 50);

    const FormCaptions& captions = form.captions();
    EXPECT_EQ(captions.command1, "Start");
    EXPECT_EQ(captions.trans, "0");
    EXPECT_EQ(captions.off, " ");
    EXPECT_EQ(captions.inst, (std::array<std::string, 3>{" 0", "0", "0"}));
    EXPECT_EQ(captions.vol, (std::array<std::string, 3>{" ", " ", " "}));
    EXPECT_EQ(captions.option1[0], "Chromatic");
    EXPECT_FALSE(captions.label2.empty());
    EXPECT_TRUE(form.introLabel().visible);

    const MusicState& music = form.music();
    // The selected scale and the scale in the music state are separate values that have to agree
    // from the start.
    EXPECT_EQ(form.selectedScale(), 1);
    EXPECT_EQ(music.currentScale, 1);
    EXPECT_EQ(music.keyShift, 0);
    EXPECT_EQ(music.pitchOffset, 0);
    EXPECT_EQ(music.keyBarShift, 0);
    EXPECT_EQ(music.offsetBarShift, 0);
    EXPECT_EQ(music.conductorMode, ConductorMode::None);
}

TEST(StartUp, BadDataStopsBeforeTheMidiOutputOpens) {
    RecordingMidiBackend midi;
    StayingHost host;
    // The constructor stands outside EXPECT_THROW, so it has to accept a bad folder; load() is
    // what refuses it.
    ZumbrelForm form(midi, host, ZUMBREL_FIXTURE_DIR "/no-such-folder");
    EXPECT_THROW(form.load(), DataFileError);
    EXPECT_EQ(midi.openCount, 0);
    EXPECT_TRUE(midi.messages.empty());
}
