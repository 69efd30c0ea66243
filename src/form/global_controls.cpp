#include "form/form.h"

#include "playfield/number_rules.h"

namespace zumbrel {

namespace {

// The vertical bars give +12 at the top down to -12 at the bottom.
std::int16_t shiftFromBar(float y, float height) {
    return roundToInt16(12.0f - 24.0f * y / height);
}

} // namespace

void ZumbrelForm::chooseScale(int scale) {
    // A click selects its button whether it came from the user or from code.
    selectedOption_ = scale;
    music_.currentScale = static_cast<std::int16_t>(scale);
}

void ZumbrelForm::setConductorMode(int mode) {
    music_.conductorMode = static_cast<ConductorMode>(mode);
}

void ZumbrelForm::setKeyBarShift(Press press) {
    music_.keyBarShift = shiftFromBar(press.y, barHeight(ControlId::key));
    captions_.text3 = "Trans = " + captions_.trans;
}

void ZumbrelForm::setOffsetBarShift(Press press) {
    music_.offsetBarShift = shiftFromBar(press.y, barHeight(ControlId::offset));
    captions_.text3 = "Offset = " + std::to_string(music_.pitchOffset);
}

void ZumbrelForm::resetOffset() {
    captions_.trans = std::string(1, '0');
    music_.pitchOffset = 0;
}

void ZumbrelForm::setConductorSpeed(Press press) {
    setBallSpeed(conductor_, 5.0f + 120.0f * press.x / barWidth(ControlId::conductorSpeed));
}

void ZumbrelForm::setPitchOffset(std::int16_t value) {
    music_.pitchOffset = value;
    captions_.off = std::to_string(value);
}

void ZumbrelForm::setKeyShift(std::int16_t value) {
    music_.keyShift = value;
    captions_.trans = std::to_string(value);
}

void ZumbrelForm::selectScale(std::int16_t scale) {
    chooseScale(scale);
    music_.currentScale = scale;
}

} // namespace zumbrel
