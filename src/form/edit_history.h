#pragma once

#include "playfield/pixel_patch.h"

#include <cstddef>
#include <deque>

namespace zumbrel {

// The blocks as an edit found or left them: the pixels it changed, and whether the balls were
// drawn on the field (Clear wipes them until the next tick).
struct EditSide {
    PixelPatch pixels;
    bool ballsDrawn = false;
};

// The playfield edits that can be taken back and made again: for each, the pixels it changed
// as they were before and after it. Only the area that changed is kept.
class EditHistory {
public:
    static constexpr std::size_t depth = 100;

    struct Field {
        const std::vector<Colour>& pixels;
        bool ballsDrawn;
    };

    // Keeps an edit; edits undone before it can no longer be made again, and beyond `depth`
    // the oldest is forgotten. An edit that changed no pixel is not kept.
    void record(const Field& before, const Field& after, int rasterWidth);

    // What to put back to take the last edit back, or nullptr when there is none.
    const EditSide* undo();
    // What to put back to make the last undone edit again, or nullptr when there is none.
    const EditSide* redo();

    bool canUndo() const { return applied_ > 0; }
    bool canRedo() const { return applied_ < edits_.size(); }
    void clear();

private:
    struct Edit {
        EditSide before;
        EditSide after;
    };

    std::deque<Edit> edits_;
    std::size_t applied_ = 0; // edits_[0 .. applied_) are in effect
};

} // namespace zumbrel
