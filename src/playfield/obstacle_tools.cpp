/*
 * Plans obstacle boxes from random numbers and paints them into the playfield raster. The planning
 * functions take their numbers from a callable and touch no raster; the drawing functions bind
 * that callable to the shared RandomSource and pass the finished corners to Playfield. One draw
 * added, dropped or moved shifts the sequence for whatever is drawn afterwards.
 */
#include "playfield/obstacle_tools.h"

#include "playfield/number_rules.h"

namespace zumbrel {

namespace {

// A draw of 0 gives 55, 0.5 gives 155 and one just under 1 rounds to 255, so a ring is never
// background black and a component fits its byte.
int ringComponent(const NextDraw& draw) {
    return static_cast<int>(roundHalfEven(draw() * 200.0f + 55.0f));
}

NextDraw drawsFrom(RandomSource& random) {
    return [&random] { return random.next(); };
}

void drawBoxOutline(Playfield& playfield, const BoxCorners& c, Colour colour) {
    playfield.drawBox(c.x1, c.y1, c.x2, c.y2, colour);
}

} // namespace

BoxCorners drawBoxCorners(float x, float y, std::int16_t size, const NextDraw& draw) {
    // Each extent is worked in single precision before rounding; the statements fix the order
    // of the draws.
    const float extent = static_cast<float>(size);
    BoxCorners c;
    c.x1 = roundToInt16(x - draw() * extent);
    c.y1 = roundToInt16(y - draw() * extent);
    c.x2 = roundToInt16(draw() * extent + x);
    c.y2 = roundToInt16(draw() * extent + y);
    return c;
}

BlockRings planBlock(float x, float y, std::int16_t size, const NextDraw& draw) {
    BlockRings rings{};
    BoxCorners c = drawBoxCorners(x, y, size, draw);
    std::int16_t inset = 0;
    for (BlockRing& ring : rings) {
        // Three statements, because C++ leaves the evaluation order of call arguments open and the
        // draws must come in a fixed order.
        const int r = ringComponent(draw);
        const int g = ringComponent(draw);
        const int b = ringComponent(draw);
        // Insets add up, so the rings stand 0, 4, 12, 24, 40 and 60 twips inside; on a narrow
        // block the inner rings cross and span the rectangle between their crossed corners.
        c.x1 = toInt16(c.x1 + inset);
        c.y1 = toInt16(c.y1 + inset);
        c.x2 = toInt16(c.x2 - inset);
        c.y2 = toInt16(c.y2 - inset);
        ring = BlockRing{c, rgb(r, g, b)};
        inset = toInt16(inset + 4);
    }
    return rings;
}

void drawBlock(Playfield& playfield, RandomSource& random, float x, float y, std::int16_t size) {
    // With a Solid fill style drawBox paints the inside as well, so the outermost ring has to come
    // first or it would cover the others.
    for (const BlockRing& ring : planBlock(x, y, size, drawsFrom(random))) {
        drawBoxOutline(playfield, ring.corners, ring.colour);
    }
}

void drawEraseBox(Playfield& playfield, RandomSource& random, float x, float y) {
    drawBoxOutline(playfield, drawBoxCorners(x, y, blockSize, drawsFrom(random)), backgroundColour);
}

void seedBlocks(Playfield& playfield, RandomSource& random) {
    for (int block = 0; block < 10; ++block) {
        const float x = random.next() * playfield.width();
        const float y = random.next() * playfield.height();
        drawBlock(playfield, random, x, y, blockSize);
    }
}

void drawBorderBlocks(Playfield& playfield, RandomSource& random) {
    const float topRowWidth = playfield.width();
    // At a width of 3000 this row has ten blocks, from 20 to 2720, and the lower one eleven, from
    // 3000 down to 0.
    for (float i = 20; i <= topRowWidth; i += 300) {
        const float x = i + random.next() * 100.0f;
        const float y = 500.0f + random.next() * 500.0f;
        drawBlock(playfield, random, x, y, blockSize);
    }
    const float bottomRowWidth = playfield.width();
    for (float i = bottomRowWidth; i >= 0; i -= 300) {
        const float x = i + random.next() * 100.0f;
        const float y = playfield.height() - (500.0f + random.next() * 500.0f);
        drawBlock(playfield, random, x, y, blockSize);
    }
}

void clearPlayfield(Playfield& playfield) {
    // The outer size reaches past the raster; fillPixels clips it.
    playfield.drawFilledBox(0, 0, playfield.width(), playfield.height(), backgroundColour);
}

} // namespace zumbrel
