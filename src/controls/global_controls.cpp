/*
 * Turns clicks on the form-wide controls into settings in music_, the conductor's speed and texts
 * in captions_. The bar handlers scale the click's position by the bar's size, and the setters
 * near the end store a number along with the caption that shows it.
 */
#include "app/form.h"

#include "playfield/number_rules.h"

namespace zumbrel {

namespace {

// The vertical bars give +12 at the top down to -12 at the bottom.
std::int16_t shiftFromBar(float y, float height) {
    // On a bar 240 high, y = 60 gives 12 - 6 = 6, and the middle, y = 120, gives 0.
    return roundToInt16(12.0f - 24.0f * y / height);
}

} // namespace

void ZumbrelForm::option1Click(int index) {
    // A click selects its button whether it came from the user or from code.
    selectedOption_ = index;
    music_.currentScale = static_cast<std::int16_t>(index);
}

void ZumbrelForm::selectOption1(int index) {
    option1Click(index);
}

void ZumbrelForm::command6Click(int index) {
    // The cast checks nothing, so each button's index must equal the value of the mode it stands
    // for.
    music_.conductorMode = static_cast<ConductorMode>(index);
}

void ZumbrelForm::picture5MouseDown(std::int16_t, std::int16_t, float, float y) {
    music_.keyBarShift = shiftFromBar(y, barHeight("Picture5"));
    // Shows the key caption as it stands; this click changes only keyBarShift.
    captions_.text3 = "Trans = " + captions_.trans;
}

void ZumbrelForm::picture6MouseDown(std::int16_t, std::int16_t, float, float y) {
    music_.offsetBarShift = shiftFromBar(y, barHeight("Picture6"));
    captions_.text3 = "Offset = " + std::to_string(music_.pitchOffset);
}

void ZumbrelForm::command9Click() {
    captions_.trans = std::string(1, '0');
    music_.pitchOffset = 0;
}

void ZumbrelForm::picture7MouseDown(std::int16_t, std::int16_t, float x, float) {
    // The left edge gives 5, the middle 65 and the right edge 125.
    setBallSpeed(conductor_, 5.0f + 120.0f * x / barWidth("Picture7"));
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
    selectOption1(scale);
    music_.currentScale = scale;
}

} // namespace zumbrel
