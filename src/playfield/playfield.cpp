/*
 * Paints circles and boxes into a row-major raster of colours and keeps one bounding rectangle of
 * what has been painted. Shapes arrive in twips, are turned into pixels and clipped to the raster
 * before anything is written. Each painting path also widens painted_, which takePaintedArea hands
 * out and resets. copyArea and restoreArea use the same row order, so a copied area can be put
 * back unchanged.
 */
#include "playfield/playfield.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zumbrel {

void PixelArea::include(int areaLeft, int areaTop, int areaRight, int areaBottom) {
    // An empty area must be replaced, not merged: its default left of 0 would turn columns 10 to
    // 20 into 0 to 20.
    if (empty()) {
        *this = {areaLeft, areaTop, areaRight, areaBottom};
        return;
    }
    left = std::min(left, areaLeft);
    top = std::min(top, areaTop);
    right = std::max(right, areaRight);
    bottom = std::max(bottom, areaBottom);
}

// A side of 3000 twips is 200 pixels, less 2 of frame at each end, so 196. A box smaller than its
// frame gets an empty raster instead of a negative size. The raster sizes are declared before
// pixels_, which needs them for its own length.
Playfield::Playfield(float outerWidthTwips, float outerHeightTwips)
    : outerWidth_(outerWidthTwips), outerHeight_(outerHeightTwips),
      rasterWidth_(std::max(0, static_cast<int>(std::lround(outerWidthTwips / twipsPerPixel)) -
                                   2 * framePixels)),
      rasterHeight_(std::max(0, static_cast<int>(std::lround(outerHeightTwips / twipsPerPixel)) -
                                    2 * framePixels)),
      pixels_(static_cast<std::size_t>(rasterWidth_) * rasterHeight_, backgroundColour) {}

// Bounds are inclusive and may lie anywhere, even in the wrong order.
void Playfield::fillPixels(int left, int top, int right, int bottom, Colour colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, rasterWidth_ - 1);
    bottom = std::min(bottom, rasterHeight_ - 1);
    if (left > right || top > bottom) {
        return; // wholly outside the raster
    }
    // Recorded after clipping, so painted_ stays within the raster and meets the precondition of
    // copyArea.
    painted_.include(left, top, right, bottom);
    for (int py = top; py <= bottom; ++py) {
        auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(py) * rasterWidth_;
        std::fill(row + left, row + right + 1, colour);
    }
}

void Playfield::drawCircle(float x, float y, float radius, Colour colour) {
    // A pixel belongs to the disc when its centre lies within the radius; the outline is the
    // outermost pixel's width of the disc, the inside the rest.
    const float cx = x / twipsPerPixel;
    const float cy = y / twipsPerPixel;
    // A radius of 150 twips gives r = 10, outer = 100 and inner = 81: a squared distance of 90 is
    // outline, 50 is inside, 101 is left alone. Comparing squares avoids a root for each pixel.
    const float r = std::abs(radius) / twipsPerPixel;
    const float outer = r * r;
    const float innerRadius = std::max(0.0f, r - 1.0f);
    const float inner = innerRadius * innerRadius;
    const bool solid = fillStyle_ == FillStyle::Solid;

    const int top = std::max(0, static_cast<int>(std::floor(cy - r)));
    const int bottom = std::min(rasterHeight_ - 1, static_cast<int>(std::floor(cy + r)));
    const int left = std::max(0, static_cast<int>(std::floor(cx - r)));
    const int right = std::min(rasterWidth_ - 1, static_cast<int>(std::floor(cx + r)));
    if (left <= right && top <= bottom) {
        // The clipped bounding square is recorded, although its corners are not painted.
        painted_.include(left, top, right, bottom);
    }
    for (int py = top; py <= bottom; ++py) {
        const float dy = static_cast<float>(py) + 0.5f - cy;
        Colour* row = &pixels_[static_cast<std::size_t>(py) * rasterWidth_];
        for (int px = left; px <= right; ++px) {
            const float dx = static_cast<float>(px) + 0.5f - cx;
            const float d2 = dx * dx + dy * dy;
            if (d2 > outer) {
                continue;
            }
            // With a radius of one pixel or less there is no inside; the second test gives the
            // outline colour even to a pixel centred exactly on the circle, whose d2 of 0 is not
            // above inner.
            if (d2 > inner || innerRadius == 0.0f) {
                row[px] = colour;
            } else if (solid) {
                row[px] = fillColour_;
            }
        }
    }
}

