#include "shells/window/clock_following.h"

#include "shells/window/zumbrel_window.h"

namespace zumbrel {

namespace {

// Often enough that Start, Stop and a cut are answered within a few milliseconds; the ticks
// themselves ask on their own when they need to.
constexpr std::chrono::milliseconds pollInterval{4};

std::int64_t nanosOf(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

} // namespace

ClockFollowing::ClockFollowing(ClockInbox& inbox, const MidiBackend& output, int ticksPerBeat,
                               bool saysNoServer, std::ostream& messages)
    : inbox_(inbox), output_(output), messages_(messages), follower_(ticksPerBeat),
      saysNoServer_(saysNoServer) {
    poll_.setTimerType(Qt::PreciseTimer);
    connect(&poll_, &QTimer::timeout, this, &ClockFollowing::takeNews);
}

ClockFollowing::~ClockFollowing() {
    if (window_ != nullptr) {
        window_->setTickTiming(nullptr);
    }
}

void ClockFollowing::attach(ZumbrelWindow& window) {
    window_ = &window;
    window.setTickTiming(this);
    poll_.start(pollInterval);
}

void ClockFollowing::takeNews() {
    if (takingNews_) {
        return; // asked by the window while a message of the inbox starts or stops it
    }
    takingNews_ = true;
    notePort();
    while (const std::optional<HeardClockMessage> message = inbox_.pop()) {
        hear(*message);
    }
    if (follower_.clockLost(Clock::now())) {
        messages_ << (follower_.clockHeardSinceStart()
                          ? "zumbrel: the MIDI clock stopped coming; stopping"
                          : "zumbrel: no MIDI clock came in on midi_in; stopping")
                  << std::endl;
        if (window_ != nullptr) {
            window_->setRunning(false);
        }
    }
    takingNews_ = false;
}

void ClockFollowing::hear(const HeardClockMessage& message) {
    const Clock::time_point at{std::chrono::nanoseconds(message.nanos)};
    const ClockFollower::News news = follower_.receive(at, message.status);
    if (news == ClockFollower::News::none || window_ == nullptr) {
        return;
    }
    if (news == ClockFollower::News::stopped) {
        window_->setRunning(false);
        return;
    }
    if (news == ClockFollower::News::started) {
        // Counted afresh from the next clock: a tick already placed is placed again.
        lastIndex_.reset();
        if (window_->form().timer().enabled) {
            window_->tickTimingChanged();
        }
    }
    window_->setRunning(true);
}

// Without a JACK server (when another server may play) there is no clock: the window's own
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
        if (window_ != nullptr) {
            window_->tickTimingChanged();
        }
    }
}

std::chrono::nanoseconds ClockFollowing::lead() const {
    return output_.portLatency().value_or(std::chrono::nanoseconds(0));
}

std::optional<PlacedTick> ClockFollowing::place(const FollowedTick& tick) {
    lastIndex_ = tick.index;
    return PlacedTick{tick.at - lead(), tick.interval, placedTickRunAheadFor(output_)};
}

std::optional<PlacedTick> ClockFollowing::firstTick(Clock::time_point now) {
    takeNews();
    if (!follower_.clocksCome(now)) {
        return std::nullopt;
    }
    std::optional<FollowedTick> tick = follower_.firstTickFrom(now + lead());
    if (tick && lastIndex_ && tick->index <= *lastIndex_) {
        tick = follower_.tick(*lastIndex_ + 1); // never the same tick twice
    }
    if (!tick) {
        return std::nullopt;
    }
    return place(*tick);
}

std::optional<PlacedTick> ClockFollowing::tickAfter(const PlacedTick&, Clock::time_point now) {
    takeNews();
    if (!lastIndex_ || !follower_.clocksCome(now)) {
        return std::nullopt;
    }
    std::optional<FollowedTick> tick = follower_.tick(*lastIndex_ + 1);
    // Half a tick late (the window was held up): the next tick that can still be on time,
    // rather than a rush of late ones.
    if (tick && nanosOf(tick->at - lead()) < nanosOf(now) - tick->interval.count() / 2) {
        tick = follower_.firstTickFrom(now + lead());
    }
    if (!tick) {
        return std::nullopt;
    }
    return place(*tick);
}

void ClockFollowing::transportChanged(bool running, Clock::time_point at) {
    if (running) {
        follower_.startedByHand(at);
    } else {
        follower_.stoppedByHand();
        lastIndex_.reset();
    }
}

} // namespace zumbrel
