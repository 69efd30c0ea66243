#pragma once

#include "playfield/colour.h"
#include "playfield/playfield.h"
#include "playfield/random_source.h"

#include <array>
#include <cstdint>
#include <functional>

namespace zumbrel {

inline constexpr std::int16_t blockSize = 300;
inline constexpr int ringsPerBlock = 6;

// Two corners of a box in twips, in the order they were worked out; they may be crossed.
struct BoxCorners {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;

    bool operator==(const BoxCorners&) const = default;
};

struct BlockRing {
    BoxCorners corners;
    Colour colour = 0;
};

using BlockRings = std::array<BlockRing, ringsPerBlock>;

// The next number of the random sequence, in [0, 1).
using NextDraw = std::function<float()>;

// The four random extents around (x, y), at most `size` each: left, top, right, bottom.
BoxCorners drawBoxCorners(float x, float y, std::int16_t size, const NextDraw& draw);
// The six rings of a block, outermost first: 4 draws for the corners, then 3 per ring colour.
BlockRings planBlock(float x, float y, std::int16_t size, const NextDraw& draw);

// Six nested box outlines in random colours around (x, y); 22 random draws.
void drawBlock(Playfield& playfield, RandomSource& random, float x, float y, std::int16_t size);
// A black box around (x, y) with random extents; 4 random draws.
void drawEraseBox(Playfield& playfield, RandomSource& random, float x, float y);
// Ten blocks at random places; 240 draws.
void seedBlocks(Playfield& playfield, RandomSource& random);
// A row of blocks near the top edge and one near the bottom edge; 24 draws a block.
void drawBorderBlocks(Playfield& playfield, RandomSource& random);
// Paints the whole playfield black.
void clearPlayfield(Playfield& playfield);

} // namespace zumbrel
