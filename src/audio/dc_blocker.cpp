#include "audio/dc_blocker.h"

#include <cmath>
#include <numbers>

namespace zumbrel {

namespace {

constexpr double denormalFloor = 1e-30;

} // namespace

DcBlocker::DcBlocker(double sampleRate, double cornerHertz)
    : pole_(std::exp(-2.0 * std::numbers::pi * cornerHertz / sampleRate)) {}

void DcBlocker::process(float* left, float* right, int frames) {
    filter(left_, left, frames, pole_);
    filter(right_, right, frames, pole_);
}

// y[n] = x[n] - x[n-1] + p y[n-1]: a zero at DC, a pole just inside it.
void DcBlocker::filter(Channel& channel, float* samples, int frames, double pole) {
    for (int i = 0; i < frames; ++i) {
        const double in = samples[i];
        double out = in - channel.lastIn + pole * channel.lastOut;
        // After a long silence the state would decay into denormal numbers, which are slow.
        if (std::fabs(out) < denormalFloor) {
            out = 0.0;
        }
        channel.lastIn = in;
        channel.lastOut = out;
        samples[i] = static_cast<float>(out);
    }
}

} // namespace zumbrel
