#include "form/form.h"

#include "playfield/obstacle_tools.h"

namespace zumbrel {

namespace {

// The balls lie on the raster once the first tick has drawn them, which also leaves the fill
// style transparent for good.
bool ballsDrawn(const Playfield& playfield) {
    return playfield.fillStyle() == FillStyle::Transparent;
}

} // namespace

template <typename Edit> void ZumbrelForm::editObstacles(Edit edit) {
    const std::vector<Colour> before = obstaclePixels();
    edit();
    history_.record(before, obstaclePixels(), playfield_.rasterWidth());
}

std::vector<Colour> ZumbrelForm::obstaclePixels() const {
    if (!ballsDrawn(playfield_)) {
        return playfield_.pixels();
    }
    // Each ball's next step paints its disc black, wherever it lies; the copy shows that now.
    Playfield blocks = playfield_;
    for (int i = 1; i <= voiceCount; ++i) {
        eraseBall(voices_[static_cast<std::size_t>(i)], blocks);
    }
    eraseBall(conductor_, blocks);
    return blocks.pixels();
}

void ZumbrelForm::putBackObstacles(const PixelPatch& patch) {
    patch.applyTo(playfield_);
    if (!ballsDrawn(playfield_)) {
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
    editObstacles([&] { clearPlayfield(playfield_); });
}

void ZumbrelForm::undoEdit() {
    if (const PixelPatch* patch = history_.undo()) {
        putBackObstacles(*patch);
    }
}

void ZumbrelForm::redoEdit() {
    if (const PixelPatch* patch = history_.redo()) {
        putBackObstacles(*patch);
    }
}

} // namespace zumbrel
