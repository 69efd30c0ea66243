/*
 * Pins down how a playfield turns twips into pixels and what its drawing calls leave in the
 * raster, with pixels read back through the same coordinates that were drawn. A pixel is 15 twips
 * wide and high, so the tests choose coordinates on either side of a multiple of 15 to catch
 * rounding errors. The playfield also carries state from one call to the next: the fill style and
 * colour that balls leave behind, which decide what a box outline does to its inside, and the area
 * painted since it was last taken. Tests of that state therefore depend on the order of their
 * calls.
 */
#include "playfield/ball.h"
#include "playfield/playfield.h"

#include <gtest/gtest.h>

using namespace zumbrel;

namespace {

// The playfield box as laid out: 5052 x 3624 twips outside, a 2-pixel frame on each side, so
// the raster covers 333 x 238 pixels, that is x < 4995 and y < 3570 twips.
Playfield laidOutPlayfield() {
    return Playfield(5052.0f, 3624.0f);
}

// The centre and radius are in twips: with radius 50, a point 40 twips from the centre is inside
// the disc and one 80 twips away is outside. Outline and fill share one colour, so a read near the
// rim gives the same answer as one at the centre.
Ball ballAt(std::int16_t x, std::int16_t y, Colour colour) {
    Ball ball;
    ball.x = x;
    ball.y = y;
    ball.radius = 50;
    ball.colour = colour;
    ball.fillColour = colour;
    ball.filled = 1;
    return ball;
}

} // namespace

TEST(Playfield, RasterLiesInsideTheFrame) {
    const Playfield playfield = laidOutPlayfield();
    EXPECT_EQ(playfield.width(), 5052.0f);
    EXPECT_EQ(playfield.height(), 3624.0f);
    EXPECT_EQ(playfield.rasterWidth(), 333);
    EXPECT_EQ(playfield.rasterHeight(), 238);
}

