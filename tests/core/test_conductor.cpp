/*
 * Checks how the place of a conductor hit turns into music settings. The height gives a value from
 * 12 down to -12, while the mode and the axis of the hit decide whether pitch offset, key shift or
 * both receive it and whether x picks a scale. applyConductorHit acts through a ConductorTarget,
 * so the tests pass one that records and compare the recorded texts, which pins down the order of
 * the effects as well as their values.
 */
#include "music/conductor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zumbrel;

namespace {

constexpr float fieldWidth = 5052.0f;
constexpr float fieldHeight = 3624.0f;

// Writes each effect down in the order it happens.
class RecordingTarget final : public ConductorTarget {
public:
    void setPitchOffset(std::int16_t value) override { log("offset", value); }
    void setKeyShift(std::int16_t value) override { log("key", value); }
    void selectScale(std::int16_t scale) override { log("scale", scale); }

    std::vector<std::string> effects;

private:
    // Joins name and value with one blank, so a key shift of -6 becomes "key -6", the spelling the
    // expected lists use.
    void log(const char* what, std::int16_t value) {
        effects.push_back(std::string(what) + " " + std::to_string(value));
    }
};

} // namespace

TEST(ConductorHeight, GivesPlusTwelveAtTheTopToMinusTwelveAtTheBottom) {
    struct Case {
        std::int16_t y;
        std::int16_t expected;
    };
    // The cases fit 12 - y / 151 rounded to the nearest whole number, as 3624 / 24 = 151. At y 75
    // that is 11.503 and gives 12, at 76 it is 11.497 and gives 11; 1736 and 1737 straddle the
    // step from 1 to 0 in the same way.
    const Case cases[] = {
        {0, 12},     {75, 12}, {76, 11},  {1812, 0}, {2718, -6},
        {3624, -12}, {906, 6}, {1736, 1}, {1737, 0}, {1888, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conductorHeightValue(c.y, fieldHeight), c.expected) << "y " << c.y;
    }
}

TEST(ConductorHit, EachModeActsOnItsAxesInOrder) {
    struct Case {
        ConductorMode mode;
        Axis axis;
        std::int16_t x;
        std::int16_t y;
        std::vector<std::string> effects;
    };
    const Axis h = Axis::Horizontal;
    const Axis v = Axis::Vertical;
    // In Mode the scale is the remainder of x by 5, plus 1, so 503 gives 4. The remainder has to
    // be non-negative: -39 counts as 1 and gives 2, where a bare % would yield -4 and scale -3. In
    // All the scale is x / 5052 * 5 rounded, so 505 gives 0 and 506 gives 1, then held to 0..5:
    // -600 would round to -1 and 5600 to 6.
    const Case cases[] = {
        {ConductorMode::None, h, 500, 1812, {}},
        {ConductorMode::None, v, 500, 1812, {}},
        {ConductorMode::Pitch, h, 500, 1812, {"offset 0"}},
        {ConductorMode::Pitch, v, 500, 75, {"offset 12"}},
        {ConductorMode::Pitch, h, 500, 76, {"offset 11"}},
        {ConductorMode::Key, h, 500, 2718, {"key -6", "offset -6"}},
        {ConductorMode::Key, v, 500, 2718, {"key -6"}},
        {ConductorMode::Mode, h, 500, 1812, {"offset 0", "scale 1"}},
        {ConductorMode::Mode, v, 503, 0, {"offset 12", "scale 4"}},
        {ConductorMode::Mode, h, 504, 3624, {"offset -12", "scale 5"}},
        {ConductorMode::All, h, 505, 1812, {"offset 0", "scale 0"}},
        {ConductorMode::All, h, 506, 1812, {"offset 0", "scale 1"}},
        {ConductorMode::All, h, 5000, 2718, {"offset -6", "scale 5"}},
        {ConductorMode::All, h, 2526, 0, {"offset 12", "scale 2"}}, // 2.5 rounds to even
        {ConductorMode::All, v, 5000, 2718, {"key -6"}},
        // A ball can end a tick a little outside the field; the scale must still exist.
        {ConductorMode::Mode, h, -39, 1812, {"offset 0", "scale 2"}},
        {ConductorMode::Mode, v, -5, 1812, {"offset 0", "scale 1"}},
        {ConductorMode::Mode, h, -1, 1812, {"offset 0", "scale 5"}},
        {ConductorMode::All, h, -39, 1812, {"offset 0", "scale 0"}},
        {ConductorMode::All, h, -600, 1812, {"offset 0", "scale 0"}},
        {ConductorMode::All, h, 5600, 1812, {"offset 0", "scale 5"}},
    };
    for (const Case& c : cases) {
        Ball conductor;
        conductor.x = c.x;
        conductor.y = c.y;
        RecordingTarget target;
        applyConductorHit(conductor, c.axis, c.mode, fieldWidth, fieldHeight, target);
        EXPECT_EQ(target.effects, c.effects)
            << "mode " << static_cast<int>(c.mode) << (c.axis == h ? " horizontal" : " vertical")
            << " x " << c.x << " y " << c.y;
    }
}

TEST(ConductorHit, ACornerAppliesHorizontalThenVerticalAndNothingAccumulates) {
    Ball conductor;
    conductor.x = 1000;
    conductor.y = 906;
    RecordingTarget target;
    for (int repeat = 0; repeat < 2; ++repeat) {
        applyConductorHit(conductor, Axis::Horizontal, ConductorMode::All, fieldWidth, fieldHeight,
                          target);
        applyConductorHit(conductor, Axis::Vertical, ConductorMode::All, fieldWidth, fieldHeight,
                          target);
    }
    // x 1000 gives 1000 / 5052 * 5 = 0.99, so scale 1, and y 906 gives 6. The second round has to
    // record 6 again and not 12, because a hit sets the value instead of adding to it.
    const std::vector<std::string> corner{"offset 6", "scale 1", "key 6"};
    std::vector<std::string> twice = corner;
    twice.insert(twice.end(), corner.begin(), corner.end());
    EXPECT_EQ(target.effects, twice);
}
