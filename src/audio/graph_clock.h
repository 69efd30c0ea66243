#pragma once

#include <cstdint>

namespace zumbrel {

// One cycle of a sound server's graph as the server reports it to a stream.
struct GraphCycle {
    // The graph clock's position at the cycle's start, in ticks: continuous from one cycle to
    // the next, whatever the cycles' lengths.
    std::uint64_t ticks = 0;
    // The time the server gives the cycle on the steady clock.
    std::int64_t nowNanos = 0;
    // A tick lasts rateNum / rateDenom seconds.
    std::uint32_t rateNum = 1;
    std::uint32_t rateDenom = 48000;
    // The cycle's length in ticks (the graph's quantum).
    std::uint64_t quantum = 256;
};

// The graph clock's ticks on the steady clock. Only the ticks are taken as the time: the time
// the server gives a cycle steps by a whole cycle when the quantum changes and keeps that
// offset afterwards, while the ticks go on unbroken. So the mapping is fixed on the first
// cycle, follows the server's times slowly (the graph clock of a sound card drifts against
// the steady clock), leaves out the step that comes with a change of quantum, and starts
// afresh only when the ticks themselves start again (a new driver of the graph) or the two
// clocks disagree by more than any drift explains.
class GraphClock {
public:
    struct Times {
        std::int64_t start = 0; // the cycle's first tick
        std::int64_t end = 0;   // the tick after its last
        bool restarted = false; // the mapping was fixed afresh on this cycle
    };

    Times take(const GraphCycle& cycle);
    // The next cycle fixes the mapping afresh (a new stream).
    void reset() { fixed_ = false; }

    // How fast the mapping follows the server's times.
    static constexpr double following = 0.05;
    // Cycles after a change of quantum in which a step of the server's time is taken as the
    // change's and left out.
    static constexpr int settlingCycles = 4;
    // A difference below this is the server's jitter, followed as usual.
    static constexpr std::int64_t stepNanos = 500'000;
    // A disagreement beyond this many cycles, and at least `restartNanos`, is a new clock.
    static constexpr int restartCycles = 4;
    static constexpr std::int64_t restartNanos = 20'000'000;

private:
    double nanosOf(std::uint64_t ticks) const;
    void fix(const GraphCycle& cycle, double nanosPerTick);

    bool fixed_ = false;
    double nanosPerTick_ = 0.0;
    std::uint64_t anchorTicks_ = 0;
    double anchorNanos_ = 0.0; // the steady time of anchorTicks_
    // What the server's times are off the mapping since the last change of quantum.
    double stepped_ = 0.0;
    std::uint64_t lastTicks_ = 0;
    std::uint64_t lastQuantum_ = 0;
    int sinceQuantumChange_ = settlingCycles;
};

} // namespace zumbrel
