#include "music/notes.h"

#include <gtest/gtest.h>

using namespace zumbrel;

namespace {

// Scale 1 has the members 1, 3, 6, 8 and 10; scale 2 only 1; every other row is empty.
ScaleTable exampleScales() {
    ScaleTable table{};
    for (std::size_t entry : {1u, 3u, 6u, 8u, 10u}) {
        table[1][entry] = 1;
    }
    table[2][1] = -1; // any non-zero value makes a member
    return table;
}

} // namespace

TEST(Quantise, MovesToTheNearestMemberOfTheShiftedScale) {
    struct Case {
        std::int16_t note;
        std::int16_t scale;
        std::int16_t direction;
        std::int16_t shift;
        std::int16_t expected;
    };
    const Case cases[] = {
        {60, 1, 1, 0, 61},
        {60, 1, -1, 0, 58},
        {60, 1, 1, 2, 61},  // searches 62, 63 and takes back the shift
        {60, 1, -1, 2, 59}, // 62, 61 is 1 + 12 * 5
        {61, 1, 1, 0, 61},  // already a member
        {61, 1, -1, 0, 61},
        {5, 1, 1, -7, 17},   // -2 is raised once to 10, a member: an octave above
        {5, 1, -1, -7, 17},  // the raised start is a member in either direction
        {3, 1, 1, -7, 15},   // -4 raised to 8
        {0, 1, -1, 0, 10},   // 0 is raised to 12 (entry 0), then searched down to 10
        {-11, 1, 1, 0, 1},   // raised to 1
        {12, 1, -1, 0, 10},  // entry 0 never belongs
        {12, 1, 1, 0, 13},   // and upward past it to entry 1
        {100, 2, 1, 0, 109}, // a single member: up to the next 1 mod 12
        {100, 2, -1, 0, 97},
        {2, 2, 1, 0, 13},  // eleven steps up, the longest search a loaded scale can need
        {12, 2, -1, 0, 1}, // and eleven steps down
        {60, 0, 1, 5, 60}, // the Chromatic scale returns the note: no shift, no search
        {60, 0, -1, -12, 60},
        {-40, 0, 1, 3, -40},
        {60, -1, 1, 0, 60},
    };
    const ScaleTable scales = exampleScales();
    for (const Case& c : cases) {
        EXPECT_EQ(quantise(c.note, c.scale, c.direction, c.shift, scales), c.expected)
            << "note " << c.note << " scale " << c.scale << " direction " << c.direction
            << " shift " << c.shift;
    }
}

TEST(Quantise, ASearchWithNothingToFindLeavesTheNote) {
    // Loading refuses such data; a search must still end without reading outside the table.
    struct Case {
        std::int16_t note;
        std::int16_t scale;
        std::int16_t direction;
        std::int16_t shift;
    };
    const Case cases[] = {
        {60, 3, 1, 0},                     // an empty row
        {60, 3, -1, 0},   {60, 9, 1, 4},   // the last row of the table, empty
        {60, 10, 1, 0},                    // beyond the table
        {60, 200, -1, 0}, {-30, 1, -1, 0}, // below entry 0 even after the single raise
        {-30, 1, 1, 0},   {2, 1, 0, 0}, // no direction: the start is not a member and never changes
    };
    const ScaleTable scales = exampleScales();
    for (const Case& c : cases) {
        EXPECT_EQ(quantise(c.note, c.scale, c.direction, c.shift, scales), c.note)
            << "note " << c.note << " scale " << c.scale << " direction " << c.direction;
    }
}
