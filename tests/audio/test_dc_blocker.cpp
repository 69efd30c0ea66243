#include "audio/dc_blocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zumbrel {
namespace {

constexpr double rate = 48000.0;

std::vector<float> tone(double hertz, double amplitude, double offset, int frames) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<float>(
            offset + amplitude * std::sin(2.0 * std::numbers::pi * hertz * i / rate));
    }
    return samples;
}

double meanOf(const std::vector<float>& samples, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += samples[i];
    }
    return sum / static_cast<double>(samples.size() - from);
}

double rmsOf(const std::vector<float>& samples, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += double{samples[i]} * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(samples.size() - from));
}

// String chords sit up to 0.04 off the centre line: after a second the offset is gone, and a
// 50 Hz tone on it comes through within a tenth of a decibel, on both channels alike.
TEST(DcBlocker, TakesTheOffsetOutAndLeavesTheToneAlone) {
    const int frames = 3 * static_cast<int>(rate);
    std::vector<float> left = tone(50.0, 0.5, 0.04, frames);
    std::vector<float> right = tone(50.0, 0.5, -0.04, frames);
    DcBlocker blocker(rate);
    // In blocks, as a renderer calls it.
    for (int done = 0; done < frames; done += 256) {
        blocker.process(left.data() + done, right.data() + done, std::min(256, frames - done));
    }
    const auto settled = static_cast<std::size_t>(rate);
    EXPECT_NEAR(meanOf(left, settled), 0.0, 1e-3);
    EXPECT_NEAR(meanOf(right, settled), 0.0, 1e-3);
    const double toneRms = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(20.0 * std::log10(rmsOf(left, settled) / toneRms), 0.0, 0.1);
    EXPECT_NEAR(20.0 * std::log10(rmsOf(right, settled) / toneRms), 0.0, 0.1);
}

TEST(DcBlocker, StaysExactlySilentOnSilence) {
    std::vector<float> left(4096, 0.0f), right(4096, 0.0f);
    DcBlocker blocker(rate);
    blocker.process(left.data(), right.data(), 4096);
    EXPECT_EQ(left, std::vector<float>(4096, 0.0f));
    EXPECT_EQ(right, std::vector<float>(4096, 0.0f));
}

} // namespace
} // namespace zumbrel
