/*
 * Checks the block, border, erase and clear tools, first as planned geometry and then as pixels
 * painted through the window's form. The planning function takes its random numbers from a draw
 * source, so a script can fix the corners and colours, while the form uses one repeatable
 * sequence. Later tests copy that sequence just before a press, plan the same shape from the copy
 * and compare it with the raster. The first tick matters: before it a block or erase box blackens
 * its inside, after it the old pixels between the outlines survive.
 */
#include "form_fixture.h"
#include "playfield/obstacle_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace zumbrel {
namespace {

using fixture::LoadedForm;

// A draw source that hands out a fixed script and counts what it handed out.
class ScriptedDraws {
public:
    explicit ScriptedDraws(std::vector<float> script) : script_(std::move(script)) {}

    // The returned function captures this object's address, so the object must outlive it. at()
    // throws when the script runs out, so an extra draw fails the test instead of reading past the
    // end.
    NextDraw source() {
        return [this] { return script_.at(used_++); };
    }
    std::size_t used() const { return used_; }

private:
    std::vector<float> script_;
    std::size_t used_ = 0;
};

// Four corner draws followed by eighteen colour draws of `colourDraw`.
std::vector<float> blockScript(float r1, float r2, float r3, float r4, float colourDraw = 0.5f) {
    std::vector<float> script{r1, r2, r3, r4};
    script.resize(22, colourDraw);
    return script;
}

// The draws place left, top, right and bottom in that order, each as centre minus or plus draw
// times size. The top is 2000 - 0.25 * 100 = 1975 and the bottom 2000 + 0.5 * 100 = 2050.
TEST(BlockPlan, CornersTakeTheDrawsInOrderAndRoundHalfToEven) {
    ScriptedDraws draws(blockScript(0.125f, 0.25f, 0.375f, 0.5f));
    const BlockRings rings = planBlock(1000.0f, 2000.0f, 100, draws.source());
    // 1000 - 12.5 and 1000 + 37.5 sit on halves: they go to the even neighbour.
    EXPECT_EQ(rings[0].corners, (BoxCorners{988, 1975, 1038, 2050}));
    EXPECT_EQ(draws.used(), 22u);
}

// A draw of 0 gives channel value 55, 0.5 gives 155, and the largest float below 1 gives 255. With
// 55 as the lowest, a ring stays distinct from the black background.
TEST(BlockPlan, RingColoursComeFromThreeDrawsEachInRgbOrder) {
    std::vector<float> script{0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> colourDraws{0.0f, 0.5f, 0.99999994f};
    for (int ring = 0; ring < ringsPerBlock; ++ring) {
        script.insert(script.end(), colourDraws.begin(), colourDraws.end());
    }
    ScriptedDraws draws(script);
    for (const BlockRing& ring : planBlock(500.0f, 500.0f, blockSize, draws.source())) {
        EXPECT_EQ(ring.colour, rgb(55, 155, 255));
    }
}

struct RingSpanCase {
    std::int16_t size;
    float draw; // the same draw on all four sides
    std::array<int, ringsPerBlock> spans;
};

void PrintTo(const RingSpanCase& c, std::ostream* out) {
    *out << "size=" << c.size << " draw=" << c.draw << " spans=";
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
        *out << (i == 0 ? "" : ",") << c.spans[i];
    }
}

class RingSpans : public ::testing::TestWithParam<RingSpanCase> {};

// The insets add up to 0, 4, 12, 24, 40, 60; once a ring's corners pass each other the ring
// spans the rectangle between the crossed points.
TEST_P(RingSpans, AlongBothAxes) {
    // An inset counts on both sides. Size 100 with draw 0.25 starts at 25 + 25 = 50; the third
    // ring has 50 - 2 * 12 = 26, and the fifth 50 - 2 * 40 = -30, a crossed ring of span 30.
    const RingSpanCase& c = GetParam();
    ScriptedDraws draws(blockScript(c.draw, c.draw, c.draw, c.draw));
    const BlockRings rings = planBlock(1500.0f, 1500.0f, c.size, draws.source());
    for (int i = 0; i < ringsPerBlock; ++i) {
        const BoxCorners& corners = rings[static_cast<std::size_t>(i)].corners;
        EXPECT_EQ(std::abs(corners.x2 - corners.x1), c.spans[static_cast<std::size_t>(i)])
            << "ring " << i + 1;
        EXPECT_EQ(std::abs(corners.y2 - corners.y1), c.spans[static_cast<std::size_t>(i)])
            << "ring " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RingSpans,
                         ::testing::Values(RingSpanCase{100, 0.25f, {50, 42, 26, 2, 30, 70}},
                                           RingSpanCase{300, 0.5f, {300, 292, 276, 252, 220, 180}},
                                           RingSpanCase{300, 0.0f, {0, 8, 24, 48, 80, 120}},
                                           RingSpanCase{100, 0.3f, {60, 52, 36, 12, 20, 60}}));

// The axes cross independently. The innermost inset of 60 takes 120 off each: the width stays
// ordered at 300 - 120 = 180, while the height turns to 57 - 120 = -63, so y1 - y2 is 63.
TEST(BlockPlan, RingsCrossOnlyWhereTheBlockIsNarrow) {
    // 300 twips wide; 1481 to 1538 (57 twips) high, the lower corner rounded to even.
    ScriptedDraws draws(blockScript(0.5f, 0.0625f, 0.5f, 0.125f));
    const BlockRings rings = planBlock(1500.0f, 1500.0f, 300, draws.source());
    EXPECT_EQ(rings[0].corners, (BoxCorners{1350, 1481, 1650, 1538}));
    const BoxCorners& innermost = rings[5].corners;
    EXPECT_EQ(innermost.x2 - innermost.x1, 180);
    EXPECT_EQ(innermost.y1 - innermost.y2, 63);
    const BoxCorners& third = rings[3].corners;
    EXPECT_EQ(third.y2 - third.y1, 9);
}

// --- The tools through the window ---------------------------------------------------------

using FormAction = std::function<void(ZumbrelForm&)>;

struct DrawCountCase {
    const char* name;
    FormAction action;
    std::uint64_t draws;
};

void PrintTo(const DrawCountCase& c, std::ostream* out) {
    *out << c.name;
}

class ToolDrawCounts : public ::testing::TestWithParam<DrawCountCase> {};

// The count is taken as a difference, so draws made while the form loads do not matter. A tool
// that takes one draw more or less changes the blocks that follow it.
TEST_P(ToolDrawCounts, TakeTheirNumbersFromTheOneSequence) {
    LoadedForm f;
    const std::uint64_t before = f.form.random().drawCount();
    GetParam().action(f.form);
    EXPECT_EQ(f.form.random().drawCount() - before, GetParam().draws);
    EXPECT_TRUE(f.messages().empty());
}

// Border lays 17 blocks along the top and 17 along the bottom of the laid-out playfield.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolDrawCounts,
    ::testing::Values(DrawCountCase{"LeftPress",
                                    [](ZumbrelForm& f) {
                                        // A block takes 4 corner draws and 3 colour draws for each
                                        // of 6 rings: 4 + 18 = 22.
                                        f.drawOrErase(Press{leftButton, 900, 900});
                                    },
                                    22},
                      DrawCountCase{"RightPress",
                                    [](ZumbrelForm& f) {
                                        f.drawOrErase(Press{rightButton, 900, 900});
                                    },
                                    4},
                      DrawCountCase{"MiddlePress",
                                    [](ZumbrelForm& f) {
                                        f.drawOrErase(Press{middleButton, 900, 900});
                                    },
                                    4},
                      DrawCountCase{"Seed", [](ZumbrelForm& f) { f.scatterBlocks(); }, 240},
                      DrawCountCase{"Border", [](ZumbrelForm& f) { f.drawBorder(); },
                                    24 * (17 + 17)},
                      DrawCountCase{"Clear", [](ZumbrelForm& f) { f.clearField(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BorderCase {
    float width;
    std::uint64_t blocks;
};

void PrintTo(const BorderCase& c, std::ostream* out) {
    *out << "width=" << c.width << " blocks=" << c.blocks;
}

class BorderRows : public ::testing::TestWithParam<BorderCase> {};

// Both rows include their last position: the top row runs while i <= W, the bottom while i >= 0.
TEST_P(BorderRows, BlockCountFollowsTheWidth) {
    // The counts fit steps of 300 that start at 20 along the top and at the width along the
    // bottom. Width 620 gives 20, 320, 620 and 620, 320, 20. Width 600 loses the top 620 but keeps
    // 600, 300, 0 below. Width 319 leaves 20 above and 319, 19 below.
    Playfield playfield(GetParam().width, 3624);
    RandomSource random;
    drawBorderBlocks(playfield, random);
    // A border block takes the 22 draws of a left press and two more.
    EXPECT_EQ(random.drawCount(), 24 * GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Widths, BorderRows,
                         ::testing::Values(BorderCase{5052, 34}, BorderCase{620, 3 + 3},
                                           BorderCase{600, 2 + 3}, BorderCase{319, 1 + 2}));

// Row-major lookup without a bounds check, so the caller must keep px and py inside the raster.
// The cast makes the row product a std::size_t.
Colour pixelAt(const Playfield& playfield, int px, int py) {
    return playfield.pixels()[static_cast<std::size_t>(py) * playfield.rasterWidth() + px];
}

// Ring colours have no channel below 55, so comparing with the background is enough to detect a
// ring.
bool anyColoured(const Playfield& playfield) {
    for (const Colour c : playfield.pixels()) {
        if (c != backgroundColour) {
            return true;
        }
    }
    return false;
}

TEST(ObstacleTools, LeftPressPaintsABlockOtherPressesPaintOnlyBlack) {
    for (const std::int16_t button : {rightButton, middleButton}) {
        LoadedForm f;
        f.form.drawOrErase(Press{button, 900, 900});
        EXPECT_FALSE(anyColoured(f.form.playfield())) << "button " << button;
    }
    LoadedForm f;
    f.form.drawOrErase(Press{leftButton, 900, 900});
    EXPECT_TRUE(anyColoured(f.form.playfield()));
}

// Rows of pixels (top, bottom) that hold any colour.
std::pair<int, int> colouredRowSpan(const Playfield& playfield, int fromRow, int toRow) {
    int top = -1;
    int bottom = -1;
    for (int py = fromRow; py < toRow; ++py) {
        for (int px = 0; px < playfield.rasterWidth(); ++px) {
            if (pixelAt(playfield, px, py) != backgroundColour) {
                top = top < 0 ? py : top;
                bottom = py;
                break;
            }
        }
    }
    return {top, bottom};
}

// Centres lie 500 to 1000 twips from their edge and blocks reach at most 300 twips further.
TEST(ObstacleTools, BorderLaysOneRowAlongTheTopAndOneAlongTheBottom) {
    LoadedForm f;
    f.form.drawBorder();
    const Playfield& field = f.form.playfield();
    // The rows cannot meet here: with a height of 3624 the top one ends by 1300 twips and the
    // bottom one starts no earlier than 3624 - 1300 = 2324, on either side of 1812.
    const int middle = field.rasterHeight() / 2;
    const auto [topFirst, topLast] = colouredRowSpan(field, 0, middle);
    const auto [bottomFirst, bottomLast] = colouredRowSpan(field, middle, field.rasterHeight());
    // Stops the test on an empty half, since -1 would become a negative row in the pixel lookups
    // below.
    ASSERT_GE(topFirst, 0);
    ASSERT_GE(bottomFirst, 0);
    EXPECT_GE(topFirst, Playfield::toPixel(500 - 300));
    EXPECT_LE(topLast, Playfield::toPixel(1000 + 300));
    EXPECT_GE(bottomFirst, Playfield::toPixel(field.height() - 1000 - 300));
    EXPECT_LE(bottomLast, Playfield::toPixel(field.height() - 500 + 300));
    // Both rows run the whole width: each has colour within 45 pixels of either side.
    const auto colouredIn = [&field](int fromRow, int toRow, int fromColumn, int toColumn) {
        for (int py = fromRow; py <= toRow; ++py) {
            for (int px = fromColumn; px < toColumn; ++px) {
                if (pixelAt(field, px, py) != backgroundColour) {
                    return true;
                }
            }
        }
        return false;
    };
    const int w = field.rasterWidth();
    EXPECT_TRUE(colouredIn(topFirst, topLast, 0, 45));
    EXPECT_TRUE(colouredIn(topFirst, topLast, w - 45, w));
    EXPECT_TRUE(colouredIn(bottomFirst, bottomLast, 0, 45));
    EXPECT_TRUE(colouredIn(bottomFirst, bottomLast, w - 45, w));
}

struct EdgePressCase {
    float x, y;
};

void PrintTo(const EdgePressCase& c, std::ostream* out) {
    *out << "x=" << c.x << " y=" << c.y;
}

class BlocksAtTheEdges : public ::testing::TestWithParam<EdgePressCase> {};

// Corners beyond the raster are legal: the part inside is drawn, next to the press point.
TEST_P(BlocksAtTheEdges, DrawOnlyTheirInsidePart) {
    LoadedForm f;
    const EdgePressCase& press = GetParam();
    f.form.drawOrErase(Press{leftButton, press.x, press.y});
    const Playfield& field = f.form.playfield();
    int coloured = 0;
    for (int py = 0; py < field.rasterHeight(); ++py) {
        for (int px = 0; px < field.rasterWidth(); ++px) {
            if (pixelAt(field, px, py) != backgroundColour) {
                ++coloured;
                // 300 twips are 20 pixels at 15 twips each; the extra pixel allows for rounding
                // the press point and the corner separately.
                EXPECT_LE(std::abs(px - Playfield::toPixel(press.x)), 300 / 15 + 1);
                EXPECT_LE(std::abs(py - Playfield::toPixel(press.y)), 300 / 15 + 1);
            }
        }
    }
    // Without this, a press that drew nothing would pass the loop's checks.
    EXPECT_GT(coloured, 0);
}

INSTANTIATE_TEST_SUITE_P(Corners, BlocksAtTheEdges,
                         ::testing::Values(EdgePressCase{0, 0}, EdgePressCase{5051, 0},
                                           EdgePressCase{0, 3623}, EdgePressCase{5051, 3623},
                                           EdgePressCase{4990, 1800}));

TEST(ObstacleTools, SameActionsAfterStartUpGiveTheSameBlocks) {
    const auto play = [](ZumbrelForm& form) {
        form.scatterBlocks();
        form.drawOrErase(Press{leftButton, 1200, 700});
        form.drawOrErase(Press{rightButton, 1300, 800});
        form.drawBorder();
    };
    // Freshly loaded forms must start at the same place in the sequence. Seeding alone is compared
    // first; the mixed run then also covers an erase and the border.
    LoadedForm first;
    LoadedForm second;
    first.form.scatterBlocks();
    second.form.scatterBlocks();
    ASSERT_TRUE(anyColoured(first.form.playfield()));
    EXPECT_EQ(first.form.playfield().pixels(), second.form.playfield().pixels());

    LoadedForm third;
    LoadedForm fourth;
    play(third.form);
    play(fourth.form);
    EXPECT_EQ(third.form.playfield().pixels(), fourth.form.playfield().pixels());
}

// Corners are rounded to whole twips, so a press moved by whole pixels (15 twips each) draws
// the same block moved by the same pixels.
TEST(ObstacleTools, ALeftPressDependsOnlyOnThePositionInTheSequence) {
    constexpr int shiftX = 20;
    constexpr int shiftY = 40;
    LoadedForm here;
    LoadedForm there;
    here.form.drawOrErase(Press{leftButton, 900, 900});
    // 20 and 40 pixels are 300 and 600 twips. Both are even, so a corner that falls on a half
    // still rounds to the same side after the move.
    there.form.drawOrErase(Press{leftButton, 900 + shiftX * 15, 900 + shiftY * 15});
    const Playfield& a = here.form.playfield();
    const Playfield& b = there.form.playfield();
    int coloured = 0;
    // Compares just the area that still fits after the shift, which keeps the index into b inside
    // its raster.
    for (int py = 0; py + shiftY < a.rasterHeight(); ++py) {
        for (int px = 0; px + shiftX < a.rasterWidth(); ++px) {
            ASSERT_EQ(pixelAt(a, px, py), pixelAt(b, px + shiftX, py + shiftY)) << px << "," << py;
            coloured += pixelAt(a, px, py) != backgroundColour ? 1 : 0;
        }
    }
    EXPECT_GT(coloured, 0);
}

// Edges are inclusive on all four sides, so a box whose left equals its right is one pixel wide
// and all outline.
struct PixelBox {
    int left, top, right, bottom;

    bool contains(int px, int py) const {
        return px >= left && px <= right && py >= top && py <= bottom;
    }
    bool onOutline(int px, int py) const {
        return contains(px, py) && (px == left || px == right || py == top || py == bottom);
    }
};

// Inner rings of a narrow block have crossed corners, so min and max restore left <= right and top
// <= bottom. Without them contains() would reject the pixels of such a ring.
PixelBox pixelBox(const BoxCorners& c) {
    return {Playfield::toPixel(std::min(c.x1, c.x2)), Playfield::toPixel(std::min(c.y1, c.y2)),
            Playfield::toPixel(std::max(c.x1, c.x2)), Playfield::toPixel(std::max(c.y1, c.y2))};
}

// The pixels inside a block's outer ring that none of its rings covers.
std::vector<std::pair<int, int>> gapsOf(const BlockRings& rings) {
    std::vector<std::pair<int, int>> gaps;
    const PixelBox outer = pixelBox(rings[0].corners);
    for (int py = outer.top; py <= outer.bottom; ++py) {
        for (int px = outer.left; px <= outer.right; ++px) {
            bool onRing = false;
            for (const BlockRing& ring : rings) {
                onRing = onRing || pixelBox(ring.corners).onOutline(px, py);
            }
            if (!onRing) {
                gaps.emplace_back(px, py);
            }
        }
    }
    return gaps;
}

// The rings the window's next left press at (x, y) will draw.
BlockRings nextBlock(const ZumbrelForm& form, float x, float y) {
    RandomSource replica = form.random();
    return planBlock(x, y, blockSize, [&replica] { return replica.next(); });
}

// The same copying predicts the box of a right press, which takes four corner draws and no
// colours.
BoxCorners nextEraseBox(const ZumbrelForm& form, float x, float y) {
    RandomSource replica = form.random();
    return drawBoxCorners(x, y, blockSize, [&replica] { return replica.next(); });
}

// A press at this point stays far from where the balls start and travel in one tick.
constexpr float pressX = 900;
constexpr float pressY = 900;

bool isGap(const BlockRings& rings, int px, int py) {
    const auto gaps = gapsOf(rings);
    return std::find(gaps.begin(), gaps.end(), std::pair{px, py}) != gaps.end();
}

// The parameter is true when the first tick runs before the tool under test, which decides whether
// old pixels inside a shape are wiped or kept.
class FillStateOfTools : public ::testing::TestWithParam<bool> {
protected:
    // Lays an old block, and runs the first tick when the case asks for it.
    void prepare(LoadedForm& f) {
        f.form.drawOrErase(Press{leftButton, pressX, pressY});
        if (GetParam()) {
            f.startAndTick(1);
        }
    }
    bool afterFirstTick() const { return GetParam(); }
};

TEST_P(FillStateOfTools, BlockWipesItsInsideOnlyBeforeTheFirstTick) {
    LoadedForm f;
    // The new block is centred on the old block's left edge, so that edge runs through the new
    // block's inside. A narrow new block has no inside there: old blocks are laid on the same
    // spot until the next one is wide enough.
    BlockRings rings;
    float x = 0;
    // Each try presses once more at the same spot, which advances the sequence and so changes both
    // blocks. The loop ends when the old left edge, at press height, falls in a gap of the coming
    // block; a try past the tenth fails the test.
    for (int tries = 0;; ++tries) {
        ASSERT_LT(tries, 10);
        const BlockRings old = nextBlock(f.form, pressX, pressY);
        f.form.drawOrErase(Press{leftButton, pressX, pressY});
        x = old[0].corners.x1;
        rings = nextBlock(f.form, x, pressY);
        if (isGap(rings, Playfield::toPixel(x), Playfield::toPixel(pressY))) {
            break;
        }
    }
    // rings was planned before this point, so the checks below hold only as long as starting and
    // one tick take no draws.
    if (afterFirstTick()) {
        f.startAndTick(1);
    }
    const std::vector<Colour> before = f.form.playfield().pixels();
    const auto gaps = gapsOf(rings);
    int oldColoured = 0;
    for (const auto& [px, py] : gaps) {
        oldColoured += pixelAt(f.form.playfield(), px, py) != backgroundColour ? 1 : 0;
    }
    // With no old colour in the gaps, wiping and keeping would look the same.
    ASSERT_GT(oldColoured, 0) << "the old block must show between the new rings";

    f.form.drawOrErase(Press{leftButton, x, pressY});

    const Playfield& field = f.form.playfield();
    for (const auto& [px, py] : gaps) {
        const Colour expected =
            afterFirstTick() ? before[static_cast<std::size_t>(py) * field.rasterWidth() + px]
                             : backgroundColour;
        ASSERT_EQ(pixelAt(field, px, py), expected) << px << "," << py;
    }
    // The innermost ring is drawn last, so its outline shows its own colour.
    const PixelBox innermost = pixelBox(rings[5].corners);
    EXPECT_EQ(pixelAt(field, innermost.left, innermost.top), rings[5].colour);
}

TEST_P(FillStateOfTools, EraseBoxClearsItsInsideOnlyBeforeTheFirstTick) {
    LoadedForm f;
    prepare(f);
    // Planned after prepare(), because laying the old block uses up 22 draws.
    const PixelBox box = pixelBox(nextEraseBox(f.form, pressX, pressY));
    const std::vector<Colour> before = f.form.playfield().pixels();

    f.form.drawOrErase(Press{rightButton, pressX, pressY});

    const Playfield& field = f.form.playfield();
    int keptColoured = 0;
    for (int py = box.top; py <= box.bottom; ++py) {
        for (int px = box.left; px <= box.right; ++px) {
            const Colour old = before[static_cast<std::size_t>(py) * field.rasterWidth() + px];
            // Outline pixels turn black in both cases; inside pixels keep their old value only
            // after the first tick.
            const bool keeps = afterFirstTick() && !box.onOutline(px, py);
            ASSERT_EQ(pixelAt(field, px, py), keeps ? old : backgroundColour) << px << "," << py;
            keptColoured += keeps && old != backgroundColour ? 1 : 0;
        }
    }
    if (afterFirstTick()) {
        EXPECT_GT(keptColoured, 0) << "the old block must survive inside the outline";
    }
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfter, FillStateOfTools, ::testing::Bool(), [](const auto& info) {
    return info.param ? "AfterFirstTick" : "BeforeFirstTick";
});

TEST(ObstacleTools, ClearPaintsEverythingBlackAndLeavesTheBalls) {
    LoadedForm f;
    f.form.scatterBlocks();
    f.startAndTick(1);
    ASSERT_TRUE(anyColoured(f.form.playfield()));
    // Copies, so the comparison after clearing sees the balls as they were.
    const Ball voice = f.form.voice(1);
    const Ball conductor = f.form.conductor();

    f.form.clearField();

    EXPECT_FALSE(anyColoured(f.form.playfield()));
    EXPECT_EQ(f.form.voice(1), voice);
    EXPECT_EQ(f.form.conductor(), conductor);
    // One tick after the clear, the raster shows the ball's colour again at its new position.
    f.tick(1);
    EXPECT_EQ(f.form.playfield().readPoint(f.form.voice(1).x, f.form.voice(1).y),
              f.form.voice(1).colour);
}

} // namespace
} // namespace zumbrel
