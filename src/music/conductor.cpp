#include "music/conductor.h"

#include "playfield/number_rules.h"

namespace zumbrel {

std::int16_t conductorHeightValue(std::int16_t y, float playfieldHeight) {
    const double quotient = static_cast<double>(y) / static_cast<double>(playfieldHeight);
    return roundToInt16(quotient * -24.0 + 12.0);
}

namespace {

std::int16_t scaleFromPosition(std::int16_t x) {
    return toInt16(x % 5 + 1);
}

std::int16_t scaleFromWidth(std::int16_t x, float playfieldWidth) {
    return roundToInt16(static_cast<double>(x) / static_cast<double>(playfieldWidth) * 5.0);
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
