/*
 * Places each cycle's ticks on the steady clock along a straight line through one anchor, its
 * slope the nominal tick length. take first shifts or re-anchors that line, then reads the cycle's
 * start and end off it.
 */
#include "audio/graph_clock.h"

#include <algorithm>
#include <cmath>

namespace zumbrel {

namespace {

constexpr double nanosPerSecond = 1e9;

} // namespace

double GraphClock::nanosOf(std::uint64_t ticks) const {
    // Ticks before the anchor (not expected, but cheap to get right) count backwards.
    const double since = ticks >= anchorTicks_ ? static_cast<double>(ticks - anchorTicks_)
                                               : -static_cast<double>(anchorTicks_ - ticks);
    return anchorNanos_ + since * nanosPerTick_;
}

void GraphClock::fix(const GraphCycle& cycle, double nanosPerTick) {
    fixed_ = true;
    nanosPerTick_ = nanosPerTick;
    anchorTicks_ = cycle.ticks;
    anchorNanos_ = static_cast<double>(cycle.nowNanos);
    stepped_ = 0.0;
    sinceQuantumChange_ = settlingCycles;
}

GraphClock::Times GraphClock::take(const GraphCycle& cycle) {
    // A cycle without a usable rate keeps the current one, so it causes no restart below.
    const double nanosPerTick = cycle.rateDenom != 0 && cycle.rateNum != 0
                                    ? nanosPerSecond * cycle.rateNum / cycle.rateDenom
                                    : (fixed_ ? nanosPerTick_ : nanosPerSecond / 48000.0);
    const double cycleNanos = static_cast<double>(cycle.quantum) * nanosPerTick;
    bool restarted = !fixed_ || nanosPerTick != nanosPerTick_ || cycle.ticks < lastTicks_;
    if (!restarted) {
        if (cycle.quantum != lastQuantum_) {
            sinceQuantumChange_ = 0;
        }
        const double off = static_cast<double>(cycle.nowNanos) - nanosOf(cycle.ticks) - stepped_;
        // Tested before the restart limit, so even a large step is absorbed: 5 ms off goes into
        // stepped_, and the next cycle measures about 0.
        if (sinceQuantumChange_ < settlingCycles && std::fabs(off) >= stepNanos) {
            // The server's time stepped with the quantum; the ticks did not.
            stepped_ += off;
        } else if (std::fabs(off) > std::max<double>(restartCycles * cycleNanos, restartNanos)) {
            // At 48 kHz, 256 ticks put the limit at 21.3 ms; 64 ticks get the 20 ms floor.
            restarted = true;
        } else {
            // Only the offset moves, not the slope: 0.2 ms off shifts the line by 10 microseconds.
            anchorNanos_ += off * following;
        }
        sinceQuantumChange_ = std::min(sinceQuantumChange_ + 1, settlingCycles);
    }
    if (restarted) {
        fix(cycle, nanosPerTick);
    }
    lastTicks_ = cycle.ticks;
    lastQuantum_ = cycle.quantum;
    const double start = nanosOf(cycle.ticks);
    return {std::llround(start), std::llround(start + cycleNanos), restarted};
}

} // namespace zumbrel
