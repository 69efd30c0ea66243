#pragma once

#include "session/shared_beat.h"
#include "time/clock_bridge.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace zumbrel {

// The session as it stood when captured: its tempo, whether it plays, and its beat timeline on
// the steady clock (the beats' phase against the bar is what the peers share).
class LinkSnapshot final : public BeatSnapshot {
public:
    double tempo() const override;
    bool playing() const override;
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
class LinkSession final : public SharedBeat {
public:
    using Clock = std::chrono::steady_clock;

    LinkSession(double tempo, bool startStopSync, SharedBeatEvents& events);
    ~LinkSession() override;
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    void join() override;
    void leave() override;
    bool joined() const override;
    std::size_t peers() const;

    std::unique_ptr<BeatSnapshot> capture() override;
    // Proposes a tempo to the session (or keeps it for a later join), from `from` on: the beat
    // at that moment stays where it is, and the beats after it come at the new tempo.
    void proposeTempo(double tempo, Clock::time_point from) override;
    // Starts or stops the session's transport at `at` (shared when start and stop are).
    void setPlaying(bool playing, Clock::time_point at) override;

    // What the session's tick timing joins with.
    static SharedBeatMaker maker();

private:
    // Reads both clocks again when the last reading is older than a tenth of a second.
    void readClocks();

    struct Peer;
    std::unique_ptr<Peer> peer_;
    ClockBridge bridge_;
    Clock::time_point lastReading_;
};

} // namespace zumbrel
