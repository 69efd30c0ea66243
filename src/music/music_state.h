#pragma once

#include <cstdint>

namespace zumbrel {

enum class ConductorMode : std::int16_t { None = 0, Pitch = 1, Key = 2, Mode = 3, All = 4 };

// The musical state that every voice plays from.
struct MusicState {
    std::int16_t currentScale = 0;   // 0 Chromatic, 1 to 5 from "scales.dat"
    std::int16_t keyShift = 0;       // set by the conductor only
    std::int16_t pitchOffset = 0;    // set by the conductor, cleared by "R"
    std::int16_t keyBarShift = 0;    // the key bar
    std::int16_t offsetBarShift = 0; // the offset bar
    ConductorMode conductorMode = ConductorMode::None;

    bool operator==(const MusicState&) const = default;
};

} // namespace zumbrel
