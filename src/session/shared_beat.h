#pragma once

#include "time/tick_placement.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace zumbrel {

// News from a beat shared with other programs. Called on the sharing's own threads: an
// implementation keeps it for its own thread and returns at once.
class SharedBeatEvents {
public:
    virtual ~SharedBeatEvents() = default;
    virtual void peersChanged(std::size_t peers) = 0;
    virtual void tempoChanged(double tempo) = 0;
    virtual void playingChanged(bool playing) = 0;
};

// The shared beat as it stood when captured: its tempo, whether it plays, and its beat
// timeline on the steady clock.
class BeatSnapshot : public BeatTimeline {
public:
    virtual double tempo() const = 0;
    virtual bool playing() const = 0;
};

// A tempo and beat shared with other programs over the network (Ableton Link, in src/link),
// as the session sees it. Apart from the events, every call comes on the session's thread.
class SharedBeat {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SharedBeat() = default;
    virtual void join() = 0;
    virtual void leave() = 0;
    virtual bool joined() const = 0;
    virtual std::unique_ptr<BeatSnapshot> capture() = 0;
    // Proposes a tempo to the others (or keeps it for a later join), from `from` on: the beat
    // at that moment stays where it is, and the beats after it come at the new tempo.
    virtual void proposeTempo(double tempo, Clock::time_point from) = 0;
    // Starts or stops the shared transport at `at` (shared when start and stop are).
    virtual void setPlaying(bool playing, Clock::time_point at) = 0;
};

// Makes a shared beat with the toy's tempo already committed, left out of the network until it
// joins, that reports to `events`.
using SharedBeatMaker = std::function<std::unique_ptr<SharedBeat>(double tempo, bool startStopSync,
                                                                  SharedBeatEvents& events)>;

} // namespace zumbrel
