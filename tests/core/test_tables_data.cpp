// Checks the shipped "scales.dat" and "chords.dat" against what note generation needs of them.
#include "music/notes.h"
#include "music/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace zumbrel;

namespace {

const std::filesystem::path dataDirectory = ZUMBREL_DATA_DIR;
constexpr int scaleCount = 5;

struct ShippedTables {
    LoadedScales scales = loadScales(dataDirectory / scalesFileName, scaleCount);
    ChordTable chords = loadChords(dataDirectory / chordsFileName);
};

// Note values mod 12 that belong to a scale: entry j decides residue j, entry 0 is never set.
std::set<int> members(const ScaleTable& table, int scale) {
    std::set<int> residues;
    for (int entry = 0; entry < 12; ++entry) {
        if (table[static_cast<std::size_t>(scale)][static_cast<std::size_t>(entry)] != 0) {
            residues.insert(entry);
        }
    }
    return residues;
}

// Steps between neighbouring members around the octave, starting at the lowest member.
std::vector<int> steps(const std::set<int>& residues) {
    std::vector<int> result;
    const std::vector<int> ordered(residues.begin(), residues.end());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const int next = i + 1 < ordered.size() ? ordered[i + 1] : ordered[0] + 12;
        result.push_back(next - ordered[i]);
    }
    return result;
}

bool isRotationOf(std::vector<int> candidate, const std::vector<int>& pattern) {
    for (std::size_t turn = 0; turn < candidate.size(); ++turn) {
        if (candidate == pattern) {
            return true;
        }
        std::rotate(candidate.begin(), candidate.begin() + 1, candidate.end());
    }
    return false;
}

std::vector<int> semitones(const ChordShape& shape) {
    // Slot 0 is the root (0); the later slots in use are non-zero and ascending.
    std::vector<int> result{shape[0]};
    for (std::size_t slot = 1; slot < shape.size() && shape[slot] != 0; ++slot) {
        result.push_back(shape[slot]);
    }
    return result;
}

} // namespace

TEST(ShippedData, ScalesAreNamedAndShapedAfterWhatTheySound) {
    const ShippedTables shipped;
    struct Expected {
        std::string name;
        std::vector<int> steps; // semitone steps of one octave, from some member
    };
    const Expected expected[] = {
        {"Major", {2, 2, 1, 2, 2, 2, 1}},
        {"Minor", {2, 1, 2, 2, 1, 3, 1}},   // harmonic minor
        {"Eastern", {1, 3, 1, 2, 1, 3, 1}}, // double harmonic
        {"Pentatonic", {2, 2, 3, 2, 3}},    // major pentatonic
        {"Diminished", {2, 1, 2, 1, 2, 1, 2, 1}},
    };
    for (int scale = 1; scale <= scaleCount; ++scale) {
        const Expected& e = expected[scale - 1];
        EXPECT_EQ(shipped.scales.names[static_cast<std::size_t>(scale)], e.name);
        const std::set<int> residues = members(shipped.scales.table, scale);
        EXPECT_TRUE(isRotationOf(steps(residues), e.steps)) << e.name << " has the wrong intervals";
    }
}

TEST(ShippedData, EveryScaleMeetsTheSearchRequirements) {
    const ShippedTables shipped;
    for (int scale = 1; scale <= scaleCount; ++scale) {
        const std::set<int> residues = members(shipped.scales.table, scale);
        EXPECT_EQ(residues.count(0), 0u) << "scale " << scale;
        EXPECT_EQ(residues.count(1), 1u) << "scale " << scale << ": value 1 must be non-zero";
        // Every start that a bounce can give ends on a member in both directions.
        for (int base = 19; base <= 110; ++base) {
            for (int shift = -24; shift <= 24; ++shift) {
                for (int direction : {-1, 1}) {
                    const int result =
                        quantise(static_cast<std::int16_t>(base), static_cast<std::int16_t>(scale),
                                 static_cast<std::int16_t>(direction),
                                 static_cast<std::int16_t>(shift), shipped.scales.table);
                    ASSERT_EQ(residues.count((result + shift) % 12), 1u)
                        << "scale " << scale << " base " << base << " shift " << shift
                        << " direction " << direction << " gave " << result;
                }
            }
        }
    }
}

TEST(ShippedData, ChordsBelongToTheirScaleAndAreHeardWhole) {
    const ShippedTables shipped;
    for (int scale = 1; scale <= scaleCount; ++scale) {
        const std::set<int> residues = members(shipped.scales.table, scale);
        std::set<std::vector<int>> distinct;
        for (int chord = 1; chord <= 4; ++chord) {
            const ChordShape& shape =
                shipped.chords[static_cast<std::size_t>(scale)][static_cast<std::size_t>(chord)];
            const std::vector<int> notes = semitones(shape);
            const std::string where =
                "scale " + std::to_string(scale) + " chord " + std::to_string(chord);
            // Five slots are played: a sixth note would never sound.
            EXPECT_GE(notes.size(), 3u) << where;
            EXPECT_LE(notes.size(), 5u) << where;
            EXPECT_EQ(shape[5], 0) << where;
            // Played from some member, every note of the chord is a member as it stands.
            const bool fits = std::any_of(residues.begin(), residues.end(), [&](int root) {
                return std::all_of(notes.begin(), notes.end(), [&](int semitone) {
                    return residues.count((root + semitone) % 12) == 1;
                });
            });
            EXPECT_TRUE(fits) << where << " has a note outside the scale from every root";
            distinct.insert(notes);
        }
        EXPECT_EQ(distinct.size(), 4u) << "scale " << scale << " repeats a chord";
    }
}
