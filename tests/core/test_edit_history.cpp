/*
 * Checks undo and redo of playfield edits, first for each kind of edit in turn and then for the
 * history as a whole. Blocks and balls share one raster, so the tests compare the blocks apart
 * from the balls: they erase the balls from a copy, or mask out the discs. The last test takes the
 * pixel patch by itself, which finds the area where two rasters differ and puts its pixels back.
 */
#include "form_fixture.h"
#include "playfield/pixel_patch.h"
#include "scene_play.h"

#include <gtest/gtest.h>

#include <functional>

namespace zumbrel {
namespace {

using fixture::click;
using fixture::LoadedForm;
using fixture::press;

// The raster with every ball's disc painted black: what the blocks alone leave.
std::vector<Colour> withoutBalls(const ZumbrelForm& form) {
    // Works on a copy, so that erasing the balls leaves the form's own field untouched.
    Playfield copy = form.playfield();
    // Voices are numbered from 1.
    for (int i = 1; i <= 3; ++i) {
        eraseBall(form.voice(i), copy);
    }
    eraseBall(form.conductor(), copy);
    return copy.pixels();
}

bool discDrawnAt(const ZumbrelForm& form, const Ball& ball) {
    // Looks at the centre pixel alone, so a ball whose centre lies under another disc of a
    // different colour would count as not drawn.
    return form.playfield().readPoint(ball.x, ball.y) == ball.colour;
}

struct EditCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char* name;
    std::function<void(ZumbrelForm&)> edit;
};

const EditCase editCases[] = {
    {"Clear", [](ZumbrelForm& form) { click(form, ControlId::clear); }},
    {"Seed", [](ZumbrelForm& form) { click(form, ControlId::seed); }},
    {"Border", [](ZumbrelForm& form) { click(form, ControlId::border); }},
    {"Block",
     [](ZumbrelForm& form) {
         press(form, ControlId::playfield, 0, {leftButton, 2400, 1700});
     }},
    {"EraseBox",
     [](ZumbrelForm& form) {
         press(form, ControlId::playfield, 0, {rightButton, 2400, 1700});
     }},
};

class UndoRedo : public testing::TestWithParam<EditCase> {};

// The discs of the balls where they are now.
std::vector<bool> ballDiscs(const ZumbrelForm& form) {
    // Drawing the balls on an empty field of the same size gives a mask in the same pixel order as
    // the form's raster. It relies on no ball having the background colour.
    Playfield discs(form.playfield().width(), form.playfield().height());
    for (int i = 1; i <= 3; ++i) {
        drawBall(form.voice(i), discs);
    }
    drawBall(form.conductor(), discs);
    std::vector<bool> mask;
    for (const Colour pixel : discs.pixels()) {
        mask.push_back(pixel != backgroundColour);
    }
    return mask;
}

// Stopped, with nothing moving between the edit and its undo, every pixel comes back; made
// again, the edit's blocks come back with the balls drawn over them.
TEST_P(UndoRedo, RestoreEveryPixelWhileStopped) {
    LoadedForm played;
    click(played.form, ControlId::border);
    // Puts a block close to where the Block and EraseBox cases press, so those edits meet a field
    // that is already in use.
    press(played.form, ControlId::playfield, 0, {leftButton, 2500, 1800});
    played.startAndTick(30);
    click(played.form, ControlId::start); // stop
    // Taken with the balls in it: nothing moves until the undo, so their discs have to come back
    // too.
    const std::vector<Colour> before = played.form.playfield().pixels();
    GetParam().edit(played.form);
    const std::vector<Colour> blocksAfter = withoutBalls(played.form);
    // An edit that changed nothing would let the undo checks pass without testing anything.
    ASSERT_NE(played.form.playfield().pixels(), before);

    played.form.undoEdit();
    EXPECT_EQ(played.form.playfield().pixels(), before);
    played.form.redoEdit();
    // Only the blocks are compared, because redo draws the balls over them and the full raster may
    // differ from the one right after the edit.
    EXPECT_EQ(withoutBalls(played.form), blocksAfter);
    // A second undo shows that redo left the step in the history intact and ready to be taken back
    // again.
    played.form.undoEdit();
    EXPECT_EQ(played.form.playfield().pixels(), before);
}

// Balls that moved since the edit stay where they are now, drawn; where the edit reached, the
// blocks are as they were before it, with no disc where the balls were then.
TEST_P(UndoRedo, LeaveTheBallsWhereTheyAreNow) {
    LoadedForm played;
    click(played.form, ControlId::seed);
    press(played.form, ControlId::playfield, 0, {leftButton, 2400, 1700});
    // The form is left running here, so that the ticks after the edit move the balls away from
    // where the edit saw them.
    played.startAndTick(25);
    const std::vector<Colour> blocksBefore = withoutBalls(played.form);
    GetParam().edit(played.form);
    const int width = played.form.playfield().rasterWidth();
    // Both rasters are taken without balls, so the area covers the blocks the edit changed and is
    // not widened by a disc.
    const PixelArea edited = differingArea(blocksBefore, withoutBalls(played.form), width);
    // With an empty area the loop at the end would look at no pixel and find no difference.
    ASSERT_FALSE(edited.empty());
    played.tick(15);
    // Undo repaints pixels and balls, and the fill settings in use for later drawing have to come
    // out of that unchanged.
    const FillStyle style = played.form.playfield().fillStyle();
    const Colour fill = played.form.playfield().fillColour();

    played.form.undoEdit();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(discDrawnAt(played.form, played.form.voice(i))) << "voice " << i;
    }
    EXPECT_TRUE(discDrawnAt(played.form, played.form.conductor()));
    EXPECT_EQ(played.form.playfield().fillStyle(), style);
    EXPECT_EQ(played.form.playfield().fillColour(), fill);
    const std::vector<bool> discs = ballDiscs(played.form);
    const std::vector<Colour>& now = played.form.playfield().pixels();
    int differing = 0;
    // The bounds of a PixelArea are inclusive, hence <= in both loops.
    for (int py = edited.top; py <= edited.bottom; ++py) {
        for (int px = edited.left; px <= edited.right; ++px) {
            const auto at = static_cast<std::size_t>(py * width + px);
            // Pixels under a disc are skipped, since a ball may now cover them. Any other pixel in
            // the area has to match the blocks from before the edit; an old disc left behind would
            // be counted here.
            differing += !discs[at] && now[at] != blocksBefore[at] ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoRedo, testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoRedo, ClearTakenBackBringsEveryBlockPixelBackAndMadeAgainWipesTheBalls) {
    LoadedForm played;
    click(played.form, ControlId::seed);
    click(played.form, ControlId::border);
    played.startAndTick(30);
    click(played.form, ControlId::start); // stop
    const std::vector<Colour> blocks = withoutBalls(played.form);
    click(played.form, ControlId::clear);
    const std::vector<Colour> cleared = played.form.playfield().pixels();
    played.form.undoEdit();
    EXPECT_EQ(withoutBalls(played.form), blocks);
    played.form.redoEdit();
    // Clear leaves the balls off the field until the next tick; made again, so does it.
    EXPECT_EQ(played.form.playfield().pixels(), cleared);
}

TEST(UndoRedo, TheRandomSequenceGoesOnAfterAnUndo) {
    LoadedForm played;
    click(played.form, ControlId::seed);
    const std::vector<Colour> firstSeed = played.form.playfield().pixels();
    // The count is compared after the undo to show that undo does not rewind the generator. The
    // second seed therefore draws fresh numbers and gives a different picture.
    const auto drawsAfterFirst = played.form.random().drawCount();
    played.form.undoEdit();
    EXPECT_EQ(played.form.random().drawCount(), drawsAfterFirst);
    click(played.form, ControlId::seed);
    EXPECT_NE(played.form.playfield().pixels(), firstSeed);
    // A new edit drops what was undone: there is nothing left to redo.
    EXPECT_FALSE(played.form.canRedo());
}

TEST(UndoRedo, KeepsAHundredStepsAndForgetsOlderOnes) {
    LoadedForm played;
    // states[0] is the field before any edit and states[i] the field after edit i, so the 101
    // edits below leave 102 entries.
    std::vector<std::vector<Colour>> states{played.form.playfield().pixels()};
    for (int i = 0; i < 101; ++i) {
        // Moves 40 to the right and 25 down each time, so every press lands on a new spot. The
        // last one, at i = 100, is at 4300, 2800, still inside the field.
        press(played.form, ControlId::playfield, 0,
              {leftButton, 300.0f + 40.0f * static_cast<float>(i % 110), 300.0f + 25.0f * i});
        states.push_back(played.form.playfield().pixels());
    }
    // step is the index of the state the undo leads to. The first undo goes from states[101] to
    // states[100] and the hundredth reaches states[1]; the edit that led there has been dropped,
    // so states[0] is out of reach.
    for (int step = 100; step >= 1; --step) {
        ASSERT_TRUE(played.form.canUndo()) << "step " << step;
        played.form.undoEdit();
        EXPECT_EQ(played.form.playfield().pixels(), states[static_cast<std::size_t>(step)]);
    }
    EXPECT_FALSE(played.form.canUndo());
    // Runs from 2 to 101, which makes the 100 redos needed to get from states[1] back to the last
    // state.
    for (int step = 2; step <= 101; ++step) {
        played.form.redoEdit();
    }
    EXPECT_EQ(played.form.playfield().pixels(), states.back());
    EXPECT_FALSE(played.form.canRedo());
}

TEST(UndoRedo, OpeningASceneForgetsTheHistory) {
    LoadedForm played;
    const SceneState empty = played.form.scene();
    click(played.form, ControlId::seed);
    played.form.openScene(empty);
    EXPECT_FALSE(played.form.canUndo());
    // With an empty history undoEdit changes nothing; the scene just opened stays as it is.
    played.form.undoEdit();
    EXPECT_EQ(played.form.scene(), empty);
}

TEST(PixelPatch, KeepsTheAreaThatDiffersAsRuns) {
    const int width = 8;
    std::vector<Colour> before(width * 4, 0);
    std::vector<Colour> after = before;
    // Pixels are stored row by row, so this is row 1, column 2 at index 10, and the next is row 2,
    // column 5 at index 21.
    after[1 * width + 2] = white;
    after[2 * width + 5] = red;
    const PixelArea area = differingArea(before, after, width);
    // The order is left, top, right, bottom: the smallest box holding both changed pixels spans
    // columns 2 to 5 and rows 1 to 2.
    EXPECT_EQ(area, (PixelArea{2, 1, 5, 2}));
    EXPECT_TRUE(differingArea(before, before, width).empty());

    // The field is measured in units of 15 to a pixel and its raster is 4 pixels narrower than the
    // field: 180 / 15 - 4 = 8 columns. The height is chosen likewise, 120 / 15 - 4 = 4 rows, to
    // fit the 32 pixels of before.
    Playfield field(15.0f * (width + 4), 15.0f * 8);
    ASSERT_EQ(field.rasterWidth(), width);
    field.replacePixels(before);
    PixelPatch(after, width, area).applyTo(field);
    // Comparing the full raster shows that the patch brought in both changed pixels and left
    // everything outside its area alone.
    EXPECT_EQ(field.pixels(), after);
}

} // namespace
} // namespace zumbrel