TEST(Playfield, ReadPointGivesMinusOneOutsideAndBlackInside) {
    const Playfield playfield = laidOutPlayfield();
    struct Case {
        float x;
        float y;
        Colour expected;
    };
    // 333 pixels of 15 twips end at 4995, so 4995.0 is the first x outside while 4994.9 still
    // falls in column 332. The -0.5 rows matter because plain truncation towards zero would turn
    // them into pixel 0 and report black instead of outsideRaster.
    const Case cases[] = {
        {-0.5f, 100.0f, outsideRaster},
        {100.0f, -0.5f, outsideRaster},
        {4995.0f, 100.0f, outsideRaster},
        {100.0f, 3570.0f, outsideRaster},
        {5052.0f, 3624.0f, outsideRaster},
        {-1000.0f, -1000.0f, outsideRaster},
        {0.0f, 0.0f, 0},
        {4994.9f, 3569.9f, 0},
        {2526.0f, 1812.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(playfield.readPoint(c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
}

TEST(Playfield, DrawingAndReadingShareOneMapping) {
    Playfield playfield = laidOutPlayfield();
    playfield.drawFilledBox(150.0f, 300.0f, 164.9f, 314.9f, white); // exactly pixel (10, 20)
    EXPECT_EQ(playfield.readPoint(150.0f, 300.0f), white);
    EXPECT_EQ(playfield.readPoint(164.9f, 314.9f), white);
    // The neighbours on three sides stay black: 149.9 falls in column 9, 165 in column 11 and 315
    // in row 21.
    EXPECT_EQ(playfield.readPoint(149.9f, 300.0f), 0);
    EXPECT_EQ(playfield.readPoint(165.0f, 300.0f), 0);
    EXPECT_EQ(playfield.readPoint(150.0f, 315.0f), 0);
}

TEST(Playfield, DrawingPastAnEdgeIsClipped) {
    Playfield playfield = laidOutPlayfield();
    playfield.drawCircle(4990.0f, 3565.0f, 300.0f, red);
    // Just the right and bottom edges of this box cross the raster, both at pixel 20 (300 / 15),
    // and the two green reads below take one point from each.
    playfield.drawBox(-600.0f, -600.0f, 300.0f, 300.0f, green);
    playfield.drawFilledBox(4900.0f, -100.0f, 9000.0f, 100.0f, cyan);
    EXPECT_EQ(playfield.readPoint(4994.0f, 3569.0f), 0); // inside the circle: fill is black
    EXPECT_EQ(playfield.readPoint(4990.0f, 3270.0f), red);
    EXPECT_EQ(playfield.readPoint(300.0f, 150.0f), green);
    EXPECT_EQ(playfield.readPoint(150.0f, 300.0f), green);
    EXPECT_EQ(playfield.readPoint(4994.0f, 0.0f), cyan);
    EXPECT_EQ(playfield.readPoint(4995.0f, 0.0f), outsideRaster);
}

TEST(Playfield, FilledBoxOverTheWholeFieldClearsIt) {
    Playfield playfield = laidOutPlayfield();
    drawBall(ballAt(1000, 1000, red), playfield);
    playfield.drawBox(100.0f, 100.0f, 600.0f, 600.0f, white);
    // The box runs to the outer size of 5052 x 3624, past the raster's 4995 x 3570, so clearing
    // the field also relies on clipping.
    playfield.drawFilledBox(0.0f, 0.0f, playfield.width(), playfield.height(), backgroundColour);
    for (Colour pixel : playfield.pixels()) {
        // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 79254 of them
        // (333 x 238).
        ASSERT_EQ(pixel, 0);
    }
}

TEST(Playfield, BallIsDrawnInItsColourAndErasedToBlack) {
    Playfield playfield = laidOutPlayfield();
    const Ball ball = ballAt(2000, 1500, cyan);
    drawBall(ball, playfield);
    EXPECT_EQ(playfield.readPoint(2000.0f, 1500.0f), cyan);
    EXPECT_EQ(playfield.readPoint(2040.0f, 1500.0f), cyan);
    EXPECT_EQ(playfield.readPoint(2000.0f, 1460.0f), cyan);
    EXPECT_EQ(playfield.readPoint(2080.0f, 1500.0f), 0);
    eraseBall(ball, playfield);
    EXPECT_EQ(playfield.readPoint(2000.0f, 1500.0f), 0);
    EXPECT_EQ(playfield.readPoint(2040.0f, 1500.0f), 0);
}

TEST(Playfield, EraseCutsABlackDiscOutOfAnObstacle) {
    Playfield playfield = laidOutPlayfield();
    playfield.drawFilledBox(1800.0f, 1300.0f, 2200.0f, 1700.0f, green);
    // The ball is red, yet its centre must read black: erasing ignores the ball's own colour. The
    // box's top edge, 200 twips above the centre, is beyond the radius of 50 and stays green.
    eraseBall(ballAt(2000, 1500, red), playfield);
    EXPECT_EQ(playfield.readPoint(2000.0f, 1500.0f), 0);
    EXPECT_EQ(playfield.readPoint(2000.0f, 1300.0f), green);
}

// The fill state is solid black until the first ball is drawn or erased, transparent after:
// a box outline then keeps what lies inside it.
TEST(Playfield, BoxInsideDependsOnTheFillState) {
    Playfield playfield = laidOutPlayfield();
    EXPECT_EQ(playfield.fillStyle(), FillStyle::Solid);
    EXPECT_EQ(playfield.fillColour(), 0);

    playfield.drawFilledBox(900.0f, 900.0f, 1100.0f, 1100.0f, red);
    playfield.drawBox(600.0f, 600.0f, 1400.0f, 1400.0f, white);
    EXPECT_EQ(playfield.readPoint(1000.0f, 1000.0f), 0) << "a box before the first ball wipes";
    EXPECT_EQ(playfield.readPoint(600.0f, 1000.0f), white);

    const Ball ball = ballAt(3000, 2000, green);
    // Erasing alone is enough to switch the style to transparent, and it leaves the fill colour
    // black. Drawing the ball afterwards changes the colour to green but not the style.
    eraseBall(ball, playfield);
    EXPECT_EQ(playfield.fillStyle(), FillStyle::Transparent);
    EXPECT_EQ(playfield.fillColour(), 0);
    drawBall(ball, playfield);
    EXPECT_EQ(playfield.fillStyle(), FillStyle::Transparent);
    EXPECT_EQ(playfield.fillColour(), green);

    // The first outline wiped the red box, so it is painted again before the same outline is drawn
    // under the transparent style.
    playfield.drawFilledBox(900.0f, 900.0f, 1100.0f, 1100.0f, red);
    playfield.drawBox(600.0f, 600.0f, 1400.0f, 1400.0f, white);
    EXPECT_EQ(playfield.readPoint(1000.0f, 1000.0f), red) << "a box after it keeps its inside";
}

TEST(Playfield, BoxCornersMayComeInEitherOrder) {
    Playfield forwards = laidOutPlayfield();
    Playfield backwards = laidOutPlayfield();
    // Both corners are swapped on both axes, and the whole rasters are compared. The four reads
    // then take one point from each side, so two equally blank rasters could not pass.
    forwards.drawBox(300.0f, 450.0f, 1200.0f, 900.0f, red);
    backwards.drawBox(1200.0f, 900.0f, 300.0f, 450.0f, red);
    EXPECT_EQ(forwards.pixels(), backwards.pixels());
    EXPECT_EQ(forwards.readPoint(300.0f, 600.0f), red);
    EXPECT_EQ(forwards.readPoint(1200.0f, 600.0f), red);
    EXPECT_EQ(forwards.readPoint(700.0f, 450.0f), red);
    EXPECT_EQ(forwards.readPoint(700.0f, 900.0f), red);
}

// A view repaints only what was painted since it last looked, clipped to the raster.
TEST(Playfield, PaintedAreaBoundsEverythingPaintedSinceTheLastLook) {
    Playfield playfield = laidOutPlayfield();
    EXPECT_TRUE(playfield.takePaintedArea().empty());

    playfield.drawBox(150.0f, 300.0f, 450.0f, 600.0f, red);         // pixels 10..30, 20..40
    playfield.drawCircle(4990.0f, 100.0f, 50.0f, green);            // clipped at the right edge
    playfield.drawFilledBox(-900.0f, -900.0f, -300.0f, -300.0f, 0); // wholly outside
    // The union is left, top, right, bottom with both ends included. The box gives left 10 and
    // bottom 40. The circle's centre is pixel (332, 6) and its radius 3 pixels, which gives top 3
    // and a right side cut to 332. The box outside the raster adds nothing.
    EXPECT_EQ(playfield.takePaintedArea(), (PixelArea{10, 3, 332, 40}));
    EXPECT_TRUE(playfield.takePaintedArea().empty()) << "taking the area starts a new one";

    EXPECT_EQ(playfield.readPoint(0.0f, 0.0f), 0);
    EXPECT_TRUE(playfield.takePaintedArea().empty()) << "reading paints nothing";
}