void Playfield::drawBox(float x1, float y1, float x2, float y2, Colour colour) {
    // Sorting the corners lets callers pass crossed ones, as the inner rings of a narrow block can
    // be.
    const int left = toPixel(std::min(x1, x2));
    const int right = toPixel(std::max(x1, x2));
    const int top = toPixel(std::min(y1, y2));
    const int bottom = toPixel(std::max(y1, y2));
    if (fillStyle_ == FillStyle::Solid) {
        // The fill leaves the border pixels out: columns 10 to 14 are filled from 11 to 13. A box
        // one or two pixels wide has no inside, and fillPixels returns on the reversed bounds.
        fillPixels(left + 1, top + 1, right - 1, bottom - 1, fillColour_);
    }
    fillPixels(left, top, right, top, colour);
    fillPixels(left, bottom, right, bottom, colour);
    fillPixels(left, top, left, bottom, colour);
    fillPixels(right, top, right, bottom, colour);
}

void Playfield::drawFilledBox(float x1, float y1, float x2, float y2, Colour colour) {
    // The current fill style and fill colour play no part here; border and inside both take the
    // given colour.
    fillPixels(toPixel(std::min(x1, x2)), toPixel(std::min(y1, y2)), toPixel(std::max(x1, x2)),
               toPixel(std::max(y1, y2)), colour);
}

PixelArea Playfield::takePaintedArea() {
    // Reading and resetting in one step means the next call reports only what is painted after
    // this one.
    return std::exchange(painted_, PixelArea{});
}

std::vector<Colour> Playfield::copyArea(const PixelArea& area) const {
    std::vector<Colour> copy;
    if (area.empty()) {
        return copy;
    }
    copy.reserve(static_cast<std::size_t>(area.right - area.left + 1) *
                 static_cast<std::size_t>(area.bottom - area.top + 1));
    // The area is not checked against the raster here; one reaching outside it would read past the
    // row or the buffer.
    for (int py = area.top; py <= area.bottom; ++py) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(py) * rasterWidth_;
        copy.insert(copy.end(), row + area.left, row + area.right + 1);
    }
    return copy;
}

void Playfield::restoreArea(const PixelArea& area, std::span<const Colour> areaPixels) {
    if (area.empty()) {
        return;
    }
    const auto width = static_cast<std::size_t>(area.right - area.left + 1);
    // The checks come before the first write, so a throw leaves the raster as it was.
    if (area.left < 0 || area.top < 0 || area.right >= rasterWidth_ ||
        area.bottom >= rasterHeight_ ||
        areaPixels.size() != width * static_cast<std::size_t>(area.bottom - area.top + 1)) {
        throw std::invalid_argument("pixels that do not fit the area they are restored to");
    }
    auto source = areaPixels.begin();
    for (int py = area.top; py <= area.bottom; ++py) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(py) * rasterWidth_;
        std::copy(source, source + static_cast<std::ptrdiff_t>(width), row + area.left);
        source += static_cast<std::ptrdiff_t>(width);
    }
    // Restored pixels count as painted, so a view repaints them too.
    painted_.include(area.left, area.top, area.right, area.bottom);
}

void Playfield::replacePixels(std::span<const Colour> pixels) {
    if (pixels.size() != pixels_.size()) {
        throw std::invalid_argument("a raster of another size");
    }
    // Copying into the existing buffer, instead of assigning a new vector, keeps pointers to the
    // pixels valid.
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
    if (!pixels_.empty()) {
        painted_.include(0, 0, rasterWidth_ - 1, rasterHeight_ - 1);
    }
}

} // namespace zumbrel
