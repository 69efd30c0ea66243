#include "playfield/obstacle_tools.h"

#include "playfield/number_rules.h"

namespace zumbrel {

namespace {

struct Corners {
    std::int16_t x1, y1, x2, y2;
};

// The four random extents of a block or an erase box, drawn in this order.
Corners drawCorners(RandomSource& random, float x, float y, std::int16_t size) {
    Corners c{};
    c.x1 = roundToInt16(x - random.next() * static_cast<float>(size));
    c.y1 = roundToInt16(y - random.next() * static_cast<float>(size));
    c.x2 = roundToInt16(random.next() * static_cast<float>(size) + x);
    c.y2 = roundToInt16(random.next() * static_cast<float>(size) + y);
    return c;
}

int ringComponent(RandomSource& random) {
    return static_cast<int>(roundHalfEven(random.next() * 200.0f + 55.0f));
}

} // namespace

void drawBlock(Playfield& playfield, RandomSource& random, float x, float y, std::int16_t size) {
    Corners c = drawCorners(random, x, y, size);
    for (std::int16_t inset = 0; inset <= 20; inset = toInt16(inset + 4)) {
        const int r = ringComponent(random);
        const int g = ringComponent(random);
        const int b = ringComponent(random);
        // Insets add up, so the rings stand 0, 4, 12, 24, 40 and 60 twips inside; on a narrow
        // block the inner rings cross and are drawn between their crossed corners.
        c.x1 = toInt16(c.x1 + inset);
        c.y1 = toInt16(c.y1 + inset);
        c.x2 = toInt16(c.x2 - inset);
        c.y2 = toInt16(c.y2 - inset);
        playfield.drawBox(c.x1, c.y1, c.x2, c.y2, rgb(r, g, b));
    }
}

void drawEraseBox(Playfield& playfield, RandomSource& random, float x, float y) {
    const Corners c = drawCorners(random, x, y, blockSize);
    playfield.drawBox(c.x1, c.y1, c.x2, c.y2, backgroundColour);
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
    playfield.drawFilledBox(0, 0, playfield.width(), playfield.height(), backgroundColour);
}

} // namespace zumbrel
