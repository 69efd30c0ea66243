#include "music/conductor.h"

#include "playfield/number_rules.h"

#include <algorithm>

namespace zumbrel {

std::int16_t conductorHeightValue(std::int16_t y, float playfieldHeight) {
    const double quotient = static_cast<double>(y) / static_cast<double>(playfieldHeight);
    return roundToInt16(quotient * -24.0 + 12.0);
}

namespace {

// Scales 1 to 5, also for a ball that ended its last tick left of the playfield.
std::int16_t scaleFromPosition(std::int16_t x) {
    return toInt16(nonNegativeRemainder(x, 5) + 1);
}

// Scales 0 to 5; a ball a little outside the field takes the scale of the nearer edge.
std::int16_t scaleFromWidth(std::int16_t x, float playfieldWidth) {
    const double fraction = static_cast<double>(x) / static_cast<double>(playfieldWidth);
    return roundToInt16(std::clamp(fraction, 0.0, 1.0) * 5.0);
}

} // namespace

void applyConductorHit(const Ball& conductor, Axis axis, ConductorMode mode, float playfieldWidth,
                       float playfieldHeight, ConductorTarget& target) {
    const std::int16_t v = conductorHeightValue(conductor.y, playfieldHeight);
    const bool horizontal = axis == Axis::Horizontal;
    switch (mode) {
    case ConductorMode::None:
        break;
    case ConductorMode::Pitch:
        target.setPitchOffset(v);
        break;
    case ConductorMode::Key:
        target.setKeyShift(v);
        if (horizontal) {
            target.setPitchOffset(v);
        }
        break;
    case ConductorMode::Mode:
        target.setPitchOffset(v);
        target.selectScale(scaleFromPosition(conductor.x));
        break;
    case ConductorMode::All:
        if (horizontal) {
            target.setPitchOffset(v);
            target.selectScale(scaleFromWidth(conductor.x, playfieldWidth));
        } else {
            target.setKeyShift(v);
        }
        break;
    }
}

} // namespace zumbrel
