/*
 * Joins the toy to an Ableton Link session and translates between Link's clock and the steady
 * clock used by callers. Times cross over through bridge_, which readClocks() keeps fresh. Reading
 * goes through a captured snapshot; a change captures the session state, alters it and commits it
 * back. Link's callbacks are passed straight on to the events object.
 */
#include "link/link_session.h"

#include "time/beat_grid.h"

#include <ableton/Link.hpp>

#include <array>

namespace zumbrel {

// Defined here so that the header needs no Link include.
struct LinkSnapshot::State {
    ableton::Link::SessionState session;
};

struct LinkSession::Peer {
    explicit Peer(double tempo) : link(tempo) {}
    ableton::Link link;
};

namespace {

constexpr auto readingAge = std::chrono::milliseconds(100);
constexpr int readingsPerBatch = 4;

} // namespace

double LinkSnapshot::tempo() const {
    return state_->session.tempo();
}

bool LinkSnapshot::playing() const {
    return state_->session.isPlaying();
}

double LinkSnapshot::beatAt(Clock::time_point time) const {
    // The bar length is Link's quantum, which sets the phase of the beats. timeAt() must pass the
    // same one, or the two would stop being inverses.
    return state_->session.beatAtTime(bridge_->toOther(time), beat_grid::barBeats);
}

LinkSnapshot::Clock::time_point LinkSnapshot::timeAt(double beat) const {
    return bridge_->toSteady(state_->session.timeAtBeat(beat, beat_grid::barBeats));
}

LinkSession::LinkSession(double tempo, bool startStopSync, SharedBeatEvents& events)
    : peer_(std::make_unique<Peer>(tempo)) {
    ableton::Link& link = peer_->link;
    // The callbacks hold a reference to events, so that object must outlive the session.
    link.setNumPeersCallback([&events](std::size_t peers) { events.peersChanged(peers); });
    link.setTempoCallback([&events](double bpm) { events.tempoChanged(bpm); });
    link.setStartStopCallback([&events](bool playing) { events.playingChanged(playing); });
    link.enableStartStopSync(startStopSync);
    readClocks();
    // Committed before the first join: a session met later then finds a settled state and its
    // own tempo wins.
    proposeTempo(tempo, Clock::now());
}

LinkSession::~LinkSession() {
    peer_->link.enable(false);
}

void LinkSession::join() {
    peer_->link.enable(true);
}

void LinkSession::leave() {
    peer_->link.enable(false);
}

bool LinkSession::joined() const {
    return peer_->link.isEnabled();
}

std::size_t LinkSession::peers() const {
    return peer_->link.numPeers();
}

void LinkSession::readClocks() {
    const auto now = Clock::now();
    // known() is tested first because lastReading_ means nothing before the first batch. After
    // that, a call 40 ms later reuses the readings and one 120 ms later takes new ones.
    if (bridge_.known() && now - lastReading_ < readingAge) {
        return;
    }
    const auto clock = peer_->link.clock();
    std::array<ClockBridge::Reading, readingsPerBatch> readings{};
    // Link's clock is read between two steady readings, so its value belongs somewhere in that
    // span. A thread switch can widen one span; the batch offers others.
    for (ClockBridge::Reading& reading : readings) {
        reading.before = Clock::now();
        reading.other = clock.micros();
        reading.after = Clock::now();
    }
    bridge_.take(readings.data(), static_cast<int>(readings.size()));
    lastReading_ = now;
}

std::unique_ptr<BeatSnapshot> LinkSession::capture() {
    readClocks();
    auto state = std::make_shared<const LinkSnapshot::State>(
        LinkSnapshot::State{peer_->link.captureAppSessionState()});
    // The snapshot's session state is fixed, but it keeps a pointer to bridge_: it must not
    // outlive this session, and later clock readings shift its conversions. Plain new is used
    // because the constructor is private to this friend, out of reach of make_unique.
    return std::unique_ptr<BeatSnapshot>(new LinkSnapshot(std::move(state), bridge_));
}

SharedBeatMaker LinkSession::maker() {
    return [](double tempo, bool startStopSync, SharedBeatEvents& events) {
        return std::unique_ptr<SharedBeat>(
            std::make_unique<LinkSession>(tempo, startStopSync, events));
    };
}

void LinkSession::proposeTempo(double tempo, Clock::time_point from) {
    readClocks();
    // Captured afresh so that the commit carries the session's current timeline and transport
    // along with the new tempo.
    ableton::Link::SessionState session = peer_->link.captureAppSessionState();
    session.setTempo(tempo, bridge_.toOther(from));
    peer_->link.commitAppSessionState(session);
}

void LinkSession::setPlaying(bool playing, Clock::time_point at) {
    readClocks();
    ableton::Link::SessionState session = peer_->link.captureAppSessionState();
    session.setIsPlaying(playing, bridge_.toOther(at));
    peer_->link.commitAppSessionState(session);
}

} // namespace zumbrel
