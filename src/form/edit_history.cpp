#include "form/edit_history.h"

namespace zumbrel {

void EditHistory::record(const std::vector<Colour>& before, const std::vector<Colour>& after,
                         int rasterWidth) {
    const PixelArea changed = differingArea(before, after, rasterWidth);
    if (changed.empty()) {
        return;
    }
    edits_.erase(edits_.begin() + static_cast<std::ptrdiff_t>(applied_), edits_.end());
    edits_.push_back(
        {PixelPatch(before, rasterWidth, changed), PixelPatch(after, rasterWidth, changed)});
    if (edits_.size() > depth) {
        edits_.pop_front();
    }
    applied_ = edits_.size();
}

const PixelPatch* EditHistory::undo() {
    if (!canUndo()) {
        return nullptr;
    }
    --applied_;
    return &edits_[applied_].before;
}

const PixelPatch* EditHistory::redo() {
    if (!canRedo()) {
        return nullptr;
    }
    ++applied_;
    return &edits_[applied_ - 1].after;
}

void EditHistory::clear() {
    edits_.clear();
    applied_ = 0;
}

} // namespace zumbrel
