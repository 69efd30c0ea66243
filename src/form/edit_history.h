#pragma once

#include "playfield/pixel_patch.h"

#include <cstddef>
#include <deque>

namespace zumbrel {

// The playfield edits that can be taken back and made again: for each, the pixels it changed
// as they were before and after it. Only the area that changed is kept.
class EditHistory {
public:
    static constexpr std::size_t depth = 100;

    // Keeps an edit; edits undone before it can no longer be made again, and beyond `depth`
    // the oldest is forgotten. An edit that changed no pixel is not kept.
    void record(const std::vector<Colour>& before, const std::vector<Colour>& after,
                int rasterWidth);

    // The pixels to put back to take the last edit back, or nullptr when there is none.
    const PixelPatch* undo();
    // The pixels to put back to make the last undone edit again, or nullptr when there is none.
    const PixelPatch* redo();

    bool canUndo() const { return applied_ > 0; }
    bool canRedo() const { return applied_ < edits_.size(); }
    void clear();

private:
    struct Edit {
        PixelPatch before;
        PixelPatch after;
    };

    std::deque<Edit> edits_;
    std::size_t applied_ = 0; // edits_[0 .. applied_) are in effect
};

} // namespace zumbrel
