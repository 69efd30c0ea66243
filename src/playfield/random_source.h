#pragma once

#include <cstdint>
#include <random>

namespace zumbrel {

// The program's one random sequence: uniform single-precision reals in [0, 1), never seeded
// from the clock, so every run draws the same numbers in the same order.
class RandomSource {
public:
    float next() {
        ++drawCount_;
        // 24 random bits scaled by 2^-24 fill every float in [0, 1) evenly and can never
        // round up to 1.0, which std::generate_canonical<float> may do.
        return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f);
    }

    std::uint64_t drawCount() const { return drawCount_; }

    // Puts the sequence where it stands after `draws` numbers, as a saved scene asks.
    void skipTo(std::uint64_t draws) {
        engine_ = std::mt19937{};
        engine_.discard(draws);
        drawCount_ = draws;
    }

private:
    std::mt19937 engine_{}; // default seed: the same sequence on every run
    std::uint64_t drawCount_ = 0;
};

} // namespace zumbrel
