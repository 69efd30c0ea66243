/*
 * Keeps playfield edits in one queue with a count of those in effect: undo and redo only move that
 * count and hand back the side for the caller to apply.
 */
#include "form/edit_history.h"

namespace zumbrel {

void EditHistory::record(const Field& before, const Field& after, int rasterWidth) {
    const PixelArea changed = differingArea(before.pixels, after.pixels, rasterWidth);
    if (changed.empty()) {
        return;
    }
    // Must come before the push, so that the new edit lands right at applied_.
    edits_.erase(edits_.begin() + static_cast<std::ptrdiff_t>(applied_), edits_.end());
    edits_.push_back({{PixelPatch(before.pixels, rasterWidth, changed), before.ballsDrawn},
                      {PixelPatch(after.pixels, rasterWidth, changed), after.ballsDrawn}});
    if (edits_.size() > depth) {
        edits_.pop_front();
    }
    applied_ = edits_.size();
}

const EditSide* EditHistory::undo() {
    if (!canUndo()) {
        return nullptr;
    }
    --applied_;
    return &edits_[applied_].before;
}

const EditSide* EditHistory::redo() {
    if (!canRedo()) {
        return nullptr;
    }
    // Raised first, so the edit made again sits at applied_ - 1.
    ++applied_;
    return &edits_[applied_ - 1].after;
}

void EditHistory::clear() {
    edits_.clear();
    applied_ = 0;
}

} // namespace zumbrel
