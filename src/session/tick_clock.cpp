#include "session/tick_clock.h"

#include <algorithm>

namespace zumbrel {

namespace {

// While the next placed tick is not known yet, the timing is asked again this soon: a
// millisecond keeps a followed clock's ticks on time without busying the thread.
constexpr std::chrono::milliseconds askAgain(1);

} // namespace

TickClock::TickClock(const TimerState& timer, MidiBackend& output)
    : timer_(timer), output_(output), chosenInterval_(timer.interval) {}

void TickClock::setTiming(TickTiming* timing, TimePoint now) {
    timing_ = timing;
    chosenInterval_ = timer_.interval;
    timingChanged(now);
}

void TickClock::timingChanged(TimePoint now) {
    // Whoever places the ticks now, the next one follows from the change.
    stopPlacing();
    ownWake_.reset();
    follow(now);
}

void TickClock::follow(TimePoint now) {
    if (timing_ != nullptr && timer_.interval != chosenInterval_) {
        chosenInterval_ = timer_.interval;
        timing_->intervalChosen(std::chrono::milliseconds(timer_.interval));
    }
    if (!timer_.enabled || timer_.interval <= 0 || ended_) {
        ownWake_.reset();
        stopPlacing();
        reportTransport(false, now);
        return;
    }
    reportTransport(true, now);
    if (timing_ != nullptr && timing_->placesTicks()) {
        runPlacedTicks(now);
    } else {
        runOwnTimer(timer_.interval, now);
    }
}

void TickClock::end() {
    ended_ = true;
    ownWake_.reset();
    stopPlacing();
}

void TickClock::runOwnTimer(std::int32_t interval, TimePoint now) {
    stopPlacing();
    // A new interval counts from now, and so does a timer started afresh.
    const std::chrono::milliseconds length(interval);
    if (!ownWake_ || ownInterval_ != length) {
        ownWake_ = now + length;
        ownInterval_ = length;
        schedule_.restart();
    }
}

void TickClock::runPlacedTicks(TimePoint now) {
    if (placing_) {
        return;
    }
    ownWake_.reset();
    // Set before asking: the timing may start or stop the balls while it answers.
    placing_ = true;
    nextPlaced_ = timing_->firstTick(now);
    placedTickAsked(now);
}

void TickClock::stopPlacing() {
    placing_ = false;
    nextPlaced_.reset();
}

void TickClock::placedTickAsked(TimePoint now) {
    if (!nextPlaced_) {
        askAgainAt_ = now + askAgain;
    }
}

void TickClock::reportTransport(bool running, TimePoint now) {
    if (running == transportRunning_) {
        return;
    }
    transportRunning_ = running;
    output_.transportChanged(running, now);
    if (timing_ != nullptr) {
        timing_->transportChanged(running, now);
    }
}

std::optional<TickClock::TimePoint> TickClock::nextWakeUp() const {
    if (placing_) {
        return nextPlaced_ ? nextPlaced_->due - nextPlaced_->ahead : askAgainAt_;
    }
    if (ownWake_) {
        return *ownWake_ - ownRunAhead();
    }
    return std::nullopt;
}

std::chrono::nanoseconds TickClock::ownRunAhead() const {
    return ownTicksRunAhead_ ? placedTickRunAheadFor(output_) : std::chrono::nanoseconds(0);
}

std::optional<TickClock::DueTick> TickClock::takeDue(TimePoint now) {
    if (placing_) {
        if (!nextPlaced_) {
            if (now >= askAgainAt_) {
                nextPlaced_ = timing_->firstTick(now);
                placedTickAsked(now);
            }
            return std::nullopt;
        }
        if (now < nextPlaced_->due - nextPlaced_->ahead) {
            return std::nullopt;
        }
        const PlacedTick placed = *nextPlaced_;
        nextPlaced_.reset();
        // Every placed tick starts a schedule of its own: its time comes from outside the toy.
        return DueTick{placed.due, placed.interval, true, placed};
    }
    if (ownWake_ && now >= *ownWake_ - ownRunAhead()) {
        // Run ahead, the timer fired on time; woken later than its time, it fired late.
        return timerTick(std::max(now, *ownWake_));
    }
    return std::nullopt;
}

void TickClock::placedTickRan(const PlacedTick& tick, TimePoint now) {
    // The tick may have stopped the balls or ended the program.
    if (placing_) {
        nextPlaced_ = timing_->tickAfter(tick, now);
        placedTickAsked(now);
    }
}

TickClock::DueTick TickClock::timerTick(TimePoint firedAt) {
    const std::chrono::milliseconds interval(timer_.interval);
    // The tick's notes are due at its nominal time, whatever the timer's own lateness.
    const TimePoint due = schedule_.next(firedAt, interval);
    if (ownWake_) {
        // A periodic timer: one interval after the last time it was due to fire, or, when it
        // fell further behind than that, one interval from now; never a rush of late ticks.
        *ownWake_ += ownInterval_;
        if (*ownWake_ < firedAt) {
            ownWake_ = firedAt + ownInterval_;
        }
    }
    return DueTick{due, interval, schedule_.startedOver(), std::nullopt};
}

std::optional<TickClock::TimePoint> TickClock::scheduledNextTick() const {
    return schedule_.nominalNext(std::chrono::milliseconds(timer_.interval));
}

std::optional<std::chrono::milliseconds> TickClock::ownTimerInterval() const {
    if (!ownWake_) {
        return std::nullopt;
    }
    return ownInterval_;
}

} // namespace zumbrel
