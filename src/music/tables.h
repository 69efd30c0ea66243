#pragma once

#include "music/data_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zumbrel {

// Scale membership: scale 0 to 9, entry 0 to 13; an entry belongs to its scale when non-zero.
// Rows 1 to 5, entries 1 to 13 come from "scales.dat"; the rest stays 0.
using ScaleTable = std::array<std::array<std::int16_t, 14>, 10>;

// Up to six semitone offsets in ascending order, zeros in the slots that are not used.
using ChordShape = std::array<std::int16_t, 6>;

// Chord shapes: scale 0 to 5, chord number 0 to 6; scales 1 to 5, chords 1 to 4 are loaded.
using ChordTable = std::array<std::array<ChordShape, 7>, 6>;

struct LoadedScales {
    ScaleTable table{};
    std::array<std::string, 6> names{}; // names[i] captions option button i, i from 1
};

inline constexpr const char* scalesFileName = "scales.dat";
inline constexpr const char* chordsFileName = "chords.dat";

// Reads `scaleCount` scale records; throws DataFileError and returns nothing partial.
LoadedScales loadScales(const std::filesystem::path& file, int scaleCount);
// Reads the 20 chord records, scale 1 chord 1 to scale 5 chord 4.
ChordTable loadChords(const std::filesystem::path& file);

} // namespace zumbrel
