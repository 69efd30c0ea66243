#pragma once

#include "session/session.h"

#include <cstdint>

namespace zumbrel {

// A clock that moves only when told, from the steady clock's epoch: the script driver's
// virtual milliseconds, a journal played back, and the tests of the session's timing.
class SteppedClock {
public:
    using TimePoint = Session::TimePoint;

    TimePoint now() const { return now_; }
    void set(TimePoint time) { now_ = time; }
    // What a session or an output reads this clock through; the clock outlives them.
    Session::ClockSource source() const {
        return [this] { return now_; };
    }

    // Moves on to `end`, running on the way everything the session has due, at `end` too.
    void runUntil(Session& session, TimePoint end);
    // Moves on from wake-up to wake-up until `count` more ticks have run; false, with the
    // clock at the last wake-up, when nothing more is due first.
    bool runTicks(Session& session, std::int64_t count);

private:
    TimePoint now_{};
};

} // namespace zumbrel
