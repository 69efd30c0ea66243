#pragma once

#include <vector>

namespace zumbrel {

// A stereo peak limiter that looks a few milliseconds ahead: the output is the input delayed by
// `delayFrames()`, turned down just enough, and early enough, that no sample exceeds the
// ceiling. Both channels share one gain so the stereo image stays put. The gain falls in a
// smooth ramp over the look-ahead and recovers slowly, so that a long loud passage is held at
// an even level instead of pumping; a signal that never reaches the ceiling passes unchanged.
class LookaheadLimiter {
public:
    LookaheadLimiter(double sampleRate, double ceiling, double lookaheadSeconds,
                     double releaseSeconds);

    // Limits in place.
    void process(float* left, float* right, int frames);

    int delayFrames() const { return lookahead_; }
    double ceiling() const { return ceiling_; }

private:
    double gainNeededFor(float left, float right) const;
    double lowestGainAhead() const;

    double ceiling_;
    int lookahead_;
    double releasePerFrame_;
    // Rings over the look-ahead: the delayed samples, the gain each incoming frame needs, and
    // the released gain envelope that the ramp averages.
    std::vector<float> delayedLeft_;
    std::vector<float> delayedRight_;
    std::vector<double> neededGain_;
    std::vector<double> envelope_;
    int position_ = 0;
    double released_ = 1.0;
};

// -1 dBFS.
inline constexpr double limiterCeiling = 0.8912509381337456;

} // namespace zumbrel
