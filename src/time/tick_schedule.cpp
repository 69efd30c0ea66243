/*
 * Builds each due time on the previous due time, not the wake-up, so lateness does not add up.
 */
#include "time/tick_schedule.h"

namespace zumbrel {

TickSchedule::Clock::time_point TickSchedule::next(Clock::time_point now,
                                                   Clock::duration interval) {
    Clock::time_point due = now;
    startedOver_ = true;
    if (previous_) {
        const Clock::time_point nominal = *previous_ + interval;
        const Clock::duration offset = now > nominal ? now - nominal : nominal - now;
        // At 100 ms intervals, a tick nominally at 500 ms keeps that time if fired from 400 to
        // 600.
        if (offset <= interval) {
            due = nominal;
            startedOver_ = false;
        }
    }
    previous_ = due;
    return due;
}

} // namespace zumbrel
