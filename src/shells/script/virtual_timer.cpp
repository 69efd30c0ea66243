#include "shells/script/virtual_timer.h"

#include <utility>

namespace zumbrel::script {

VirtualTimer::VirtualTimer(const TimerState& settings, std::function<void()> tick)
    : settings_(settings), tick_(std::move(tick)), knownEnabled_(settings.enabled),
      knownInterval_(settings.interval) {
    nextDue_ = now_ + knownInterval_;
}

void VirtualTimer::followSettings() {
    if (settings_.enabled == knownEnabled_ && settings_.interval == knownInterval_) {
        return;
    }
    knownEnabled_ = settings_.enabled;
    knownInterval_ = settings_.interval;
    // Enabling, or a new interval while enabled, restarts the countdown from now.
    nextDue_ = now_ + knownInterval_;
}

void VirtualTimer::fireTick() {
    now_ = nextDue_;
    tick_();
    // The countdown restarts from the tick, with whatever the tick left in the settings.
    knownEnabled_ = settings_.enabled;
    knownInterval_ = settings_.interval;
    nextDue_ = now_ + knownInterval_;
}

void VirtualTimer::advanceBy(std::int64_t milliseconds) {
    followSettings();
    const std::int64_t end = now_ + milliseconds;
    while (running() && nextDue_ <= end) {
        fireTick();
    }
    now_ = end;
}

bool VirtualTimer::advanceTicks(std::int64_t count) {
    followSettings();
    for (std::int64_t fired = 0; fired < count; ++fired) {
        if (!running()) {
            return false;
        }
        fireTick();
    }
    return true;
}

} // namespace zumbrel::script
