#include "form/form.h"

#include "playfield/obstacle_tools.h"

namespace zumbrel {

void ZumbrelForm::drawOrErase(Press press) {
    if (press.button == leftButton) {
        drawBlock(playfield_, random_, press.x, press.y, blockSize);
    } else {
        drawEraseBox(playfield_, random_, press.x, press.y);
    }
}

void ZumbrelForm::scatterBlocks() {
    seedBlocks(playfield_, random_);
}

void ZumbrelForm::drawBorder() {
    drawBorderBlocks(playfield_, random_);
}

void ZumbrelForm::clearField() {
    clearPlayfield(playfield_);
}

} // namespace zumbrel
