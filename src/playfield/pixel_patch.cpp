/*
 * Compresses a rectangle of the raster into colour runs, expands it again on demand, and finds the
 * rectangle in which two rasters differ. The area from differingArea can be handed to the
 * PixelPatch constructor, and applyTo later writes those pixels back through
 * Playfield::restoreArea.
 */
#include "playfield/pixel_patch.h"

#include <algorithm>

namespace zumbrel {

PixelPatch::PixelPatch(const std::vector<Colour>& raster, int rasterWidth, const PixelArea& area)
    : area_(area) {
    if (area.empty()) {
        return;
    }
    for (int py = area.top; py <= area.bottom; ++py) {
        const auto row = raster.begin() + static_cast<std::ptrdiff_t>(py) * rasterWidth;
        for (auto pixel = row + area.left; pixel != row + area.right + 1; ++pixel) {
            // Runs carry on across row ends, so an area of one colour takes a single run whatever
            // its height.
            if (!runs_.empty() && runs_.back().colour == *pixel) {
                ++runs_.back().length;
            } else {
                runs_.push_back({1, *pixel});
            }
        }
    }
    runs_.shrink_to_fit();
}

void PixelPatch::applyTo(Playfield& playfield) const {
    std::vector<Colour> pixels;
    for (const Run& run : runs_) {
        // The run lengths add up to the pixel count of the area, which restoreArea insists on.
        pixels.insert(pixels.end(), run.length, run.colour);
    }
    playfield.restoreArea(area_, pixels);
}

PixelArea differingArea(const std::vector<Colour>& before, const std::vector<Colour>& after,
                        int rasterWidth) {
    PixelArea area;
    // Rasters of unequal size give the same empty area as equal ones.
    if (rasterWidth <= 0 || before.size() != after.size()) {
        return area;
    }
    const int rows = static_cast<int>(before.size()) / rasterWidth;
    for (int py = 0; py < rows; ++py) {
        const auto offset = static_cast<std::ptrdiff_t>(py) * rasterWidth;
        const auto first = before.begin() + offset;
        const auto last = first + rasterWidth;
        const auto other = after.begin() + offset;
        const auto [left, leftOther] = std::mismatch(first, last, other);
        if (left == last) {
            continue;
        }
        // The last differing pixel of the row, found from its end.
        const auto [right, rightOther] =
            std::mismatch(std::make_reverse_iterator(last), std::make_reverse_iterator(left),
                          std::make_reverse_iterator(other + rasterWidth));
        const int leftColumn = static_cast<int>(left - first);
        // A reverse iterator's base() is one past its pixel: if columns 2 and 5 differ, base()
        // stands at 6 and the result is 5.
        const int rightColumn = static_cast<int>(right.base() - first) - 1;
        area.include(leftColumn, py, rightColumn, py);
    }
    return area;
}

} // namespace zumbrel
