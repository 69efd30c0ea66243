#include "synth_renderer.h"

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
// tens of parts per million of the system clock.
constexpr double driftFollowBlocks = 64;
constexpr double maxDrift = 100e-6;

} // namespace

SynthRenderer::SynthRenderer(RenderTiming timing)
    : timing_(timing), engine_(timing.sampleRate),
      limiter_(timing.sampleRate, limiterCeiling, lookaheadSeconds, releaseSeconds) {}

bool SynthRenderer::loadSoundFont(const std::string& requested) {
    return engine_.loadSoundFont(requested);
}

bool SynthRenderer::soundFontLoaded() const {
    return engine_.soundFontLoaded();
}

bool SynthRenderer::post(const ScheduledMessage& message) {
    if (queue_.push(message)) {
        return true;
    }
    droppedMessages_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void SynthRenderer::lockTo(std::int64_t blockNanos) {
    lockNanos_ = blockNanos;
    lockFrame_ = frame_;
    locked_ = true;
}

std::int64_t SynthRenderer::frameOf(std::int64_t dueNanos) const {
    const double frames =
        static_cast<double>(dueNanos - lockNanos_) * timing_.sampleRate / nanosPerSecond;
    return lockFrame_ + std::llround(frames) + timing_.latencyFrames;
}

// Where the clock says this block is, against where the mapping expects it.
void SynthRenderer::followClock(std::int64_t blockNanos, int frames) {
    if (!locked_) {
        lockTo(blockNanos);
        return;
    }
    const double expected =
        static_cast<double>(lockNanos_) +
        static_cast<double>(frame_ - lockFrame_) * nanosPerSecond / timing_.sampleRate;
    const double lateNanos = static_cast<double>(blockNanos) - expected;
    if (std::fabs(lateNanos) * timing_.sampleRate / nanosPerSecond <= timing_.relockFrames) {
        // Small differences are the clock's noise or the sound card's drift against the
        // steady clock: follow them a little each block, no faster than a drifting card could
        // move, so drift never builds up into a re-lock while noise barely moves the notes.
        const double slewNanos = maxDrift * frames * nanosPerSecond / timing_.sampleRate;
        lockNanos_ +=
            std::llround(std::clamp(lateNanos / driftFollowBlocks, -slewNanos, slewNanos));
        disagreeingFrames_ = 0;
    } else if ((disagreeingFrames_ += frames) >= timing_.relockAfterFrames) {
        // A lasting jump (a stall, an underrun): the clock is taken at its word again. A
        // single wild reading, as from a server catching up, is not.
        lockTo(blockNanos);
        relocks_.fetch_add(1, std::memory_order_relaxed);
        disagreeingFrames_ = 0;
    }
}

void SynthRenderer::render(float* left, float* right, int frames, std::int64_t blockNanos) {
    followClock(blockNanos, frames);

    int done = 0;
    while (done < frames) {
        int piece = frames - done;
        if (const std::optional<ScheduledMessage> next = queue_.front()) {
            const std::int64_t due = frameOf(next->dueNanos);
            if (due <= frame_) {
                if (due < frame_) {
                    lateMessages_.fetch_add(1, std::memory_order_relaxed);
                }
                engine_.play(next->word);
                if (tap_) {
                    tap_(next->word, frame_);
                }
                queue_.pop();
                continue;
            }
            piece = static_cast<int>(std::min<std::int64_t>(piece, due - frame_));
        }
        renderPiece(left + done, right + done, piece);
        frame_ += piece;
        done += piece;
    }
    limiter_.process(left, right, frames);
    renderedFrames_.store(frame_, std::memory_order_relaxed);
}

void SynthRenderer::renderPiece(float* left, float* right, int frames) {
    // A synthesiser that could not be created writes nothing.
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    engine_.render(left, right, frames);
}

} // namespace zumbrel
