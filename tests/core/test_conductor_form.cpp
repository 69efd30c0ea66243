// The conductor and the scale buttons as the window carries them out.
#include "form_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace zumbrel;

namespace {

using fixture::StartedForm;

// Where and on which axes the conductor hit something during one tick.
struct Hit {
    std::int16_t x = 0;
    std::int16_t y = 0;
    // Both flags are set when the conductor reverses on both axes in one tick, as in a corner.
    bool horizontal = false;
    bool vertical = false;
};

// Runs ticks until the conductor's first hit; the move after the reversal is taken back to
// find where it was when it hit.
Hit runUntilConductorHits(ZumbrelForm& form) {
    // The bound makes a conductor that meets nothing fail the test instead of hanging it.
    for (int tick = 0; tick < 5000; ++tick) {
        // This has to be a copy: tick() changes the conductor, and a reference would show the new
        // signs on both sides of the comparison below.
        const Ball before = form.conductor();
        form.tick();
        const Ball& after = form.conductor();
        Hit hit;
        // A hit shows up as a change of the direction sign on its axis.
        hit.horizontal = after.signX != before.signX;
        hit.vertical = after.signY != before.signY;
        if (hit.horizontal || hit.vertical) {
            // By the time tick() returns, the ball has already made its step in the new direction.
            // Taking that step off both coordinates gives the position from which the hit's values
            // were worked out.
            hit.x = static_cast<std::int16_t>(after.x - after.dx);
            hit.y = static_cast<std::int16_t>(after.y - after.dy);
            return hit;
        }
    }
    ADD_FAILURE() << "the conductor never hit anything";
    // The empty Hit lets the caller go on after the failure is recorded; neither axis is marked in
    // it.
    return {};
}

} // namespace

TEST(ScaleButtons, StartUpNamesThemFromTheDataAndSelectsTheFirst) {
    StartedForm loaded;
    const std::array<std::string, 6> captions{"Chromatic", "Major",      "Minor",
                                              "Eastern",   "Pentatonic", "Diminished"};
    EXPECT_EQ(loaded.form.captions().option1, captions);
    EXPECT_EQ(loaded.form.selectedScale(), 1);
    EXPECT_EQ(loaded.form.music().currentScale, 1);
}

TEST(ScaleButtons, SelectingFromCodeMovesTheSelectionAndRunsTheClick) {
    StartedForm loaded;
    // The list covers both ends of the range, 0 and 5, and comes back to 1, the scale selected at
    // start-up, so that one is also reached by a real change.
    for (int scale : {4, 0, 5, 1}) {
        loaded.form.chooseScale(scale);
        EXPECT_EQ(loaded.form.selectedScale(), scale);
        EXPECT_EQ(loaded.form.music().currentScale, scale);
    }
}

TEST(ConductorInTheForm, AFirstHitChangesWhatItsModeSays) {
    struct Case {
        int modeButton;
        // The last argument is the height value at the hit, worked out by the loop below from the
        // place that runUntilConductorHits found.
        std::function<void(const ZumbrelForm&, const Hit&, std::int16_t)> check;
    };
    const Case cases[] = {
        {0,
         [](const ZumbrelForm& form, const Hit&, std::int16_t) {
             EXPECT_EQ(form.music().pitchOffset, 0);
             EXPECT_EQ(form.music().keyShift, 0);
             EXPECT_EQ(form.selectedScale(), 1);
             // The caption still holds its single blank from start-up; a mode that sets the offset
             // would have put a number there.
             EXPECT_EQ(form.captions().off, " ");
         }},
        {1,
         [](const ZumbrelForm& form, const Hit&, std::int16_t v) {
             EXPECT_EQ(form.music().pitchOffset, v);
             EXPECT_EQ(form.captions().off, std::to_string(v));
             EXPECT_EQ(form.music().keyShift, 0);
         }},
        {2,
         [](const ZumbrelForm& form, const Hit& hit, std::int16_t v) {
             EXPECT_EQ(form.music().keyShift, v);
             EXPECT_EQ(form.captions().trans, std::to_string(v));
             // Key mode passes the value on to the pitch offset only for a horizontal hit, so
             // after a purely vertical one the offset is still 0.
             EXPECT_EQ(form.music().pitchOffset, hit.horizontal ? v : 0);
         }},
        {3,
         [](const ZumbrelForm& form, const Hit& hit, std::int16_t v) {
             EXPECT_EQ(form.music().pitchOffset, v);
             // The plain remainder is enough for an x of 0 or more; for example, x 503 selects
             // scale 4.
             EXPECT_EQ(form.selectedScale(), hit.x % 5 + 1);
             EXPECT_EQ(form.music().currentScale, hit.x % 5 + 1);
         }},
        {4,
         [](const ZumbrelForm& form, const Hit& hit, std::int16_t v) {
             // nearbyint follows the current rounding mode, by default halves to even, so x 2526
             // gives 2.5 and scale 2.
             const int scale = static_cast<int>(std::nearbyint(hit.x / 5052.0 * 5.0));
             // A vertical hit shifts the key and leaves the scale alone, so 1 here is the
             // selection from start-up.
             EXPECT_EQ(form.selectedScale(), hit.horizontal ? scale : 1);
             EXPECT_EQ(form.music().currentScale, hit.horizontal ? scale : 1);
             EXPECT_EQ(form.music().pitchOffset, hit.horizontal ? v : 0);
             EXPECT_EQ(form.music().keyShift, hit.vertical ? v : 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode button " + std::to_string(c.modeButton));
        // A new form for each mode brings back offset 0, key shift 0 and scale 1, the values the
        // checks expect for whatever the hit did not touch.
        StartedForm loaded;
        loaded.form.setConductorMode(c.modeButton);
        loaded.form.toggleRunning();
        const Hit hit = runUntilConductorHits(loaded.form);
        c.check(loaded.form, hit, conductorHeightValue(hit.y, 3624.0f));
    }
}
