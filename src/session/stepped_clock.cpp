/*
 * Drives a session through virtual time by jumping the clock from wake-up to wake-up and running
 * what is due at each.
 */
#include "session/stepped_clock.h"

#include <algorithm>

namespace zumbrel {

void SteppedClock::runUntil(Session& session, TimePoint end) {
    while (const std::optional<TimePoint> wake = session.nextWakeUp()) {
        if (*wake > end) {
            break;
        }
        // A wake-up that already lies in the past must not turn the clock back.
        now_ = std::max(now_, *wake);
        session.runDue(now_);
    }
    now_ = std::max(now_, end);
}

bool SteppedClock::runTicks(Session& session, std::int64_t count) {
    const std::int64_t target = session.ticksRun() + count;
    while (session.ticksRun() < target) {
        const std::optional<TimePoint> wake = session.nextWakeUp();
        if (!wake) {
            return false;
        }
        now_ = std::max(now_, *wake);
        session.runDue(now_);
    }
    return true;
}

} // namespace zumbrel
