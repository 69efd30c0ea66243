#pragma once

#include "playfield/playfield.h"
#include "playfield/random_source.h"

#include <cstdint>

namespace zumbrel {

inline constexpr std::int16_t blockSize = 300;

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
