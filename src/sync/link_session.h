#pragma once

#include "sync/clock_bridge.h"
#include "sync/tick_placement.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace zumbrel {

// News from a shared session. Called on the session's own network threads: an implementation
// hands it over to its own thread and returns at once.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    virtual void peersChanged(std::size_t peers) = 0;
    virtual void tempoChanged(double tempo) = 0;
    virtual void playingChanged(bool playing) = 0;
};

// The session as it stood when captured: its tempo, whether it plays, and its beat timeline on
// the steady clock (the beats' phase against the bar is what the peers share).
class LinkSnapshot final : public BeatTimeline {
public:
    double tempo() const;
    bool playing() const;
    double beatAt(Clock::time_point time) const override;
    Clock::time_point timeAt(double beat) const override;

private:
    friend class LinkSession;
    struct State;
    LinkSnapshot(std::shared_ptr<const State> state, const ClockBridge& bridge)
        : state_(std::move(state)), bridge_(&bridge) {}

    std::shared_ptr<const State> state_;
    const ClockBridge* bridge_;
};

// One peer of a tempo and beat shared over the local network (Ableton Link). It is built left
// out of the network with the toy's tempo already committed, so that a join meets the session
// with a settled state. Where two sessions meet, the one begun earlier wins (by more than half
// a second; else an order of their ids): built just before it joins, the peer takes the tempo
// of a session already running, while its own tempo holds for those that come later. Apart from the
// events, which come on the session's threads, every call is made on one application thread;
// nothing here is for an audio thread.
class LinkSession {
public:
    using Clock = std::chrono::steady_clock;

    LinkSession(double tempo, bool startStopSync, LinkEvents& events);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    void join();
    void leave();
    bool joined() const;
    std::size_t peers() const;

    LinkSnapshot capture();
    // Proposes a tempo to the session (or keeps it for a later join), from `from` on: the beat
    // at that moment stays where it is, and the beats after it come at the new tempo.
    void proposeTempo(double tempo, Clock::time_point from = Clock::now());
    // Starts or stops the session's transport at `at` (shared when start and stop are).
    void setPlaying(bool playing, Clock::time_point at);

private:
    // Reads both clocks again when the last reading is older than a tenth of a second.
    void readClocks();

    struct Peer;
    std::unique_ptr<Peer> peer_;
    ClockBridge bridge_;
    Clock::time_point lastReading_;
};

} // namespace zumbrel
