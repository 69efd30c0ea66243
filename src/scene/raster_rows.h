#pragma once

#include "playfield/colour.h"

#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// A raster as text that a reader can follow and a diff can compare: a palette of the colours
// it holds, in order of first appearance, a dozen "rrggbb" to a line, and one line a row, each
// a list of runs separated by spaces. A run is a palette index, written in the digits 0-9, a-z
// and A-Z (0 to 61, "10" is 62), with "*count" when it covers more than one pixel:
// "0*120 4 7*3 z 1a 0*205". A field painted all over holds thousands of colours and tens of
// thousands of runs, so the short indices keep its file small.
struct RasterRows {
    std::vector<std::string> palette;
    std::vector<std::string> rows;
};

inline constexpr std::size_t coloursPerPaletteLine = 12;

RasterRows encodeRasterRows(const std::vector<Colour>& pixels, int width);

// The pixels of `width` x `rows.size()` runs; throws FieldError naming the row (under `path`)
// or palette entry that is wrong.
std::vector<Colour> decodeRasterRows(const std::vector<std::string_view>& palette,
                                     const std::vector<std::string_view>& rows, int width,
                                     const std::string& path);

std::string colourToHex(Colour colour);

} // namespace zumbrel
