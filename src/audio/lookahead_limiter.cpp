#include "audio/lookahead_limiter.h"

#include <algorithm>
#include <cmath>

namespace zumbrel {

namespace {

// Within this of unity the envelope counts as fully released, so that a quiet signal is
// multiplied by exactly one again after a loud one.
constexpr double releasedEnough = 1e-4;

} // namespace

LookaheadLimiter::LookaheadLimiter(double sampleRate, double ceiling, double lookaheadSeconds,
                                   double releaseSeconds)
    : ceiling_(ceiling),
      lookahead_(std::max(1, static_cast<int>(std::lround(sampleRate * lookaheadSeconds)))),
      releasePerFrame_(1.0 - std::exp(-1.0 / (sampleRate * releaseSeconds))),
      delayedLeft_(static_cast<std::size_t>(lookahead_)),
      delayedRight_(static_cast<std::size_t>(lookahead_)),
      neededGain_(static_cast<std::size_t>(lookahead_ + 1), 1.0),
      envelope_(static_cast<std::size_t>(lookahead_), 1.0) {}

double LookaheadLimiter::gainNeededFor(float left, float right) const {
    const double peak = std::max(std::fabs(double{left}), std::fabs(double{right}));
    return peak > ceiling_ ? ceiling_ / peak : 1.0;
}

double LookaheadLimiter::lowestGainAhead() const {
    return *std::min_element(neededGain_.begin(), neededGain_.end());
}

// The envelope at each frame is at most the lowest gain needed from `lookahead` frames before
// it up to it; the applied gain is the mean of the last `lookahead` envelope values. Every one
// of those covers the frame leaving the delay line now, so their mean does too: the ceiling
// holds exactly, and the gain moves in a ramp rather than a step.
void LookaheadLimiter::process(float* left, float* right, int frames) {
    const auto length = static_cast<std::size_t>(lookahead_);
    for (int i = 0; i < frames; ++i) {
        const auto delaySlot = static_cast<std::size_t>(position_) % length;
        neededGain_[static_cast<std::size_t>(position_) % (length + 1)] =
            gainNeededFor(left[i], right[i]);

        released_ += (1.0 - released_) * releasePerFrame_;
        if (released_ > 1.0 - releasedEnough) {
            released_ = 1.0;
        }
        released_ = std::min(released_, lowestGainAhead());
        envelope_[delaySlot] = released_;
        double sum = 0.0;
        for (double value : envelope_) {
            sum += value;
        }
        const double gain = sum / static_cast<double>(length);

        const float outLeft = delayedLeft_[delaySlot];
        const float outRight = delayedRight_[delaySlot];
        delayedLeft_[delaySlot] = left[i];
        delayedRight_[delaySlot] = right[i];
        left[i] = static_cast<float>(outLeft * gain);
        right[i] = static_cast<float>(outRight * gain);
        position_ = (position_ + 1) % static_cast<int>(length * (length + 1));
    }
}

} // namespace zumbrel
