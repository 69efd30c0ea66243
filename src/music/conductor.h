#pragma once

#include "music/music_state.h"
#include "playfield/ball.h"

#include <cstdint>

namespace zumbrel {

// What a conductor hit may change, as the window carries it out: the offset with its `off`
// caption, the key shift with its `trans` caption, and the selected scale button.
class ConductorTarget {
public:
    virtual ~ConductorTarget() = default;
    virtual void setPitchOffset(std::int16_t value) = 0;
    virtual void setKeyShift(std::int16_t value) = 0;
    virtual void selectScale(std::int16_t scale) = 0;
};

// The value from +12 (top) to -12 (bottom) that a hit at height y gives.
std::int16_t conductorHeightValue(std::int16_t y, float playfieldHeight);

void applyConductorHit(const Ball& conductor, Axis axis, ConductorMode mode, float playfieldWidth,
                       float playfieldHeight, ConductorTarget& target);

} // namespace zumbrel
