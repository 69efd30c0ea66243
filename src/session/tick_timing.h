#pragma once

#include "music/midi_backend.h"

#include <chrono>
#include <optional>

namespace zumbrel {

// A tick placed in time by something other than the session's own timer.
struct PlacedTick {
    std::chrono::steady_clock::time_point due; // when its messages are due
    std::chrono::nanoseconds interval{};       // its length: until the tick after it is due
    // How long before `due` the session runs it (never earlier): its messages stay due at
    // `due` but reach the output ahead of time, whatever the session's thread's own lateness.
    std::chrono::nanoseconds ahead{};
};

// How long before its due time a placed tick runs: the output takes its messages only a few
// milliseconds ahead of their frames, less than a busy machine may wake the session's thread
// late (up to 14 ms seen here, even for a real-time thread), and a note that comes too late
// is heard off the beat. Whatever the output renders ahead of its own times just now comes on
// top.
inline constexpr std::chrono::milliseconds placedTickRunAhead{20};

inline std::chrono::nanoseconds placedTickRunAheadFor(const MidiBackend& output) {
    return placedTickRunAhead + output.renderedAhead();
}

// How long before the moment a placed tick is to land (on a beat shared with other programs,
// on a followed clock) it is due: with the toy's own synthesiser, until it is heard (the
// output's latency, its sound server's playback included), and what goes out on the MIDI port
// goes with the sound; with the synthesiser muted (nothing heard from the toy itself), until
// its messages leave on the MIDI port, which is then where they land. The one place that
// decides it, for every way of placing ticks.
inline std::chrono::nanoseconds placedTickLead(const MidiBackend& output) {
    return output.outputLatency().value_or(
        output.portLatency().value_or(std::chrono::nanoseconds(0)));
}

// Where the ticks of the running toy fall when something outside the toy keeps its time: a
// tempo and beat shared with other programs, or a MIDI clock the toy follows. While nothing
// places them, the session's own timer ticks at the form's interval.
//
// Called on the session's thread only. An implementation fed from another thread (a network
// session, a MIDI port) keeps its news there until the session takes it: it asks the session
// to wake up soon, or says how often it wants to be asked.
class TickTiming {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~TickTiming() = default;

    // Whether it places the ticks now; asked whenever the session sets its timer.
    virtual bool placesTicks() const = 0;
    // The first tick after the balls start moving at `now` (or after it began to place the
    // ticks while they move); nothing while none can be placed yet, and the session asks again.
    virtual std::optional<PlacedTick> firstTick(Clock::time_point now) = 0;
    // The tick after `previous`, which has just run; nothing while it is not known yet.
    virtual std::optional<PlacedTick> tickAfter(const PlacedTick& previous,
                                                Clock::time_point now) = 0;
    // The player chose a new tick interval on the tempo strip.
    virtual void intervalChosen(std::chrono::milliseconds /*interval*/) {}
    // The balls started or stopped moving.
    virtual void transportChanged(bool /*running*/, Clock::time_point /*at*/) {}

    // Takes the news that came from other threads; the session calls it whenever it is woken.
    virtual void takeNews(Clock::time_point /*now*/) {}
    // How often the session is to wake up for the news even while no tick is due; nothing when
    // the news itself asks the session to wake up.
    virtual std::optional<std::chrono::nanoseconds> newsInterval() const { return std::nullopt; }
};

} // namespace zumbrel
