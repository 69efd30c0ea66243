/*
 * Advances the balls on each timer tick, voices before conductor, and lets two controls switch and
 * pace that timer.
 */
#include "app/form.h"

#include "playfield/number_rules.h"

namespace zumbrel {

void ZumbrelForm::timer1Tick() {
    if (ended_) {
        return;
    }
    for (int i = 1; i <= voiceCount; ++i) {
        stepVoice(voices_[static_cast<std::size_t>(i)], playfield_, *this);
    }
    stepConductor(conductor_, playfield_, *this);
}

void ZumbrelForm::command1Click() {
    timer_.enabled = !timer_.enabled;
    captions_.command1 = captions_.command1 == "Start" ? "Stop" : "Start";
    introLabel_.visible = false;
}

void ZumbrelForm::picture12MouseDown(std::int16_t, std::int16_t, float x, float) {
    const double width = barWidth("Picture12");
    // The left end gives 300 ms, the middle 150; further right the interval shrinks towards 0,
    // which gives no ticks.
    timer_.interval = static_cast<std::int32_t>(roundHalfEven(300.0 - (x / width) * 300.0));
}

} // namespace zumbrel
