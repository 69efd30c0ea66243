#include "shells/window/link_timing.h"

#include "shells/window/zumbrel_window.h"
#include "sync/beat_grid.h"

#include <QKeySequence>

#include <iostream>
#include <limits>

namespace zumbrel {

namespace {

void say(const std::string& line) {
    std::cerr << "zumbrel: Link: " << line << std::endl;
}

constexpr double defaultTempo = 120.0;

std::string peersLine(std::size_t peers) {
    if (peers == 0) {
        return "no peers";
    }
    return std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

} // namespace

LinkTiming::LinkTiming(ZumbrelWindow& window, const MidiBackend& output, LinkOptions options)
    : window_(window), output_(output), options_(options) {
    window_.addKeyBinding({QKeySequence(Qt::CTRL | Qt::Key_L)},
                          QStringLiteral("Join or leave the tempo shared on the network (Link)"),
                          [this] { setJoined(!joined()); });
    window_.setTickTiming(this);
    if (options_.join) {
        setJoined(true);
    }
}

LinkTiming::~LinkTiming() {
    // The session's threads end first: no news comes after this.
    session_.reset();
    window_.setTickTiming(nullptr);
}

void LinkTiming::setJoined(bool join) {
    if (join == joined()) {
        return;
    }
    if (join) {
        // A peer built afresh, with the toy's tempo committed: a session already running meets
        // a younger one, and its tempo wins, as a player joining it expects.
        session_.reset();
        // A scene may hold an interval of 0, which gives no ticks and no tempo.
        const std::int32_t interval = window_.form().timer().interval;
        const double tempo = interval > 0
                                 ? beat_grid::tempoOfInterval(std::chrono::milliseconds(interval),
                                                              options_.ticksPerBeat)
                                 : defaultTempo;
        LinkEvents& events = *this;
        session_ = std::make_unique<LinkSession>(tempo, options_.startStop, events);
        session_->join();
        say("joined");
    } else {
        session_->leave();
        shownPeers_.reset();
        say("left");
    }
    // Tick numbers count on the session's timeline, which a join or a leave begins afresh.
    lastRun_.reset();
    handedOut_.reset();
    window_.tickTimingChanged();
}

TickPlacement LinkTiming::placement() const {
    return TickPlacement(options_.ticksPerBeat,
                         output_.outputLatency().value_or(std::chrono::nanoseconds{}));
}

PlacedTick LinkTiming::handOut(const TickPlace& place) {
    handedOut_ = place.tick;
    return {place.due, place.interval, placedTickRunAheadFor(output_)};
}

std::optional<PlacedTick> LinkTiming::firstTick(Clock::time_point now) {
    if (!joined()) {
        return std::nullopt;
    }
    const LinkSnapshot session = session_->capture();
    if (waitingForBar_) {
        return handOut(placement().start(session, now));
    }
    return handOut(placement().resume(session, now,
                                      lastRun_.value_or(std::numeric_limits<std::int64_t>::min())));
}

std::optional<PlacedTick> LinkTiming::tickAfter(const PlacedTick&, Clock::time_point now) {
    if (!joined() || !handedOut_) {
        return std::nullopt;
    }
    waitingForBar_ = false;
    lastRun_ = handedOut_;
    return handOut(placement().following(session_->capture(), *lastRun_, now));
}

void LinkTiming::intervalChosen(std::chrono::milliseconds interval) {
    if (!session_ || interval.count() <= 0) {
        return;
    }
    // The new tempo begins with the first tick not run yet: the notes of the ticks that ran
    // ahead of their time are already on their way, and stay on the session's beat.
    const auto from = joined() && lastRun_
                          ? placement().place(session_->capture(), *lastRun_ + 1).heard
                          : Clock::now();
    session_->proposeTempo(beat_grid::tempoOfInterval(interval, options_.ticksPerBeat), from);
    if (joined()) {
        // Not from inside the window's own call: the next tick goes on the new grid.
        QMetaObject::invokeMethod(
            this, [this] { window_.tickTimingChanged(); }, Qt::QueuedConnection);
    }
}

void LinkTiming::transportChanged(bool running, Clock::time_point at) {
    waitingForBar_ = running;
    lastRun_.reset();
    handedOut_.reset();
    if (!options_.startStop || !joined()) {
        return;
    }
    const LinkSnapshot session = session_->capture();
    if (session.playing() == running) {
        return; // the session's own start or stop, followed
    }
    // The session starts where the toy's first tick is heard: the next bar.
    session_->setPlaying(running, running ? placement().start(session, at).heard : at);
}

void LinkTiming::peersChanged(std::size_t peers) {
    QMetaObject::invokeMethod(
        this, [this, peers] { showPeers(peers); }, Qt::QueuedConnection);
}

void LinkTiming::tempoChanged(double) {
    QMetaObject::invokeMethod(
        this, [this] { followTempo(); }, Qt::QueuedConnection);
}

void LinkTiming::playingChanged(bool) {
    QMetaObject::invokeMethod(
        this, [this] { followPlaying(); }, Qt::QueuedConnection);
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
    // The session's tempo as it stands now, whatever news came first.
    const double tempo = session_->capture().tempo();
    window_.setTickInterval(beat_grid::wholeMillisecondsOfTempo(tempo, options_.ticksPerBeat));
    window_.tickTimingChanged();
}

void LinkTiming::followPlaying() {
    if (!options_.startStop || !joined()) {
        return;
    }
    // The state as it stands now: news of a start already stopped again changes nothing.
    window_.setRunning(session_->capture().playing());
}

} // namespace zumbrel
