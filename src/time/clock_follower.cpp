#include "time/clock_follower.h"

#include "base/midi_bytes.h"
#include "time/midi_clock.h"
#include "time/steady_time.h"

#include <algorithm>
#include <cmath>

namespace zumbrel {

namespace {

using std::chrono::nanoseconds;

// The fit looks at four beats of clocks at most, weighing each by its age. Clocks that keep to
// their grid are weighed as over half a beat: after that a clock counts a little over a third,
// so that a clock held up on its way (the sound server stalled) soon counts for little. Clocks
// that jitter by a millisecond or more are weighed as over a beat and a third, so that the
// jitter, and the wandering of the leader's beat that comes with it, averages out over some
// beats; a new tempo is not waited for either way, as it starts the fit afresh.
constexpr std::size_t fitClocks = 96;
constexpr double steadyWeightFallClocks = 12.0;
constexpr double jitteredWeightFallClocks = 32.0;
constexpr double steadyNoiseNanos = 0.2e6;
constexpr double jitteredNoiseNanos = 1e6;
// Clocks placed so far apart that no tempo explains them start the fit afresh.
constexpr double minSlopeNanos = 1e6;   // 2500 beats a minute
constexpr double maxSlopeNanos = 250e6; // 10 beats a minute
// A change of tempo shows as clocks that keep missing the fit the same way: their misses are
// summed (less an allowance for jitter, each counting up to half the limit, so that one stray
// clock never does it) and past the limit the fit starts again from where the misses began.
// A leader that jitters also wanders off its own grid for a while, one way, by several times
// its typical miss: the allowance and the limit are wide enough for that, as a fit started
// afresh from a few jittered clocks is far worse than one that lags a little.
constexpr double smallestAllowanceNanos = 0.1e6;
constexpr double allowanceOfNoise = 3.0;
constexpr double smallestLimitNanos = 1e6;
constexpr double limitOfNoise = 12.0;
constexpr double noiseFollowing = 0.05;
// The typical miss begins at nought after a silence. Until it has been learned from a beat of
// clocks, a change of tempo keeps what it has learned, misses and all: a leader that jitters
// seems to change its tempo every few clocks while its jitter is not known yet, and if each
// such change took the typical miss back to nought, it would never be learned, and each new
// fit would be made from two or three jittered clocks.
constexpr int noiseLearningClocks = 24;
// Two clocks closer than half a clock and two milliseconds (a tempo of over 1200 beats a
// minute) came together, late: the second bound keeps a fit that is far too slow from taking
// every clock of a faster tempo for one held up.
constexpr double burstShareOfClock = 0.5;
constexpr double burstNanos = 2e6;
// The first tick is placed once this many clocks show the tempo.
constexpr std::size_t clocksForFirstTick = 3;
// A clock this many clock periods late (plus a margin for a sound server's period) counts as
// not coming; the first ones after a silence start the fit afresh.
constexpr double clocksUntilSilence = 3.0;
constexpr nanoseconds silenceMargin = std::chrono::milliseconds(50);

// A tick that goes on from the one before lies at most half a clock off the fit's place, and
// no more than a few times the clocks' typical miss.
constexpr double maxJumpOfClock = 0.5;
constexpr double jumpOfNoise = 4.0;
constexpr double smallestJumpNanos = 0.5e6;

ClockFollower::TimePoint timeOf(double nanos) {
    return ClockFollower::TimePoint(nanoseconds(std::llround(nanos)));
}

double nanosOf(ClockFollower::TimePoint time) {
    return static_cast<double>(steadyNanos(time));
}

} // namespace

ClockFollower::ClockFollower(int ticksPerBeat) : ticksPerBeat_(std::clamp(ticksPerBeat, 1, 24)) {}

ClockFollower::News ClockFollower::receive(TimePoint at, std::uint8_t status,
                                           std::chrono::nanoseconds lineBehind) {
    lineBehind_ = lineBehind;
    switch (status) {
    case midi::timingClock:
        hearClock(steadyNanos(at));
        return News::none;
    case midi::start:
        // The next clock is the first of the first beat.
        positionOffset_ = sequence_;
        [[fallthrough]];
    case midi::resume:
        running_ = true;
        stoppedByMessage_ = false;
        heardSinceStart_ = false;
        runningSinceNanos_ = steadyNanos(at);
        return status == midi::start ? News::started : News::continued;
    case midi::stop:
        running_ = false;
        stoppedByMessage_ = true;
        return News::stopped;
    default:
        return News::none;
    }
}

void ClockFollower::startedByHand(TimePoint at) {
    if (!running_) {
        running_ = true;
        heardSinceStart_ = false;
        runningSinceNanos_ = steadyNanos(onLine(at));
    }
}

void ClockFollower::hearClock(std::int64_t nanos) {
    if (fit_ && lastClockNanos_ &&
        static_cast<double>(nanos - *lastClockNanos_) <
            std::min(fit_->slope * burstShareOfClock, burstNanos)) {
        // Clocks that come together were held up on their way (a busy sender, a MIDI
        // interface's buffer): neither this one nor the first of them shows where the grid is.
        if (!recent_.empty() && recent_.back().sequence + 1 == sequence_) {
            recent_.pop_back();
            misses_ = missesBeforeNewest_;
        }
        countClock(nanos);
        return;
    }
    missesBeforeNewest_ = misses_;
    if (lastClockNanos_ && static_cast<double>(nanos - *lastClockNanos_) > silenceNanos()) {
        // Clocks after a silence may come from another leader, or from the same one steadier
        // than before: how they jittered then says nothing of how they jitter now, and a fit
        // begun on clocks held up by a stall of the sound server must start afresh soon.
        recent_.clear();
        fit_.reset();
        misses_ = {};
    } else if (fit_ && tempoChanged(nanos)) {
        // Only the clocks since the misses began count. Not the one before them: a leader
        // whose first tick at the new tempo begins where its last at the old one ends sends
        // it after a gap that lies on neither tempo's grid, and the fit would carry that
        // clock's miss for beats. How far the clocks missed meanwhile was the change, not
        // jitter: the typical miss is what it was before.
        while (!recent_.empty() && recent_.front().sequence < misses_.since) {
            recent_.pop_front();
        }
        const double noise =
            misses_.learned < noiseLearningClocks ? misses_.noise : misses_.noiseBefore;
        misses_ = {0.0, 0.0, 0, noise, noise, misses_.learned};
    }
    recent_.push_back({sequence_, nanos});
    if (recent_.size() > fitClocks) {
        recent_.pop_front();
    }
    countClock(nanos);
}

void ClockFollower::countClock(std::int64_t nanos) {
    ++sequence_;
    if (stoppedByMessage_) {
        // A clock while stopped keeps the tempo but does not move the song position.
        ++positionOffset_;
    }
    lastClockNanos_ = nanos;
    heardSinceStart_ = heardSinceStart_ || running_;
    refit();
}

bool ClockFollower::tempoChanged(std::int64_t nanos) {
    const double miss = static_cast<double>(nanos - fit_->anchorNanos) -
                        fittedNanos(static_cast<double>(sequence_));
    const double allowance = std::max(smallestAllowanceNanos, misses_.noise * allowanceOfNoise);
    const double limit = std::max(smallestLimitNanos, misses_.noise * limitOfNoise);
    const double counted = std::clamp(miss, -limit / 2, limit / 2);
    if (misses_.above == 0.0 && misses_.below == 0.0) {
        misses_.since = sequence_;
        misses_.noiseBefore = misses_.noise;
    }
    misses_.noise += (std::fabs(counted) - misses_.noise) * noiseFollowing;
    misses_.learned = std::min(misses_.learned + 1, noiseLearningClocks);
    misses_.above = std::max(0.0, misses_.above + counted - allowance);
    misses_.below = std::max(0.0, misses_.below - counted - allowance);
    return misses_.above > limit || misses_.below > limit;
}

// Weighted least squares of time against place in the stream, worked relative to the newest
// clock so that the sums stay small.
void ClockFollower::refit() {
    fit_.reset();
    if (recent_.size() < 2) {
        return;
    }
    const HeardClock& newest = recent_.back();
    const double jittered = std::clamp(
        (misses_.noise - steadyNoiseNanos) / (jitteredNoiseNanos - steadyNoiseNanos), 0.0, 1.0);
    const double fall =
        steadyWeightFallClocks + jittered * (jitteredWeightFallClocks - steadyWeightFallClocks);
    double sumW = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    for (const HeardClock& clock : recent_) {
        const double x = static_cast<double>(clock.sequence - newest.sequence);
        const double y = static_cast<double>(clock.nanos - newest.nanos);
        const double w = std::exp(x / fall);
        sumW += w;
        sumX += w * x;
        sumY += w * y;
        sumXX += w * x * x;
        sumXY += w * x * y;
    }
    const double meanX = sumX / sumW;
    const double meanY = sumY / sumW;
    const double spread = sumXX - sumX * meanX;
    if (spread <= 0.0) {
        return;
    }
    const double slope = (sumXY - sumX * meanY) / spread;
    if (slope < minSlopeNanos || slope > maxSlopeNanos) {
        return;
    }
    fit_ = Fit{newest.nanos, static_cast<double>(newest.sequence) + meanX, meanY, slope};
}

double ClockFollower::fittedNanos(double sequence) const {
    return fit_->offsetNanos + fit_->slope * (sequence - fit_->anchorSequence);
}

double ClockFollower::tickSequence(std::int64_t index) const {
    return static_cast<double>(positionOffset_) +
           static_cast<double>(index) * midi_clock::clocksPerBeat / ticksPerBeat_;
}

FollowedTick ClockFollower::makeTick(std::int64_t index) const {
    const double at = fittedNanos(tickSequence(index));
    const double next = fittedNanos(tickSequence(index + 1));
    return {index, timeOf(static_cast<double>(fit_->anchorNanos) + at),
            nanoseconds(std::llround(next - at))};
}

std::optional<FollowedTick> ClockFollower::tick(std::int64_t index) const {
    if (!fit_) {
        return std::nullopt;
    }
    return makeTick(index);
}

std::optional<FollowedTick> ClockFollower::tickAfter(const FollowedTick& previous) const {
    if (!fit_) {
        return std::nullopt;
    }
    FollowedTick next = makeTick(previous.index + 1);
    const double goesOn = nanosOf(previous.at) + static_cast<double>(previous.interval.count());
    // As far as the clocks' jitter explains: a tick placed wrong while the fit was young is
    // not carried on.
    const double jump = std::min({std::max(misses_.noise * jumpOfNoise, smallestJumpNanos),
                                  static_cast<double>(nanoseconds(smoothedJump).count()),
                                  fit_->slope * maxJumpOfClock});
    if (std::fabs(goesOn - nanosOf(next.at)) > jump) {
        return next;
    }
    // Until the fit's place of the tick after it, which it reaches at the end; never so short
    // or long that the tempo leaves the fit's by more than the jump allows.
    const double fitted = static_cast<double>(next.interval.count());
    const double until = nanosOf(makeTick(previous.index + 2).at) - goesOn;
    next.at = timeOf(goesOn);
    next.interval = nanoseconds(std::llround(std::clamp(until, fitted - jump, fitted + jump)));
    return next;
}

std::optional<FollowedTick> ClockFollower::firstTickFrom(TimePoint earliest) const {
    if (!fit_ || recent_.size() < clocksForFirstTick) {
        return std::nullopt;
    }
    const double fromAnchor = static_cast<double>(steadyNanos(earliest) - fit_->anchorNanos);
    const double sequence = fit_->anchorSequence + (fromAnchor - fit_->offsetNanos) / fit_->slope;
    const double position = sequence - static_cast<double>(positionOffset_);
    auto index = std::max<std::int64_t>(
        0,
        static_cast<std::int64_t>(std::ceil(position * ticksPerBeat_ / midi_clock::clocksPerBeat)));
    // The division may round either way.
    while (index > 0 && makeTick(index - 1).at >= earliest) {
        --index;
    }
    while (makeTick(index).at < earliest) {
        ++index;
    }
    return makeTick(index);
}

std::optional<nanoseconds> ClockFollower::clockPeriod() const {
    if (!fit_) {
        return std::nullopt;
    }
    return nanoseconds(std::llround(fit_->slope));
}

// Without a fit yet, the slowest tempo followed sets the limit.
double ClockFollower::silenceNanos() const {
    return (fit_ ? fit_->slope : maxSlopeNanos) * clocksUntilSilence +
           static_cast<double>(silenceMargin.count());
}

bool ClockFollower::clocksCome(TimePoint now) const {
    return lastClockNanos_ && fit_ &&
           static_cast<double>(steadyNanos(onLine(now)) - *lastClockNanos_) <= silenceNanos();
}

bool ClockFollower::clockLost(TimePoint now) {
    if (!running_) {
        return false;
    }
    std::int64_t since = runningSinceNanos_;
    if (heardSinceStart_ && lastClockNanos_) {
        since = std::max(since, *lastClockNanos_);
    }
    if (steadyNanos(onLine(now)) - since < nanoseconds(cutAfter).count()) {
        return false;
    }
    running_ = false;
    return true;
}

} // namespace zumbrel
