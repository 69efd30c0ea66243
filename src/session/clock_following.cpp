#include "session/clock_following.h"

#include "session/session.h"
#include "time/steady_time.h"

namespace zumbrel {

ClockFollowing::ClockFollowing(ClockInbox& inbox, const MidiBackend& output, int ticksPerBeat,
                               bool saysNoServer, std::ostream& messages)
    : inbox_(inbox), output_(output), messages_(messages), follower_(ticksPerBeat),
      saysNoServer_(saysNoServer) {}

ClockFollowing::~ClockFollowing() {
    if (session_ != nullptr) {
        session_->setTickTiming(nullptr);
    }
}

void ClockFollowing::attach(Session& session) {
    session_ = &session;
    session.setTickTiming(this);
}

void ClockFollowing::takeNews(Clock::time_point now) {
    if (takingNews_) {
        return; // asked by the session while a message of the inbox starts or stops it
    }
    takingNews_ = true;
    notePort();
    while (const std::optional<HeardClockMessage> message = inbox_.pop()) {
        hear(*message);
    }
    if (follower_.clockLost(now)) {
        messages_ << (follower_.clockHeardSinceStart()
                          ? "zumbrel: the MIDI clock stopped coming; stopping"
                          : "zumbrel: no MIDI clock came in on midi_in; stopping")
                  << std::endl;
        // Stopped now on the clocks' time line, which the output places its messages on: on
        // the steady clock the Stop would go out as late as the line runs behind it.
        if (session_ != nullptr) {
            session_->setRunning(false, follower_.onLine(now));
        }
    }
    takingNews_ = false;
}

void ClockFollowing::hear(const HeardClockMessage& message) {
    const ClockFollower::News news =
        follower_.receive(steadyTimeOf(message.nanos), message.status,
                          std::chrono::nanoseconds(message.lineBehindNanos));
    if (news == ClockFollower::News::none || session_ == nullptr) {
        return;
    }
    if (news == ClockFollower::News::stopped) {
        session_->setRunning(false, steadyTimeOf(message.nanos));
        return;
    }
    if (news == ClockFollower::News::started) {
        // Counted afresh from the next clock: a tick already placed is placed again.
        lastTick_.reset();
        startedAfresh_ = true;
        if (session_->form().timer().enabled) {
            session_->tickTimingChanged();
        }
    }
    session_->setRunning(true);
}

// Without a JACK server (when another server may play) there is no clock: the session's own
// timer ticks, until a JACK server is reached after all.
void ClockFollowing::notePort() {
    if (!saysNoServer_) {
        return;
    }
    const ClockInbox::Port port = inbox_.port();
    const bool noServer = port == ClockInbox::Port::noServer;
    if (noServer && !saidNoServer_) {
        saidNoServer_ = true;
        messages_ << "zumbrel: --follow-clock: no JACK server, so no MIDI clock can be followed"
                  << std::endl;
    }
    if (noServer != noServer_ && (noServer || port == ClockInbox::Port::open)) {
        noServer_ = noServer;
        if (session_ != nullptr) {
            session_->tickTimingChanged();
        }
    }
}

std::chrono::nanoseconds ClockFollowing::lead() const {
    return placedTickLead(output_);
}

// The tick before ran ahead of its time, its messages already on their way, and the output
// sends each message only after those sent before it: a tick placed before it (the clocks
// moved since, a leader that jumped or suddenly runs faster) would go out as late as that
// tick's run-ahead, its clocks bunched behind the other's. So a tick falls at least half a
// tick after the one before, or the first after it that does is taken.
std::optional<PlacedTick> ClockFollowing::place(std::optional<FollowedTick> tick) {
    while (
        tick && lastTick_ &&
        (tick->index <= lastTick_->index || tick->at < lastTick_->at + lastTick_->interval / 2)) {
        tick = follower_.tick(tick->index + 1);
    }
    if (!tick) {
        return std::nullopt;
    }
    lastTick_ = tick;
    return placed(*tick);
}

PlacedTick ClockFollowing::placed(const FollowedTick& tick) const {
    return {tick.at - lead(), tick.interval, placedTickRunAheadFor(output_)};
}

std::optional<PlacedTick> ClockFollowing::firstTick(Clock::time_point now) {
    takeNews(now);
    if (!follower_.clocksCome(now)) {
        return std::nullopt;
    }
    std::optional<FollowedTick> tick = follower_.firstTickFrom(follower_.onLine(now) + lead());
    if (tick && lastTick_ && tick->index <= lastTick_->index) {
        tick = follower_.tickAfter(*lastTick_); // never the same tick twice
    }
    return place(tick);
}

std::optional<PlacedTick> ClockFollowing::tickAfter(const PlacedTick&, Clock::time_point now) {
    startedAfresh_ = false;
    takeNews(now);
    if (startedAfresh_) {
        // A Start heard just now began a new run, whose first tick the session has asked for
        // meanwhile: that one comes next, not the one after it.
        return lastTick_ ? std::optional<PlacedTick>(placed(*lastTick_)) : std::nullopt;
    }
    if (!lastTick_ || !follower_.clocksCome(now)) {
        return std::nullopt;
    }
    std::optional<FollowedTick> tick = follower_.tickAfter(*lastTick_);
    // Half a tick late (the session was held up): the next tick that can still be on time,
    // rather than a rush of late ones.
    const Clock::time_point lineNow = follower_.onLine(now);
    if (tick &&
        steadyNanos(tick->at - lead()) < steadyNanos(lineNow) - tick->interval.count() / 2) {
        tick = follower_.firstTickFrom(lineNow + lead());
    }
    return place(tick);
}

void ClockFollowing::transportChanged(bool running, Clock::time_point at) {
    if (running) {
        follower_.startedByHand(at);
    } else {
        follower_.stoppedByHand();
        lastTick_.reset();
    }
}

} // namespace zumbrel
