#pragma once

#include "playfield/colour.h"
#include "playfield/twips.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace zumbrel {

enum class FillStyle : std::int16_t { Solid = 0, Transparent = 1 };

// A rectangle of raster pixels, bounds included; empty when left > right.
struct PixelArea {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool empty() const { return left > right || top > bottom; }
    void include(int areaLeft, int areaTop, int areaRight, int areaBottom);
    bool operator==(const PixelArea&) const = default;
};

// The drawing surface over the playfield box: a raster of colour values that keeps whatever is
// painted until something paints over it. Positions are twips from the top-left of the raster;
// one mapping (floor of twips / 15) serves drawing and reading alike.
class Playfield {
public:
    static constexpr int framePixels = 2; // the sunken frame on each side of the box

    // Outer size of the box in twips; the raster is the area inside its frame.
    Playfield(float outerWidthTwips, float outerHeightTwips);

    float width() const { return outerWidth_; }
    float height() const { return outerHeight_; }

    int rasterWidth() const { return rasterWidth_; }
    int rasterHeight() const { return rasterHeight_; }
    // Row-major colour values 0x00BBGGRR, rasterWidth() per row.
    const std::vector<Colour>& pixels() const { return pixels_; }

    void drawCircle(float x, float y, float radius, Colour colour);
    void drawBox(float x1, float y1, float x2, float y2, Colour colour);
    void drawFilledBox(float x1, float y1, float x2, float y2, Colour colour);

    Colour readPoint(float x, float y) const {
        const int px = toPixel(x);
        const int py = toPixel(y);
        if (px < 0 || py < 0 || px >= rasterWidth_ || py >= rasterHeight_) {
            return outsideRaster;
        }
        return pixels_[static_cast<std::size_t>(py) * rasterWidth_ + px];
    }

    void setFillStyle(FillStyle style) { fillStyle_ = style; }
    void setFillColour(Colour colour) { fillColour_ = colour; }
    FillStyle fillStyle() const { return fillStyle_; }
    Colour fillColour() const { return fillColour_; }

    static int toPixel(float twips) { return static_cast<int>(std::floor(twips / twipsPerPixel)); }

    // The pixels painted since the last call, as one bounding rectangle, so that a view
    // repaints only that much.
    PixelArea takePaintedArea();

    // The pixels of `area` (which must lie within the raster), row by row.
    std::vector<Colour> copyArea(const PixelArea& area) const;
    // Puts pixels taken by copyArea back into `area`, whatever lies there now.
    void restoreArea(const PixelArea& area, std::span<const Colour> areaPixels);
    // Paints a whole raster of rasterWidth() x rasterHeight() pixels over this one. The raster
    // keeps its memory, which a view may share.
    void replacePixels(std::span<const Colour> pixels);

private:
    void fillPixels(int left, int top, int right, int bottom, Colour colour);

    float outerWidth_;
    float outerHeight_;
    int rasterWidth_;
    int rasterHeight_;
    std::vector<Colour> pixels_;
    PixelArea painted_;
    FillStyle fillStyle_ = FillStyle::Solid;
    Colour fillColour_ = backgroundColour;
};

} // namespace zumbrel
