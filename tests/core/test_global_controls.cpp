/*
 * Checks the controls that act on the whole form: the key and offset bars, the reset button, the
 * conductor's modes and speed, and the scale choice. The tests call a handler on a LoadedForm and
 * read back the music state, the captions or the balls. The shift set on a bar is held apart from
 * the value the conductor sets, and the message in text3 follows the conductor's side. Where a
 * test needs such a value, runConductorUntil plays ticks until a hit has produced one and then
 * stops the form.
 */
#include "form_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zumbrel {
namespace {

using fixture::LoadedForm;

struct BarCase {
    float y; // from the top of the bar's inner area
    std::int16_t shift;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BarCase; without it a failure would show the case as raw bytes.
void PrintTo(const BarCase& c, std::ostream* out) {
    *out << "y=" << c.y << " shift=" << c.shift;
}

// The cases run from the top, y = 0 for 12, down to y = 1811, where 12 - 23.99 = -11.99 rounds to
// -12. Of the two ties, 11.5 goes up to 12 and 10.5 down to 10, the even neighbour each time.
class KeyBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(KeyBar, SetsTheKeyBarShiftAndShowsTheConductorKey) {
    LoadedForm f;
    f.form.setKeyBarShift(Press{rightButton, 100, GetParam().y});
    EXPECT_EQ(f.form.music().keyBarShift, GetParam().shift);
    EXPECT_EQ(f.form.music().offsetBarShift, 0);
    EXPECT_EQ(f.form.music().keyShift, 0);
    // The conductor has not run, so its key is still 0 and the message says so even when the bar
    // has just been set to 12.
    EXPECT_EQ(f.form.captions().text3, "Trans = 0");
}

// 12 - 24 y / 1812, nearest with ties to even: y = 37.75 gives 11.5, y = 113.25 gives 10.5.
INSTANTIATE_TEST_SUITE_P(Heights, KeyBar,
                         ::testing::Values(BarCase{0, 12}, BarCase{37.75f, 12},
                                           BarCase{113.25f, 10}, BarCase{906, 0}, BarCase{1359, -6},
                                           BarCase{1811, -12}));

// This bar is shorter than the key bar, so its middle, where the shift is 0, lies at y = 846
// instead of 906.
class OffsetBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(OffsetBar, SetsTheOffsetBarShiftAndShowsTheConductorOffset) {
    LoadedForm f;
    f.form.setOffsetBarShift(Press{leftButton, 100, GetParam().y});
    EXPECT_EQ(f.form.music().offsetBarShift, GetParam().shift);
    EXPECT_EQ(f.form.music().keyBarShift, 0);
    EXPECT_EQ(f.form.music().pitchOffset, 0);
    EXPECT_EQ(f.form.captions().text3, "Offset = 0");
}

// 12 - 24 y / 1692: y = 35.25 gives 11.5, y = 1656.75 gives -11.5.
INSTANTIATE_TEST_SUITE_P(Heights, OffsetBar,
                         ::testing::Values(BarCase{0, 12}, BarCase{35.25f, 12}, BarCase{846, 0},
                                           BarCase{1656.75f, -12}, BarCase{1691, -12}));

// Runs the conductor in `mode` until its first hit changes `changed`.
template <typename Changed>
void runConductorUntil(LoadedForm& f, ConductorMode mode, Changed changed) {
    // The enumerator's value is passed as the button index, so the order of ConductorMode and the
    // order of the buttons have to agree.
    f.form.setConductorMode(static_cast<int>(mode));
    // The limit makes a conductor that never brings the change fail the test instead of hanging
    // it.
    for (int tick = 0; tick < 5000 && !changed(); ++tick) {
        f.startAndTick(1);
    }
    // A failure here returns from this helper only; the calling test runs on.
    ASSERT_TRUE(changed());
    // This call flips the state, so the helper expects `changed` to be false on entry: with no
    // tick played it would start a stopped form.
    f.form.toggleRunning(); // stop
}

TEST(BarMessages, ShowTheConductorValuesNotTheBarValues) {
    LoadedForm f;
    runConductorUntil(f, ConductorMode::Key, [&f] { return f.form.music().keyShift != 0; });
    const std::int16_t key = f.form.music().keyShift;
    const std::int16_t offset = f.form.music().pitchOffset;
    // The expected text below writes the minus sign itself and then -key, which is right only for
    // a negative key: -3 gives "Trans = -3".
    ASSERT_LT(key, 0) << "the conductor starts low on the field and heads down";

    f.form.setKeyBarShift(Press{leftButton, 0, 0});
    EXPECT_EQ(f.form.music().keyBarShift, 12);
    EXPECT_EQ(f.form.captions().text3, "Trans = -" + std::to_string(-key));

    f.form.setOffsetBarShift(Press{leftButton, 0, 0});
    EXPECT_EQ(f.form.music().offsetBarShift, 12);
    EXPECT_EQ(f.form.captions().text3, "Offset = " + std::to_string(offset));
    // The bars leave the conductor's own values alone.
    EXPECT_EQ(f.form.music().keyShift, key);
    EXPECT_EQ(f.form.music().pitchOffset, offset);
}

TEST(BarMessages, OffsetShowsANegativeConductorOffsetWithItsSign) {
    LoadedForm f;
    runConductorUntil(f, ConductorMode::Pitch, [&f] { return f.form.music().pitchOffset != 0; });
    const std::int16_t offset = f.form.music().pitchOffset;
    ASSERT_LT(offset, 0);
    // The middle of the bar gives shift 0, so the negative number in the message can only be the
    // conductor's.
    f.form.setOffsetBarShift(Press{leftButton, 0, 846});
    EXPECT_EQ(f.form.music().offsetBarShift, 0);
    EXPECT_EQ(f.form.captions().text3, "Offset = -" + std::to_string(-offset));
}

TEST(ResetButton, ClearsTheShownKeyAndTheOffsetOnly) {
    LoadedForm f;
    f.form.setKeyBarShift(Press{leftButton, 0, 0});
    f.form.setOffsetBarShift(Press{leftButton, 0, 1691});
    runConductorUntil(f, ConductorMode::Key, [&f] { return f.form.music().keyShift != 0; });
    // A copy, so that the values from before the reset can still be compared after it.
    const MusicState before = f.form.music();
    const std::string offCaption = f.form.captions().off;
    // Were the offset or the caption already zero, the checks after the reset would pass even if
    // it did nothing.
    ASSERT_NE(before.pitchOffset, 0);
    ASSERT_NE(f.form.captions().trans, "0");

    f.form.resetOffset();

    EXPECT_EQ(f.form.captions().trans, "0");
    EXPECT_EQ(f.form.music().pitchOffset, 0);
    EXPECT_EQ(f.form.music().keyShift, before.keyShift);
    EXPECT_EQ(f.form.music().keyBarShift, 12);
    EXPECT_EQ(f.form.music().offsetBarShift, -12);
    EXPECT_EQ(f.form.captions().off, offCaption);
    // The key bar now reports the cleared caption although the key stays in force.
    f.form.setKeyBarShift(Press{leftButton, 0, 906});
    EXPECT_EQ(f.form.captions().text3, "Trans = 0");
}

TEST(ConductorModes, EachButtonSetsItsModeAndKeepsWhatTheConductorSet) {
    LoadedForm f;
    runConductorUntil(f, ConductorMode::All, [&f] { return f.form.music().pitchOffset != 0; });
    const MusicState set = f.form.music();
    const ConductorMode modes[] = {ConductorMode::None, ConductorMode::Pitch, ConductorMode::Key,
                                   ConductorMode::Mode, ConductorMode::All};
    for (int index = 0; index < 5; ++index) {
        f.form.setConductorMode(index);
        EXPECT_EQ(f.form.music().conductorMode, modes[index]);
        EXPECT_EQ(f.form.music().pitchOffset, set.pitchOffset);
        EXPECT_EQ(f.form.music().keyShift, set.keyShift);
        EXPECT_EQ(f.form.music().currentScale, set.currentScale);
    }
}

TEST(ScaleChoice, AClickSelectsItsScaleAndSendsNothing) {
    LoadedForm f;
    EXPECT_EQ(f.form.selectedScale(), 1);
    EXPECT_EQ(f.form.music().currentScale, 1);
    // Scale 1 is the start-up choice, so it is not clicked first: an ignored click would then go
    // unnoticed.
    for (const int index : {0, 5, 3, 1, 2, 4}) {
        f.form.chooseScale(index);
        EXPECT_EQ(f.form.music().currentScale, index);
        EXPECT_EQ(f.form.selectedScale(), index);
    }
    EXPECT_TRUE(f.messages().empty());
}

struct ConductorSpeedCase {
    float x;
    std::int16_t speed;
};

void PrintTo(const ConductorSpeedCase& c, std::ostream* out) {
    *out << "x=" << c.x << " speed=" << c.speed;
}

// At x = 726 the speed is 5 + 60 = 65; x = 30 gives 7.48, rounded to 7, and x = 1451 gives 124.92,
// rounded to 125.
class ConductorSpeedBar : public ::testing::TestWithParam<ConductorSpeedCase> {};

TEST_P(ConductorSpeedBar, SetsTheConductorOnlyKeepingItsDirection) {
    LoadedForm f;
    f.form.setConductorSpeed(Press{middleButton, GetParam().x, 0});
    const Ball& conductor = f.form.conductor();
    EXPECT_EQ(conductor.dx, GetParam().speed);
    EXPECT_EQ(conductor.dy, GetParam().speed);
    EXPECT_EQ(conductor.speedX, GetParam().speed);
    EXPECT_EQ(conductor.signX, 1);
    // The voices keep their 60, so the bar reaches the conductor alone.
    for (int voice = 1; voice <= 3; ++voice) {
        EXPECT_EQ(f.form.voice(voice).dx, 60);
    }
}

// 5 + 120 x / 1452; x = 30 gives the conductor's start-up speed.
INSTANTIATE_TEST_SUITE_P(Positions, ConductorSpeedBar,
                         ::testing::Values(ConductorSpeedCase{0, 5}, ConductorSpeedCase{30, 7},
                                           ConductorSpeedCase{726, 65},
                                           ConductorSpeedCase{1451, 125}));

} // namespace
} // namespace zumbrel
