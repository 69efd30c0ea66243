#include "session/link_timing.h"

#include "session/session.h"
#include "time/beat_grid.h"

#include <limits>
#include <string>

namespace zumbrel {

namespace {

constexpr double defaultTempo = 120.0;

std::string peersLine(std::size_t peers) {
    if (peers == 0) {
        return "no peers";
    }
    return std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

} // namespace

LinkTiming::LinkTiming(Session& session, MidiBackend& output, LinkOptions options,
                       SharedBeatMaker makeBeat, std::ostream& messages)
    : session_(session), output_(output), options_(options), makeBeat_(std::move(makeBeat)),
      messages_(messages) {
    session_.setTickTiming(this);
    if (options_.join) {
        setJoined(true);
    }
}

LinkTiming::~LinkTiming() {
    // The shared beat's threads end first: no news comes after this.
    beat_.reset();
    session_.setTickTiming(nullptr);
}

void LinkTiming::say(const std::string& line) {
    messages_ << "zumbrel: Link: " << line << std::endl;
}

void LinkTiming::setJoined(bool join) {
    if (join == joined()) {
        return;
    }
    if (join) {
        // A peer built afresh, with the toy's tempo committed: a session already running meets
        // a younger one, and its tempo wins, as a player joining it expects.
        beat_.reset();
        // A scene may hold an interval of 0, which gives no ticks and no tempo.
        const std::int32_t interval = session_.form().timer().interval;
        const double tempo = interval > 0
                                 ? beat_grid::tempoOfInterval(std::chrono::milliseconds(interval),
                                                              options_.ticksPerBeat)
                                 : defaultTempo;
        SharedBeatEvents& events = *this;
        beat_ = makeBeat_(tempo, options_.startStop, events);
        beat_->join();
        say("joined");
    } else {
        beat_->leave();
        shownPeers_.reset();
        say("left");
    }
    output_.keepToWallClock(join);
    // Tick numbers count on the session's timeline, which a join or a leave begins afresh.
    lastRun_.reset();
    handedOut_.reset();
    session_.tickTimingChanged();
}

TickPlacement LinkTiming::placement() const {
    return TickPlacement(options_.ticksPerBeat, placedTickLead(output_));
}

PlacedTick LinkTiming::handOut(const TickPlace& place) {
    handedOut_ = place.tick;
    return {place.due, place.interval, placedTickRunAheadFor(output_)};
}

std::optional<PlacedTick> LinkTiming::firstTick(Clock::time_point now) {
    if (!joined()) {
        return std::nullopt;
    }
    const std::unique_ptr<BeatSnapshot> shared = beat_->capture();
    if (waitingForBar_) {
        return handOut(placement().start(*shared, now));
    }
    return handOut(placement().resume(*shared, now,
                                      lastRun_.value_or(std::numeric_limits<std::int64_t>::min())));
}

std::optional<PlacedTick> LinkTiming::tickAfter(const PlacedTick&, Clock::time_point now) {
    if (!joined() || !handedOut_) {
        return std::nullopt;
    }
    waitingForBar_ = false;
    lastRun_ = handedOut_;
    return handOut(placement().following(*beat_->capture(), *lastRun_, now));
}

void LinkTiming::intervalChosen(std::chrono::milliseconds interval) {
    if (!beat_ || interval.count() <= 0) {
        return;
    }
    // The new tempo begins with the first tick not run yet: the notes of the ticks that ran
    // ahead of their time are already on their way, and stay on the session's beat.
    const auto from = joined() && lastRun_
                          ? placement().place(*beat_->capture(), *lastRun_ + 1).heard
                          : Clock::now();
    beat_->proposeTempo(beat_grid::tempoOfInterval(interval, options_.ticksPerBeat), from);
    if (joined()) {
        // Not from inside the session's own call: the next tick goes on the new grid.
        regrid_ = true;
        session_.wakeSoon();
    }
}

void LinkTiming::transportChanged(bool running, Clock::time_point at) {
    waitingForBar_ = running;
    lastRun_.reset();
    handedOut_.reset();
    if (!options_.startStop || !joined()) {
        return;
    }
    const std::unique_ptr<BeatSnapshot> shared = beat_->capture();
    if (shared->playing() == running) {
        return; // the session's own start or stop, followed
    }
    // The session starts where the toy's first tick is heard: the next bar.
    beat_->setPlaying(running, running ? placement().start(*shared, at).heard : at);
}

void LinkTiming::peersChanged(std::size_t peers) {
    peers_.store(peers);
    peersNews_.store(true);
    session_.wakeSoon();
}

void LinkTiming::tempoChanged(double) {
    tempoNews_.store(true);
    session_.wakeSoon();
}

void LinkTiming::playingChanged(bool) {
    playingNews_.store(true);
    session_.wakeSoon();
}

void LinkTiming::takeNews(Clock::time_point) {
    if (peersNews_.exchange(false)) {
        showPeers(peers_.load());
    }
    if (tempoNews_.exchange(false)) {
        followTempo();
    }
    if (playingNews_.exchange(false)) {
        followPlaying();
    }
    if (regrid_) {
        regrid_ = false;
        if (joined()) {
            session_.tickTimingChanged();
        }
    }
}

void LinkTiming::showPeers(std::size_t peers) {
    if (!joined() || shownPeers_ == peers) {
        return;
    }
    shownPeers_ = peers;
    say(peersLine(peers));
}

void LinkTiming::followTempo() {
    if (!joined()) {
        return;
    }
    // The shared tempo as it stands now, whatever news came first.
    const double tempo = beat_->capture()->tempo();
    session_.setTickInterval(beat_grid::wholeMillisecondsOfTempo(tempo, options_.ticksPerBeat));
    session_.tickTimingChanged();
}

void LinkTiming::followPlaying() {
    if (!options_.startStop || !joined()) {
        return;
    }
    // The state as it stands now: news of a start already stopped again changes nothing.
    session_.setRunning(beat_->capture()->playing());
}

} // namespace zumbrel
