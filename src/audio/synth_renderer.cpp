#include "audio/synth_renderer.h"

#include <algorithm>
#include <cmath>

namespace zumbrel {

namespace {

constexpr double nanosPerSecond = 1e9;
// Slow enough that the gain does not follow the waveform of a low note, quick enough that a
// loud chord does not leave the next quiet notes turned down for long.
constexpr double releaseSeconds = 0.15;
// How many blocks the mapping takes to follow a steady difference from the clock (about a
// third of a second at 256 frames), and the fastest it moves: sound cards keep within some
// tens of parts per million of the system clock, but a sound server's own sinks may run a few
// hundred off it (PulseAudio's null sink, here: 270).
constexpr double driftFollowBlocks = 64;
constexpr double maxDrift = 500e-6;
// Seconds: a reading the driver does not trust re-locks the mapping only when it is this far
// off (a stream that stood still for so long really did move).
constexpr double untrustedJump = 0.25;
// Seconds: a stream whose blocks stopped coming for this long (a sound server that let an idle
// sink sleep) is taken at its word on its first block back, so that a note sent as it wakes is
// placed on the new time at once, not judged on the old one until the disagreement has lasted.
constexpr double wokeFromSleep = 1.0;
// An end stamp that gives a block's frames a length this far from the nominal one is not the
// server's estimate of its rate but a reading gone wrong.
constexpr double widestRateRatio = 1.25;

} // namespace

SynthRenderer::SynthRenderer(SoundSource& source, RenderTiming timing)
    : source_(source), timing_(timing), dcBlocker_(timing.sampleRate),
      limiter_(timing.sampleRate, limiterCeiling, lookaheadSeconds, releaseSeconds),
      nanosPerFrame_(nanosPerSecond / timing.sampleRate) {}

void SynthRenderer::setSampleRate(double sampleRate) {
    timing_.sampleRate = sampleRate;
    nanosPerFrame_ = nanosPerSecond / sampleRate;
    dcBlocker_ = DcBlocker(sampleRate);
    limiter_ = LookaheadLimiter(sampleRate, limiterCeiling, lookaheadSeconds, releaseSeconds);
}

bool SynthRenderer::post(const ScheduledMessage& message) {
    if (queue_.push(message)) {
        return true;
    }
    droppedMessages_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void SynthRenderer::setRelock(int frames, int afterFrames) {
    timing_.relockFrames = frames;
    timing_.relockAfterFrames = afterFrames;
}

void SynthRenderer::delayTimeline(int frames) {
    lockNanos_ += std::llround(frames * nanosPerSecond / timing_.sampleRate);
}

void SynthRenderer::lockTo(std::int64_t blockNanos) {
    lockNanos_ = blockNanos;
    lockFrame_ = frame_;
    locked_ = true;
}

std::int64_t SynthRenderer::frameOf(std::int64_t dueNanos) const {
    const double frames = static_cast<double>(dueNanos - lockNanos_) / nanosPerFrame_;
    return lockFrame_ + std::llround(frames + latencyOnTimeline());
}

// The latency is a length of time: on a time line whose frames run long or short (a server's
// estimate of its rate), it spans as many of them as that time takes. The limiter's delay,
// which comes on top of it, is a number of frames whatever their length.
double SynthRenderer::latencyOnTimeline() const {
    const double nominal = nanosPerSecond / timing_.sampleRate;
    const double delay = limiter_.delayFrames();
    return (timing_.latencyFrames + delay) * nominal / nanosPerFrame_ - delay;
}

std::int64_t SynthRenderer::nanosOfFrame(std::int64_t frame) const {
    return lockNanos_ + std::llround(static_cast<double>(frame - lockFrame_) * nanosPerFrame_);
}

double SynthRenderer::expectedNanos() const {
    return static_cast<double>(lockNanos_) +
           static_cast<double>(frame_ - lockFrame_) * nanosPerFrame_;
}

// A smoothed clock is taken at its word every block; only a jump (a cycle the server skipped
// or restarted) is a re-lock, with what that means for overdue messages.
bool SynthRenderer::takeExactStamp(std::int64_t blockNanos, int frames,
                                   std::optional<std::int64_t> endNanos) {
    const double nominal = nanosPerSecond / timing_.sampleRate;
    const double jumpFrames =
        locked_ ? std::fabs(static_cast<double>(blockNanos) - expectedNanos()) / nominal : 0.0;
    const bool relocked = !locked_ || jumpFrames > timing_.relockFrames;
    if (locked_ && relocked) {
        relocks_.fetch_add(1, std::memory_order_relaxed);
    }
    lockTo(blockNanos);
    nanosPerFrame_ = nominal;
    if (endNanos && frames > 0) {
        const double length = static_cast<double>(*endNanos - blockNanos) / frames;
        if (length > nominal / widestRateRatio && length < nominal * widestRateRatio) {
            nanosPerFrame_ = length;
        }
    }
    disagreeingFrames_ = 0;
    return relocked;
}

// Where the clock says this block is, against where the mapping expects it.
bool SynthRenderer::followClock(std::int64_t blockNanos, int frames, bool trusted) {
    if (!locked_) {
        lockTo(blockNanos);
        return true;
    }
    const double expected = expectedNanos();
    const double lateNanos = static_cast<double>(blockNanos) - expected;
    const double lateFrames = std::fabs(lateNanos) * timing_.sampleRate / nanosPerSecond;
    // A reading the driver does not trust counts only for a jump too big to be its wavering.
    const double relockFrames =
        trusted ? timing_.relockFrames
                : std::max<double>(timing_.relockFrames, untrustedJump * timing_.sampleRate);
    if (trusted && lateNanos >= wokeFromSleep * nanosPerSecond) {
        lockTo(blockNanos);
        relocks_.fetch_add(1, std::memory_order_relaxed);
        disagreeingFrames_ = 0;
        return true;
    }
    if (lateFrames <= relockFrames) {
        if (trusted) {
            // Small differences are the clock's noise or the sound card's drift against the
            // steady clock: follow them a little each block, no faster than a drifting card
            // could move, so drift never builds up into a re-lock while noise barely moves the
            // notes.
            const double slewNanos = maxDrift * frames * nanosPerSecond / timing_.sampleRate;
            lockNanos_ +=
                std::llround(std::clamp(lateNanos / driftFollowBlocks, -slewNanos, slewNanos));
        }
        disagreeingFrames_ = 0;
    } else if ((disagreeingFrames_ += frames) >= timing_.relockAfterFrames) {
        // A lasting jump (a stall, an underrun): the clock is taken at its word again. A
        // single wild reading, as from a server catching up, is not.
        lockTo(blockNanos);
        relocks_.fetch_add(1, std::memory_order_relaxed);
        disagreeingFrames_ = 0;
        return true;
    }
    return false;
}

void SynthRenderer::take(std::uint32_t word, bool heard) {
    if (heard) {
        source_.play(word);
    } else {
        source_.skip(word);
    }
    if (tap_ && (heard || !isNoteOn(word))) {
        tap_(word, frame_);
    }
    queue_.pop();
    ++takenHere_;
}

int SynthRenderer::skipLateFrames() const {
    return static_cast<int>(timing_.skipLateSeconds * timing_.sampleRate);
}

int SynthRenderer::applyDueMessages(int framesLeft) {
    while (const std::optional<ScheduledMessage> next = queue_.front()) {
        const std::int64_t due = frameOf(next->dueNanos);
        if (due > frame_) {
            return static_cast<int>(std::min<std::int64_t>(framesLeft, due - frame_));
        }
        const bool heard = !lockedThisBlock_ || frame_ - due <= skipLateFrames();
        if (heard && due < frame_) {
            lateMessages_.fetch_add(1, std::memory_order_relaxed);
        }
        take(next->word, heard);
    }
    return framesLeft;
}

void SynthRenderer::render(float* left, float* right, int frames, std::int64_t blockNanos,
                           bool clockTrusted, std::optional<std::int64_t> endNanos) {
    lockedThisBlock_ = timing_.exactStamps && clockTrusted
                           ? takeExactStamp(blockNanos, frames, endNanos)
                           : followClock(blockNanos, frames, clockTrusted);
    const std::uint64_t takenBefore = takenHere_;

    source_.beginBlock();
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    int done = 0;
    while (done < frames) {
        const int piece = applyDueMessages(frames - done);
        source_.render(left + done, right + done, piece);
        frame_ += piece;
        done += piece;
    }
    source_.endBlock();

    dcBlocker_.process(left, right, frames);
    limiter_.process(left, right, frames);
    trackQuiet(left, right, frames, takenHere_ != takenBefore);
    renderedFrames_.store(frame_, std::memory_order_relaxed);
    taken_.store(takenHere_, std::memory_order_release);
}

void SynthRenderer::trackQuiet(const float* left, const float* right, int frames, bool applied) {
    bool quiet = !applied;
    for (int i = 0; quiet && i < frames; ++i) {
        quiet = std::fabs(left[i]) < quietLevel && std::fabs(right[i]) < quietLevel;
    }
    quietFrames_ = quiet ? quietFrames_ + frames : 0;
}

void SynthRenderer::skipUntil(std::int64_t nowNanos) {
    while (const std::optional<ScheduledMessage> next = queue_.front()) {
        if (next->dueNanos > nowNanos) {
            break;
        }
        source_.skip(next->word);
        queue_.pop();
        ++takenHere_;
    }
    locked_ = false;
    taken_.store(takenHere_, std::memory_order_release);
}

} // namespace zumbrel
