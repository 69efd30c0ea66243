/*
 * Feeds synthetic stereo signals through a LookaheadLimiter and compares what comes out with what
 * went in. Each test builds its input from sines and silence, runs it through one limiter in
 * uneven blocks, then looks at peaks or at single samples. The limiter works in place and carries
 * its state from block to block, so a signal must pass through the same limiter in order. The
 * output has the input's length but lags behind it by the look-ahead.
 */
#include "audio/lookahead_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace zumbrel {
namespace {

constexpr double rate = 48000.0;

struct Signal {
    std::vector<float> left;
    std::vector<float> right;
};

// The channels are a quarter period apart, so they peak at different moments. At a length of one
// frame the left sample is sin 0 = 0 and the right one is the full amplitude: a spike in one
// channel only.
Signal sine(double amplitude, double frequency, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    Signal signal{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        signal.left[i] = static_cast<float>(amplitude * std::sin(phase));
        signal.right[i] = static_cast<float>(amplitude * std::cos(phase));
    }
    return signal;
}

Signal silence(double seconds) {
    return sine(0.0, 1.0, seconds);
}

Signal joined(std::initializer_list<Signal> parts) {
    Signal whole;
    for (const Signal& part : parts) {
        whole.left.insert(whole.left.end(), part.left.begin(), part.left.end());
        whole.right.insert(whole.right.end(), part.right.begin(), part.right.end());
    }
    return whole;
}

LookaheadLimiter makeLimiter() {
    return LookaheadLimiter(rate, limiterCeiling, 0.002, 0.15);
}

// Limits in uneven blocks, as an audio callback would ask for them.
Signal limited(LookaheadLimiter& limiter, Signal signal) {
    std::size_t done = 0;
    // The next size lies between 1 and 509, never 0, so each pass moves on: 37, 260, 294, 23 and
    // so on. The last block is cut to what is left.
    for (int block = 37; done < signal.left.size(); block = block * 7 % 509 + 1) {
        const auto count =
            std::min<std::size_t>(static_cast<std::size_t>(block), signal.left.size() - done);
        limiter.process(signal.left.data() + done, signal.right.data() + done,
                        static_cast<int>(count));
        done += count;
    }
    return signal;
}

double peakOf(const Signal& signal, std::size_t from, std::size_t to) {
    double peak = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        peak =
            std::max({peak, std::fabs(double{signal.left[i]}), std::fabs(double{signal.right[i]})});
    }
    return peak;
}

struct BurstCase {
    const char* name;
    double amplitude;
    double frequency;
    double seconds;
};

class LimiterBurstTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P(LimiterBurstTest, StaysAtOrBelowTheCeiling) {
    const BurstCase& test = GetParam();
    LookaheadLimiter limiter = makeLimiter();
    // The closing sine is 2400 frames long, more than the limiter's delay, so it pushes the whole
    // burst out. What is still inside the limiter when the input ends never reaches the output.
    const Signal input = joined({silence(0.05), sine(test.amplitude, test.frequency, test.seconds),
                                 sine(0.3, 440.0, 0.05)});
    const Signal output = limited(limiter, input);
    EXPECT_LE(peakOf(output, 0, output.left.size()), limiterCeiling + 1e-6);
    // Turned down, not muted: the burst still comes out close to the ceiling.
    EXPECT_GT(peakOf(output, 0, output.left.size()), 0.95 * limiterCeiling);
}

INSTANTIATE_TEST_SUITE_P(Bursts, LimiterBurstTest,
                         ::testing::Values(BurstCase{"ASingleSpike", 10.0, 12000.0, 1.0 / rate},
                                           BurstCase{"AShortLoudChord", 4.0, 330.0, 0.01},
                                           BurstCase{"JustAboveTheCeiling", 0.95, 1000.0, 0.02},
                                           BurstCase{"FarAboveForLong", 30.0, 55.0, 0.5}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) {
                             return info.param.name;
                         });

TEST(LookaheadLimiter, PassesAQuietSignalUnchangedButDelayed) {
    LookaheadLimiter limiter = makeLimiter();
    // Also after a loud passage, once the gain has recovered.
    const Signal input = joined(
        {sine(0.8, 440.0, 0.2), sine(3.0, 440.0, 0.05), silence(1.5), sine(0.85, 97.0, 0.3)});
    const Signal output = limited(limiter, input);
    const auto delay = static_cast<std::size_t>(limiter.delayFrames());
    // The 0.002 s given in makeLimiter times 48000 Hz.
    ASSERT_EQ(delay, 96U);
    const auto quietEnd = static_cast<std::size_t>(0.2 * rate);
    // The input has 98400 frames, so the last part starts at 84000. Compared are input frames 0 to
    // 9407 and those from 84000 on.
    const auto lastStart = input.left.size() - static_cast<std::size_t>(0.3 * rate);
    for (std::size_t i = 0; i + delay < input.left.size(); ++i) {
        // The gain starts down the look-ahead before the loud part arrives.
        if (i + 2 * delay < quietEnd || i >= lastStart) {
            // Exact equality, with no tolerance: a gain that is merely close to 1 would fail here.
            ASSERT_EQ(output.left[i + delay], input.left[i]) << "frame " << i;
            ASSERT_EQ(output.right[i + delay], input.right[i]) << "frame " << i;
        }
    }
}

// A long loud low note: the gain settles once and holds, instead of following the waveform.
TEST(LookaheadLimiter, HoldsALongLoudPassageEvenlyNearTheCeiling) {
    LookaheadLimiter limiter = makeLimiter();
    const Signal output = limited(limiter, sine(2.5, 100.0, 3.0));
    const auto window = static_cast<std::size_t>(0.01 * rate);
    const double floor = limiterCeiling * std::pow(10.0, -0.5 / 20.0); // 0.5 dB down
    // A window of 480 frames is one full period of the 100 Hz note, so it holds the crest of the
    // wave wherever it starts. The first two windows, 20 ms, are left out while the gain settles.
    for (std::size_t from = 2 * window; from + window <= output.left.size(); from += window) {
        const double peak = peakOf(output, from, from + window);
        ASSERT_LE(peak, limiterCeiling + 1e-6) << "at frame " << from;
        ASSERT_GE(peak, floor) << "at frame " << from;
    }
}

} // namespace
} // namespace zumbrel
