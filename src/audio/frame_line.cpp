#include "audio/frame_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zumbrel {

namespace {

// The length of a frame may be this far off the nominal one (a card's clock against the
// steady clock) before the estimate is not taken to be the same line any more.
constexpr double widestRateError = 0.01;

} // namespace

double FrameLine::distance(std::uint32_t frame) const {
    // Unsigned difference, read as signed: the counter wraps after some hours.
    return static_cast<double>(static_cast<std::int32_t>(frame - *anchorFrame_));
}

void FrameLine::restart(std::uint32_t first, std::int64_t estimateNanos) {
    jumpedCycles_ = 0;
    anchorFrame_ = first;
    anchorNanos_ = static_cast<double>(estimateNanos);
    nanosPerFrame_ = nominalNanosPerFrame_;
    behindNanos_ = 0;
    creepNanos_ = 0.0;
}

// A second-order loop (a delay-locked loop, critically damped) stepped once a cycle: the
// anchor moves a little toward the estimate, the frame length a littler still, so that a
// steady difference of rate is followed without a lasting offset.
bool FrameLine::follow(std::uint32_t first, std::uint32_t frames, std::int64_t estimateNanos,
                       std::int64_t wokeNanos) {
    const auto cycleNanos = static_cast<std::int64_t>(frames * nominalNanosPerFrame_);
    estimateNanos = std::clamp(estimateNanos, wokeNanos - cycleNanos, wokeNanos);
    if (!anchorFrame_ || frames == 0) {
        restart(first, estimateNanos);
        return true;
    }
    const double predicted = anchorNanos_ + distance(first) * nanosPerFrame_;
    const double error = static_cast<double>(estimateNanos) - predicted;
    if (std::fabs(error - creepNanos_) > static_cast<double>(jumpNanos) ||
        std::fabs(error) > static_cast<double>(hangNanos)) {
        if (++jumpedCycles_ < jumpCycles) {
            behindNanos_ = std::llround(error);
            return false;
        }
        restart(first, estimateNanos);
        return true;
    }
    jumpedCycles_ = 0;
    const double cycleSeconds = frames * nominalNanosPerFrame_ / 1e9;
    creepNanos_ += (error - creepNanos_) * std::min(1.0, cycleSeconds / creepSeconds);
    const double omega = 2.0 * std::numbers::pi * bandwidthHz * cycleSeconds;
    anchorFrame_ = first;
    anchorNanos_ = predicted + std::numbers::sqrt2 * omega * error;
    nanosPerFrame_ += omega * omega * error / frames;
    if (std::fabs(nanosPerFrame_ / nominalNanosPerFrame_ - 1.0) > widestRateError) {
        restart(first, estimateNanos);
        return true;
    }
    behindNanos_ = estimateNanos - std::llround(anchorNanos_);
    return false;
}

std::int64_t FrameLine::nanosOf(std::uint32_t frame) const {
    if (!anchorFrame_) {
        return 0;
    }
    return std::llround(anchorNanos_ + distance(frame) * nanosPerFrame_);
}

} // namespace zumbrel
