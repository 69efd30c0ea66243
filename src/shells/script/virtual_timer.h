#pragma once

#include "form/form.h"

#include <cstdint>
#include <functional>

namespace zumbrel::script {

// The window's periodic timer on a virtual clock that starts at 0 ms and moves only when told.
// It follows the form's timer settings the way a toolkit timer follows its enable flag and
// interval: a tick is due one interval after the timer is enabled, after the interval is
// changed while it runs, or after the previous tick; an interval of 0 gives no ticks.
class VirtualTimer {
public:
    VirtualTimer(const TimerState& settings, std::function<void()> tick);

    std::int64_t now() const { return now_; }
    bool running() const { return knownEnabled_ && knownInterval_ > 0; }

    // Takes over changes that a handler made to the settings; call after every handler (the
    // advancing calls also take them over first).
    void followSettings();

    // Advances the clock by `milliseconds`, firing every tick that falls within it, the last
    // millisecond included.
    void advanceBy(std::int64_t milliseconds);

    // Advances the clock until `count` more ticks have fired. Returns false, with the clock at
    // the last tick, if the timer stops ticking first.
    bool advanceTicks(std::int64_t count);

private:
    void fireTick();

    const TimerState& settings_;
    std::function<void()> tick_;
    std::int64_t now_ = 0;
    std::int64_t nextDue_ = 0;
    bool knownEnabled_ = false;
    std::int32_t knownInterval_ = 0;
};

} // namespace zumbrel::script
