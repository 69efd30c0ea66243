#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace zumbrel {

// A tick of the toy placed on a followed MIDI clock.
struct FollowedTick {
    std::int64_t index = 0;                   // counted from the clock's last Start
    std::chrono::steady_clock::time_point at; // when its clock comes (or would come)
    std::chrono::nanoseconds interval{};      // until the next tick's
};

// Follows another program's or instrument's MIDI clock: 24 timing clocks to the beat, Start,
// Continue and Stop, each with the moment it was heard. A beat holds `ticksPerBeat` ticks of
// the toy, so tick k falls on clock position 24k/N (between two clocks when N does not divide
// 24). Ticks are placed from a fit of the recent clocks (least squares over some beats, the
// newest weighing most), so that a tick's time is known a tick or more before its clock comes:
// notes sent ahead of time land on the clock itself. A clear change of tempo (clocks that keep
// missing the fit the same way, by more than their jitter explains) starts the fit afresh from
// the newest clocks.
//
// A leader's clocks may jitter by a millisecond or two (a USB MIDI interface, a software
// clock), and its beat may wander with them. The toy's own clock is to be steadier than that:
// the long fit averages the jitter out, and each tick after the first goes on from where the
// one before it ends (`tickAfter`), the fit steering only its length, so that a correction is
// spread over a tick instead of a jump between two.
//
// The messages may come timed on a line of their own (a sound server's frames) that runs some
// way behind the steady clock after the server stalled; each says how far. The fit and the
// ticks are on that line, so that what is sent on it lands on the leader's frames; the times
// it is asked about as `now` are the steady clock's, and are taken onto the line first.
//
// Pure and single-threaded: it is fed the messages and the time, and keeps no clock itself.
class ClockFollower {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // While running, a clock that has not come for this long stops the toy.
    static constexpr std::chrono::milliseconds cutAfter{500};
    // The most by which a tick that goes on from the one before may lie off the fit's place;
    // never more than half a clock, nor than a few times the clocks' typical miss.
    static constexpr std::chrono::milliseconds smoothedJump{10};

    // What a message did to the followed transport.
    enum class News { none, started, continued, stopped };

    explicit ClockFollower(int ticksPerBeat);

    // A real-time message heard at `at`, in the order heard, on a line `lineBehind` behind the
    // steady clock; other statuses are ignored.
    News receive(TimePoint at, std::uint8_t status, std::chrono::nanoseconds lineBehind = {});
    // The steady clock's `now` on the line the clocks are heard on.
    TimePoint onLine(TimePoint now) const { return now - lineBehind_; }
    // The toy was started or stopped by hand: it waits for the clock as after a Continue.
    void startedByHand(TimePoint at);
    void stoppedByHand() { running_ = false; }

    bool running() const { return running_; }
    // True once, when it runs and no clock has come for `cutAfter` (since the last one, or
    // since it started): it no longer runs.
    bool clockLost(TimePoint now);
    // Whether any clock came since it last started running.
    bool clockHeardSinceStart() const { return heardSinceStart_; }
    // Whether clocks still come, recently enough to place the next tick on them.
    bool clocksCome(TimePoint now) const;

    // Tick `index` as the clocks heard so far place it; nothing before there is a fit.
    std::optional<FollowedTick> tick(std::int64_t index) const;
    // The tick after `previous` (one placed before): it begins where `previous` ends, unless the
    // fit now places it further than `smoothedJump` away (a new tempo, a leader that jumped),
    // and lasts until the fit's place of the tick after it.
    std::optional<FollowedTick> tickAfter(const FollowedTick& previous) const;
    // The first tick (index 0 or later) that falls at or after `earliest`.
    std::optional<FollowedTick> firstTickFrom(TimePoint earliest) const;
    // The time between two clocks, as fitted.
    std::optional<std::chrono::nanoseconds> clockPeriod() const;
    // The song position of the next clock: clocks since the last Start (or since following
    // began), not counting those heard while the transport was stopped.
    std::int64_t nextPosition() const { return sequence_ - positionOffset_; }

private:
    // Clocks are fitted by their place in the stream (every clock heard counts), ticks are
    // placed by song position (clocks since Start, none counted while stopped).
    struct HeardClock {
        std::int64_t sequence = 0;
        std::int64_t nanos = 0;
    };
    // time = anchorNanos + offsetNanos + slope * (sequence - anchorSequence)
    struct Fit {
        std::int64_t anchorNanos = 0;
        double anchorSequence = 0.0;
        double offsetNanos = 0.0;
        double slope = 0.0; // nanoseconds per clock
    };

    void hearClock(std::int64_t nanos);
    // Moves the stream (and, unless stopped, the song position) on by the clock at `nanos`.
    void countClock(std::int64_t nanos);
    // Whether the clock heard at `nanos` shows, with those before it, that the tempo changed.
    bool tempoChanged(std::int64_t nanos);
    void refit();
    // How long without a clock counts as silence.
    double silenceNanos() const;
    // The fitted time of a place in the stream, from the fit's anchor.
    double fittedNanos(double sequence) const;
    double tickSequence(std::int64_t index) const;
    FollowedTick makeTick(std::int64_t index) const;

    int ticksPerBeat_;
    std::chrono::nanoseconds lineBehind_{};
    bool running_ = false;
    bool stoppedByMessage_ = false;
    bool heardSinceStart_ = false;
    std::int64_t sequence_ = 0;       // of the next clock to come
    std::int64_t positionOffset_ = 0; // sequence minus song position
    std::optional<std::int64_t> lastClockNanos_;
    std::int64_t runningSinceNanos_ = 0;
    std::deque<HeardClock> recent_;
    std::optional<Fit> fit_;
    // How the clocks miss the fit: summed each way, from the clock where the present sums
    // began, and the typical distance of a clock from the fit.
    struct Misses {
        double above = 0.0;
        double below = 0.0;
        std::int64_t since = 0;
        double noise = 0.0;
        double noiseBefore = 0.0; // the typical miss when the present sums began
        // Clocks the typical miss has learned from since it began afresh (up to a beat).
        int learned = 0;
    };
    Misses misses_;
    Misses missesBeforeNewest_; // as they were before the newest clock in the fit
};

} // namespace zumbrel
