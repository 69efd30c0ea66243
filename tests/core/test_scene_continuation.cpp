/*
 * Checks that a saved scene holds all that a form needs to go on playing exactly as it would have
 * without the save. Two forms are compared: one plays, is saved and plays on, while the other
 * opens the saved text and gets the same later actions. Their MIDI words and final scenes must
 * agree. The recorded words are cleared on both sides just before the later actions, so neither
 * the playing before the save nor the words sent by opening enter the comparison. A last test
 * looks at those opening words themselves.
 */
#include "form_fixture.h"
#include "scene/scene_file.h"
#include "scene_play.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zumbrel {
namespace {

using fixture::click;
using fixture::geometryOf;
using fixture::LoadedForm;
using fixture::press;
using fixture::RandomPlayer;

// Ticks while the timer runs; the player's actions otherwise come from the case.
void tickWhileRunning(ZumbrelForm& form, int ticks) {
    // The count is an upper limit: the loop ends early once the timer is off, and does nothing on
    // a form that is stopped.
    for (int i = 0; i < ticks && form.timer().enabled; ++i) {
        form.tick();
    }
}

// beforeSave runs on the first form only, afterSave on both. An afterSave must therefore do the
// same thing each time and keep nothing between calls, or the two runs would differ for reasons
// that have nothing to do with the scene.
struct ContinuationCase {
    const char* name;
    std::function<void(ZumbrelForm&)> beforeSave;
    std::function<void(ZumbrelForm&)> afterSave;
};

void startAndSeed(ZumbrelForm& form) {
    click(form, ControlId::seed);
    click(form, ControlId::start);
    tickWhileRunning(form, 40);
}

const ContinuationCase continuationCases[] = {
    {"RunningFade",
     [](ZumbrelForm& form) {
         startAndSeed(form);
         press(form, ControlId::voiceFade, 0, {leftButton, 10, 10});
         tickWhileRunning(form, 20);
     },
     [](ZumbrelForm& form) { tickWhileRunning(form, 150); }},
    {"ChordSoloAndEveryConductorMode",
     [](ZumbrelForm& form) {
         click(form, ControlId::voiceChord, 1);
         click(form, ControlId::voiceSolo, 2);
         startAndSeed(form);
     },
     [](ZumbrelForm& form) {
         // The modes are changed after the save, so the opened form has to follow up to 600 ticks
         // across five settings from the saved state alone.
         for (int mode = 0; mode <= 4; ++mode) {
             click(form, ControlId::conductorMode, mode);
             tickWhileRunning(form, 120);
         }
     }},
    {"StoppedThenStarted",
     [](ZumbrelForm& form) {
         startAndSeed(form);
         // The second click on the same control stops the timer, so the scene is saved at rest and
         // the later click has to start it again.
         click(form, ControlId::start);
     },
     [](ZumbrelForm& form) {
         click(form, ControlId::start);
         tickWhileRunning(form, 100);
     }},
    {"SeedRightAfterOpening",
     [](ZumbrelForm& form) {
         press(form, ControlId::playfield, 0, {leftButton, 900, 700});
         startAndSeed(form);
     },
     [](ZumbrelForm& form) {
         click(form, ControlId::seed);
         click(form, ControlId::border);
         press(form, ControlId::playfield, 0, {rightButton, 2000, 1500});
         tickWhileRunning(form, 100);
     }},
    {"BeforeTheFirstTick",
     [](ZumbrelForm& form) {
         // Start is not clicked before the save, so this case covers a scene whose timer has yet
         // to run.
         click(form, ControlId::intro);
         press(form, ControlId::playfield, 0, {leftButton, 2500, 1800});
     },
     [](ZumbrelForm& form) {
         press(form, ControlId::playfield, 0, {leftButton, 2600, 1900});
         click(form, ControlId::start);
         tickWhileRunning(form, 60);
     }},
};

class SceneContinuation : public testing::TestWithParam<ContinuationCase> {};

// A run that saves and goes on sends, after the save, the same words as a second run that opens
// the saved scene and does the same.
TEST_P(SceneContinuation, OpenedSceneHasTheSameFuture) {
    LoadedForm played;
    GetParam().beforeSave(played.form);
    const std::string saved = encodeScene(played.form.scene());
    played.midi.messages.clear();
    GetParam().afterSave(played.form);

    LoadedForm opened;
    const SceneState scene = decodeScene(saved, geometryOf(opened.form), "saved.zumbrel");
    opened.form.openScene(scene);
    // Compared before anything else is played, so a field lost in opening shows here and not as a
    // puzzling difference many ticks later.
    EXPECT_EQ(opened.form.scene(), scene);
    opened.midi.messages.clear();
    GetParam().afterSave(opened.form);

    // Two silent runs would compare equal and prove nothing, so the case must send at least one
    // word after the save.
    ASSERT_FALSE(played.messages().empty());
    EXPECT_EQ(opened.messages(), played.messages());
    EXPECT_EQ(opened.form.scene(), played.form.scene());
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneContinuation, testing::ValuesIn(continuationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneContinuation, RandomSessionsHaveTheSameFutureAfterOpening) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LoadedForm played;
        RandomPlayer before(seed);
        click(played.form, ControlId::start);
        before.play(played.form, 400);
        const std::string saved = encodeScene(played.form.scene());
        played.midi.messages.clear();
        // The actions after the save come from a fresh player, because the first one's state has
        // moved on and the opened form has no copy of it. The player made below with the same
        // seed, 1001 when seed is 1, repeats these actions.
        RandomPlayer after(seed + 1000);
        after.play(played.form, 400);

        LoadedForm opened;
        opened.form.openScene(decodeScene(saved, geometryOf(opened.form), "saved.zumbrel"));
        opened.midi.messages.clear();
        RandomPlayer again(seed + 1000);
        again.play(opened.form, 400);

        EXPECT_EQ(opened.messages(), played.messages());
        EXPECT_EQ(opened.form.scene(), played.form.scene());
    }
}

TEST(SceneOpening, SilencesWhatSoundsAndGivesEachVoiceItsInstrument) {
    LoadedForm played;
    press(played.form, ControlId::voiceInstrument, 1, {leftButton, 800, 100});
    const SceneState scene = played.form.scene();
    // A second fresh form supplies the words that silencing sends, so the expected list does not
    // have to spell them out.
    LoadedForm silenced;
    silenced.form.silence();

    LoadedForm opened;
    // The window's view shares the raster's memory, which must stay where it is.
    const Colour* raster = opened.form.playfield().pixels().data();
    opened.form.openScene(scene);
    EXPECT_EQ(opened.form.playfield().pixels().data(), raster);
    std::vector<std::uint32_t> expected = silenced.messages();
    const auto program = static_cast<std::uint32_t>(readInstrumentCaption(scene.captions.inst[1]));
    // Program 0 would make the expected word for this voice look like that of an untouched one, so
    // the press above must have chosen another.
    ASSERT_GT(program, 0u);
    // The low byte is the status, program change plus channel, and the next byte the program.
    // Program 5 on the second voice would be 0xC2 + 256 * 5 = 0x05C2. The other two voices keep
    // program 0.
    expected.insert(expected.end(), {0xC1u, 0xC2u + 256u * program, 0xC3u});
    EXPECT_EQ(opened.messages(), expected);
}

} // namespace
} // namespace zumbrel
