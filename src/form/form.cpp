/*
 * Passes the balls' step events on to the music and conductor functions with the form's own state,
 * and measures bars from the layout.
 */
#include "form/form.h"

namespace zumbrel {

void ZumbrelForm::playBounce(Ball& ball) {
    // Qualified, because the bare name would find this member function instead of the free one.
    zumbrel::playBounce(ball, NoteContext{music_, scaleTable_, chordTable_, midiOut_});
}

void ZumbrelForm::applyConductorHit(Ball& ball, Axis axis) {
    zumbrel::applyConductorHit(ball, axis, music_.conductorMode, playfield_.width(),
                               playfield_.height(), *this);
}

void ZumbrelForm::showVolume(const Ball& ball) {
    // Channel 1 fills slot 0.
    captions_.vol.at(static_cast<std::size_t>(ball.channel - 1)) = std::to_string(ball.volume);
}

float ZumbrelForm::barWidth(ControlId control, int index) {
    return static_cast<float>(controlLayout(control, index).rect.width);
}

float ZumbrelForm::barHeight(ControlId control) {
    return static_cast<float>(controlLayout(control).rect.height);
}

} // namespace zumbrel
