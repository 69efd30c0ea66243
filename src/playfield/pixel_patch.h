#pragma once

#include "playfield/colour.h"
#include "playfield/playfield.h"

#include <cstdint>
#include <vector>

namespace zumbrel {

// A rectangle of raster pixels kept as runs of one colour, row after row: the blocks and boxes
// of the playfield leave long runs, so a patch of the whole field stays small.
class PixelPatch {
public:
    PixelPatch() = default;
    // The pixels of `area` in a raster of `rasterWidth` pixels a row.
    PixelPatch(const std::vector<Colour>& raster, int rasterWidth, const PixelArea& area);

    const PixelArea& area() const { return area_; }
    // Paints the kept pixels back into their area.
    void applyTo(Playfield& playfield) const;
    std::size_t bytes() const { return runs_.size() * sizeof(Run); }

private:
    struct Run {
        std::uint32_t length;
        Colour colour;
    };

    PixelArea area_;
    std::vector<Run> runs_;
};

// The smallest rectangle holding every pixel in which two rasters of the same size differ;
// empty when they are equal.
PixelArea differingArea(const std::vector<Colour>& before, const std::vector<Colour>& after,
                        int rasterWidth);

} // namespace zumbrel
