#pragma once

#include "form/scene_state.h"
#include "music/midi_backend.h"
#include "session/tick_timing.h"
#include "time/tick_schedule.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace zumbrel {

// When the session's ticks are due: the own timer at the form's interval, or the ticks a
// TickTiming places while it places them. It follows the form's timer as a toolkit timer
// follows its enable flag and interval: a tick of the own timer is due one interval after the
// timer is enabled, after the interval changes while it runs, or after the previous tick; an
// interval of 0 gives no ticks; ticks never overlap or queue up (a late one is simply late).
// Each tick of the own timer is due at its nominal time on the tick schedule, whatever the
// lateness of the wake-up that runs it.
//
// It runs nothing itself: the session asks when to wake up, takes the tick that is due and
// runs it. Single-threaded, with the time always given.
class TickClock {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // A tick to run now.
    struct DueTick {
        TimePoint due;                     // its messages' due time
        std::chrono::nanoseconds interval; // until the next tick
        bool startsSchedule = false;       // its due time does not follow from the tick before
        std::optional<PlacedTick> placed;  // the tick timing's, to ask for the one after it
    };

    // `timer` is the form's, as handlers and ticks leave it; `output` hears when the balls
    // start and stop moving.
    TickClock(const TimerState& timer, MidiBackend& output);

    // From now on `timing` places the ticks whenever it says so; nullptr for the own timer
    // alone. The form's interval as it stands is not passed to the new timing as a choice.
    void setTiming(TickTiming* timing, TimePoint now);
    TickTiming* timing() const { return timing_; }
    // The tick timing began or ceased to place the ticks: the next tick follows the change.
    void timingChanged(TimePoint now);

    // Follows the form's timer as a handler or a tick left it: starts, restarts or stops the
    // ticks, and tells the output and the timing when the balls start or stop moving.
    void follow(TimePoint now);
    // The form's interval was set to one kept outside the toy: unlike a click on the tempo
    // strip, it is not passed back to the tick timing as the player's choice.
    void intervalFollowed(std::int32_t interval) { chosenInterval_ = interval; }
    // No tick runs any more: the program ends.
    void end();
    // Whether the own timer's ticks run ahead of their due time as placed ticks do (a live
    // output, whose thread may wake late), or exactly at it (a script, whose output is the
    // order of things). Off at first.
    void setOwnTicksRunAhead(bool runAhead) { ownTicksRunAhead_ = runAhead; }

    // When the next tick is due to run, or the tick timing to be asked again; nothing while
    // the balls stand still.
    std::optional<TimePoint> nextWakeUp() const;
    // The tick due to run at `now`, if there is one. A placed tick not known yet is asked for
    // again instead (and runs at a later wake-up).
    std::optional<DueTick> takeDue(TimePoint now);
    // After a placed tick ran at `now`: the tick after it, unless the balls stopped meanwhile.
    void placedTickRan(const PlacedTick& tick, TimePoint now);

    // The own timer's tick that fired at `firedAt`, due on the tick schedule: what takeDue
    // gives for the own timer, for a driver that knows when the timer fired (a journal played
    // back).
    DueTick timerTick(TimePoint firedAt);
    // The nominal due time of the own timer's next tick; nothing when the schedule starts over.
    std::optional<TimePoint> scheduledNextTick() const;
    void restartSchedule() { schedule_.restart(); }

    // The own timer's interval while it runs.
    std::optional<std::chrono::milliseconds> ownTimerInterval() const;

private:
    void runOwnTimer(std::int32_t interval, TimePoint now);
    void runPlacedTicks(TimePoint now);
    void stopPlacing();
    // After the next placed tick was asked for: while it is not known, ask again shortly.
    void placedTickAsked(TimePoint now);
    void reportTransport(bool running, TimePoint now);
    // How long before its due time a tick of the own timer runs.
    std::chrono::nanoseconds ownRunAhead() const;

    const TimerState& timer_;
    MidiBackend& output_;
    TickSchedule schedule_;
    bool transportRunning_ = false;
    bool ended_ = false;
    // The own timer: when it fires next while it runs, and at what interval.
    std::optional<TimePoint> ownWake_;
    std::chrono::milliseconds ownInterval_{0};
    bool ownTicksRunAhead_ = false;
    // The ticks placed by the tick timing.
    TickTiming* timing_ = nullptr;
    bool placing_ = false;
    std::optional<PlacedTick> nextPlaced_;
    TimePoint askAgainAt_;
    std::int32_t chosenInterval_ = 0; // the form's interval the timing last heard of
};

} // namespace zumbrel
