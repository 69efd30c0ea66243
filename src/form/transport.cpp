/*
 * Advances the toy by one tick and handles starting, tempo, silence and quitting, with ended_ as
 * the latch that makes later ticks and quits do nothing.
 */
#include "form/form.h"

#include "playfield/number_rules.h"

namespace zumbrel {

void ZumbrelForm::tick() {
    if (ended_) {
        return;
    }
    // The voices step before the conductor, so what it changes in this tick meets them in the
    // next.
    for (int i = 1; i <= voiceCount; ++i) {
        stepVoice(voices_[static_cast<std::size_t>(i)], playfield_, *this);
    }
    stepConductor(conductor_, playfield_, *this);
    ballsDrawn_ = true;
}

void ZumbrelForm::toggleRunning() {
    timer_.enabled = !timer_.enabled;
    // The caption flips on its own text, not on timer_.enabled, so the two agree only if they
    // began in agreement.
    captions_.command1 = captions_.command1 == "Start" ? "Stop" : "Start";
    introLabel_.visible = false;
}

void ZumbrelForm::setTempo(Press press) {
    const double width = barWidth(ControlId::tempo);
    // The bar runs backwards: its left edge gives 300 ms, three quarters across gives 75.
    timer_.interval = static_cast<std::int32_t>(roundHalfEven(300.0 - (press.x / width) * 300.0));
}

void ZumbrelForm::setTimerInterval(std::int32_t interval) {
    timer_.interval = interval;
}

void ZumbrelForm::silence() {
    midiOut_.silenceAll();
}

void ZumbrelForm::quit() {
    if (ended_) {
        return;
    }
    host_.sessionEnding();
    midiOut_.silenceAll();
    ended_ = true;
    timer_.enabled = false;
    host_.endProgram();
}

} // namespace zumbrel
