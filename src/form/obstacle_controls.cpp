#include "form/form.h"

#include "playfield/obstacle_tools.h"

namespace zumbrel {

template <typename Edit> void ZumbrelForm::editObstacles(Edit edit) {
    const std::vector<Colour> before = obstaclePixels();
    const bool ballsDrawnBefore = ballsDrawn_;
    edit();
    history_.record({before, ballsDrawnBefore}, {obstaclePixels(), ballsDrawn_},
                    playfield_.rasterWidth());
}

std::vector<Colour> ZumbrelForm::obstaclePixels() const {
    if (playfield_.fillStyle() == FillStyle::Solid) {
        return playfield_.pixels(); // no ball has been drawn yet
    }
    // Each ball's next step paints its disc black, wherever it lies; the copy shows that now.
    Playfield blocks = playfield_;
    for (int i = 1; i <= voiceCount; ++i) {
        eraseBall(voices_[static_cast<std::size_t>(i)], blocks);
    }
    eraseBall(conductor_, blocks);
    return blocks.pixels();
}

void ZumbrelForm::putBackObstacles(const EditSide& side) {
    side.pixels.applyTo(playfield_);
    ballsDrawn_ = side.ballsDrawn;
    if (!ballsDrawn_) {
        return;
    }
    // The balls are drawn again where they are now, as a tick draws them, without touching the
    // fill state that later boxes take their insides from.
    const FillStyle style = playfield_.fillStyle();
    const Colour fill = playfield_.fillColour();
    for (int i = 1; i <= voiceCount; ++i) {
        drawBall(voices_[static_cast<std::size_t>(i)], playfield_);
    }
    drawBall(conductor_, playfield_);
    playfield_.setFillStyle(style);
    playfield_.setFillColour(fill);
}

void ZumbrelForm::drawOrErase(Press press) {
    editObstacles([&] {
        if (press.button == leftButton) {
            drawBlock(playfield_, random_, press.x, press.y, blockSize);
        } else {
            drawEraseBox(playfield_, random_, press.x, press.y);
        }
    });
}

void ZumbrelForm::scatterBlocks() {
    editObstacles([&] { seedBlocks(playfield_, random_); });
}

void ZumbrelForm::drawBorder() {
    editObstacles([&] { drawBorderBlocks(playfield_, random_); });
}

void ZumbrelForm::clearField() {
    editObstacles([&] {
        clearPlayfield(playfield_);
        ballsDrawn_ = false;
    });
}

void ZumbrelForm::undoEdit() {
    if (const EditSide* side = history_.undo()) {
        putBackObstacles(*side);
    }
}

void ZumbrelForm::redoEdit() {
    if (const EditSide* side = history_.redo()) {
        putBackObstacles(*side);
    }
}

} // namespace zumbrel
