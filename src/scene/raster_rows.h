#pragma once

#include "playfield/colour.h"

#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// A raster as text that a reader can follow and a diff can compare: a palette of the colours
// it holds ("rrggbb", in order of first appearance) and one line a row, each a list of runs
// separated by spaces. A run is a palette index, with "*count" when it covers more than one
// pixel: "0*120 4 7*3 0*205".
struct RasterRows {
    std::vector<std::string> palette;
    std::vector<std::string> rows;
};

RasterRows encodeRasterRows(const std::vector<Colour>& pixels, int width);

// The pixels of `width` x `rows.size()` runs; throws FieldError naming the row (under `path`)
// or palette entry that is wrong.
std::vector<Colour> decodeRasterRows(const std::vector<std::string_view>& palette,
                                     const std::vector<std::string_view>& rows, int width,
                                     const std::string& path);

std::string colourToHex(Colour colour);

} // namespace zumbrel
