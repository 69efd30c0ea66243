#pragma once

#include <cstdint>

namespace zumbrel {

// Colour value 0x00BBGGRR; -1 is what a point outside the playfield reads and equals no colour.
using Colour = std::int32_t;

constexpr Colour rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

constexpr Colour backgroundColour = 0;
constexpr Colour outsideRaster = -1;

constexpr Colour red = rgb(255, 0, 0);
constexpr Colour green = rgb(0, 255, 0);
constexpr Colour cyan = rgb(0, 255, 255);
constexpr Colour white = rgb(255, 255, 255);

// The largest value a colour can hold: white.
constexpr Colour largestColour = white;

} // namespace zumbrel
