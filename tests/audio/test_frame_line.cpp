#include "audio/frame_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace zumbrel {
namespace {

constexpr double rate = 48000.0;
constexpr std::uint32_t period = 256;
constexpr double cycleSeconds = period / rate;
constexpr double startNanos = 7e9; // any steady-clock reading

// A server's estimate of its cycles' times from its wake-ups, as JACK keeps one: a loop of
// about a second, which swings over to a new time of the frames and overshoots; after a stall
// of most of a second, it comes over far more slowly.
class QuickEstimate {
public:
    explicit QuickEstimate(double bandwidthHz = 0.7) : bandwidthHz_(bandwidthHz) {}

    double next(double woke) {
        if (!started_) {
            started_ = true;
            time_ = woke;
            length_ = cycleSeconds * 1e9;
            return time_;
        }
        const double omega = 2.0 * std::numbers::pi * bandwidthHz_ * cycleSeconds;
        time_ += length_;
        const double error = woke - time_;
        time_ += 1.2 * omega * error;
        length_ += omega * omega * error;
        return time_;
    }

private:
    double bandwidthHz_;
    bool started_ = false;
    double time_ = 0.0;
    double length_ = 0.0;
};

struct Timed {
    double seconds;  // since the first cycle, on the frames
    double line;     // the line's time of the cycle
    double estimate; // the server's
    double truth;    // when the cycle really begins
    double behind;   // how far the line says it runs behind the estimate
};

// Cycles from `first` for `seconds`, each beginning when `truth` says (on the steady clock);
// the line follows the quick estimate of them.
std::vector<Timed> run(FrameLine& line, std::uint32_t first, double seconds,
                       const std::function<double(double)>& truth, double estimateHz = 0.7) {
    QuickEstimate estimate(estimateHz);
    std::vector<Timed> timed;
    const int cycles = static_cast<int>(seconds / cycleSeconds);
    for (int i = 0; i < cycles; ++i) {
        const std::uint32_t frame = first + static_cast<std::uint32_t>(i) * period;
        const double at = i * cycleSeconds;
        const double real = truth(at);
        const double estimated = estimate.next(real);
        // The client wakes a little after its cycle begins.
        line.follow(frame, period, std::llround(estimated), std::llround(real + 0.2e6));
        timed.push_back({at, static_cast<double>(line.nanosOf(frame)), estimated, real,
                         static_cast<double>(line.behindNanos())});
    }
    return timed;
}

// How far the times of `timed` between `from` and `from + span` seconds lie off the straight
// line through the first and the last: what a fit of a clock heard over that span would miss.
double bendNanos(const std::vector<Timed>& timed, double from, double span, double Timed::*member) {
    std::vector<Timed> window;
    std::copy_if(timed.begin(), timed.end(), std::back_inserter(window),
                 [&](const Timed& t) { return t.seconds >= from && t.seconds <= from + span; });
    const Timed& a = window.front();
    const Timed& b = window.back();
    double worst = 0.0;
    for (const Timed& t : window) {
        const double straight =
            a.*member + (b.*member - a.*member) * (t.seconds - a.seconds) / (b.seconds - a.seconds);
        worst = std::max(worst, std::fabs(t.*member - straight));
    }
    return worst;
}

double worstBend(const std::vector<Timed>& timed, double from, double to, double Timed::*member) {
    double worst = 0.0;
    for (double at = from; at + 2.0 <= to; at += 0.25) {
        worst = std::max(worst, bendNanos(timed, at, 2.0, member));
    }
    return worst;
}

TEST(FrameLine, StaysStraightWhileTheEstimateSwingsAfterAStallAndComesOverAfterwards) {
    // The server wakes late at 10 s and goes on from then: its frames begin that much later on
    // the steady clock from there on. A dummy server on a busy machine does this several times
    // a minute, by a few milliseconds or, over some late cycles in a row, by thirty; stalls
    // that follow each other before the line has come over add up.
    for (const double stall : {12e6, 30e6, 45e6, 80e6}) {
        FrameLine line(rate);
        const auto truth = [stall](double at) {
            return startNanos + at * 1e9 + (at >= 10.0 ? stall : 0.0);
        };
        const std::vector<Timed> timed = run(line, 1000, 300.0, truth);

        // The quick estimate bends by milliseconds over two seconds while it swings over...
        EXPECT_GT(worstBend(timed, 8.0, 20.0, &Timed::estimate), stall / 6);
        // ...the line by a fraction of one, and it goes only some way past the new time.
        EXPECT_LT(worstBend(timed, 8.0, 40.0, &Timed::line), stall * 0.03) << stall;
        const auto furthest = std::max_element(timed.begin(), timed.end(), [](auto& a, auto& b) {
            return a.line - a.truth < b.line - b.truth;
        });
        EXPECT_LT(furthest->line - furthest->truth, stall / 4)
            << stall << " at " << furthest->seconds << " s";
        // Meanwhile it says how far behind the frames' time it runs, once the estimate has
        // come over to them.
        for (const Timed& t : timed) {
            if (t.seconds > 15.0) {
                ASSERT_NEAR(t.behind, t.truth - t.line, 1e6) << stall << " at " << t.seconds;
            }
        }
        // Some minutes on, it is where the frames now are.
        EXPECT_NEAR(timed.back().line, timed.back().truth, 0.5e6) << stall;
    }
}

TEST(FrameLine, ComesOverSlowlyToStallsThatKeepComingForSeconds) {
    // From 10 s on, for twelve seconds, the server stalls by 10 ms every 0.4 s: its frames fall
    // behind by 300 ms in all, a per cent of the time, before the line has come over the first
    // stalls. No single stall is a new time of the frames: the line takes none of them at once.
    FrameLine line(rate);
    const auto truth = [](double at) {
        const double stalls = std::clamp(std::floor((at - 10.0) / 0.4) + 1.0, 0.0, 30.0);
        return startNanos + at * 1e9 + stalls * 10e6;
    };
    QuickEstimate estimate;
    int restarts = 0;
    double worstStep = 0.0;
    double before = 0.0;
    for (int i = 0; i < static_cast<int>(60.0 / cycleSeconds); ++i) {
        const std::uint32_t frame = static_cast<std::uint32_t>(i) * period;
        const double real = truth(i * cycleSeconds);
        if (line.follow(frame, period, std::llround(estimate.next(real)),
                        std::llround(real + 0.2e6))) {
            ++restarts;
        }
        const double now = static_cast<double>(line.nanosOf(frame));
        if (i > 0) {
            worstStep = std::max(worstStep, std::fabs(now - before - cycleSeconds * 1e9));
        }
        before = now;
        // It says how far behind it runs, within a stall and the estimate's swing.
        if (i * cycleSeconds > 11.0) {
            ASSERT_NEAR(static_cast<double>(line.behindNanos()), real - now, 15e6)
                << "at " << i * cycleSeconds << " s";
        }
    }
    EXPECT_EQ(restarts, 1); // its start
    // From cycle to cycle the line moves on by the cycle's length, give or take a few
    // microseconds: no jump.
    EXPECT_LT(worstStep, 0.1e6);
}

TEST(FrameLine, GoesOverAtOnceWhenTheServerHangsWhileItsEstimateTakesSeconds) {
    // A client that hangs the server for 834 ms at 10 s: the frames go on that much later, the
    // estimate comes over in some ten seconds, at times by tens of per cent.
    FrameLine line(rate);
    const auto truth = [](double at) { return startNanos + at * 1e9 + (at >= 10.0 ? 834e6 : 0.0); };
    const std::vector<Timed> timed = run(line, 5000, 60.0, truth, 0.1);

    EXPECT_GT(worstBend(timed, 10.1, 40.0, &Timed::estimate), 50e6);
    EXPECT_LT(worstBend(timed, 10.1, 60.0, &Timed::line), 0.35e6);
    for (const Timed& t : timed) {
        if (t.seconds > 10.1) {
            ASSERT_NEAR(t.line, t.truth, 25e6) << "at " << t.seconds << " s";
        }
    }
}

TEST(FrameLine, FollowsAFrameLengthOffTheNominalOne) {
    struct Case {
        const char* name;
        double ppm; // how much longer the server's frames are than nominal
    };
    for (const Case c :
         {Case{"nominal", 0.0}, Case{"slow card", 80.0}, Case{"fast card", -150.0}}) {
        FrameLine line(rate);
        const auto truth = [&](double at) { return startNanos + at * 1e9 * (1.0 + c.ppm * 1e-6); };
        const std::vector<Timed> timed = run(line, 0, 400.0, truth);
        EXPECT_NEAR(timed.back().line, timed.back().truth, 20e3) << c.name;
        EXPECT_NEAR(line.nanosPerFrame(), 1e9 / rate * (1.0 + c.ppm * 1e-6), 1e-3) << c.name;
    }
}

TEST(FrameLine, TakesAJumpThatLastsAFewCyclesButNotAClientWakingLateOnce) {
    FrameLine line(rate);
    const std::int64_t cycle = std::llround(period * 1e9 / rate);
    EXPECT_TRUE(line.follow(0, period, 1'000'000'000, 1'000'000'000));
    // The client wakes very late once: its estimate of the cycle stands, the wake-up does not.
    const std::int64_t late = FrameLine::jumpNanos + 10'000'000;
    EXPECT_FALSE(line.follow(period, period, 1'000'000'000 + cycle, 1'000'000'000 + late + cycle));
    EXPECT_FALSE(
        line.follow(2 * period, period, 1'000'000'000 + 2 * cycle, 1'000'000'000 + 2 * cycle));
    EXPECT_NEAR(static_cast<double>(line.nanosOf(3 * period)), 1e9 + 3.0 * cycle, 2.0);
    // A server restarted a second later, its frames counted from nought again: the line is the
    // new one after the few cycles that tell it from a late wake-up.
    int restartedAt = 0;
    for (int i = 1; i <= FrameLine::jumpCycles; ++i) {
        const std::int64_t at = 2'000'000'000 + (i - 1) * cycle;
        if (line.follow(static_cast<std::uint32_t>(i - 1) * period, period, at, at)) {
            restartedAt = i;
        }
    }
    EXPECT_EQ(restartedAt, FrameLine::jumpCycles);
    EXPECT_EQ(line.nanosOf((FrameLine::jumpCycles - 1) * period),
              2'000'000'000 + (FrameLine::jumpCycles - 1) * cycle);
}

TEST(FrameLine, CountsOnAcrossTheWrapOfTheFrameCounter) {
    FrameLine line(rate);
    const std::uint32_t first = 0xFFFF'FF00u;
    const std::int64_t cycle = std::llround(period * 1e9 / rate);
    line.follow(first, period, 1'000'000'000, 1'000'000'000);
    const std::uint32_t wrapped = first + period; // 0
    EXPECT_FALSE(line.follow(wrapped, period, 1'000'000'000 + cycle, 1'000'000'000 + cycle));
    EXPECT_NEAR(static_cast<double>(line.nanosOf(wrapped + period) - line.nanosOf(first)),
                2 * period * 1e9 / rate, 1.0);
}

} // namespace
} // namespace zumbrel
