#include "form/form.h"

namespace zumbrel {

void ZumbrelForm::playBounce(Ball& ball) {
    zumbrel::playBounce(ball, NoteContext{music_, scaleTable_, chordTable_, midiOut_});
}

void ZumbrelForm::applyConductorHit(Ball& ball, Axis axis) {
    zumbrel::applyConductorHit(ball, axis, music_.conductorMode, playfield_.width(),
                               playfield_.height(), *this);
}

void ZumbrelForm::showVolume(const Ball& ball) {
    captions_.vol.at(static_cast<std::size_t>(ball.channel - 1)) = std::to_string(ball.volume);
}

float ZumbrelForm::barWidth(std::string_view name, int index) {
    return static_cast<float>(controlLayout(name, index).rect.width);
}

float ZumbrelForm::barHeight(std::string_view name) {
    return static_cast<float>(controlLayout(name).rect.height);
}

} // namespace zumbrel
