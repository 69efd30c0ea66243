#pragma once

#include "form/captions.h"
#include "form/layout.h"
#include "music/music_state.h"
#include "playfield/ball.h"
#include "playfield/colour.h"
#include "playfield/playfield.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zumbrel {

struct IntroLabelState {
    bool visible = true;
    TextAlignment alignment = TextAlignment::Left;
    double fontPoints = 13.5;

    bool operator==(const IntroLabelState&) const = default;
};

struct TimerState {
    bool enabled = false;
    std::int32_t interval = 50; // milliseconds; 0 gives no ticks

    bool operator==(const TimerState&) const = default;
};

// Everything the toy goes on from: the playfield as pixels, every ball record, the shared
// musical state, every control's setting and caption, and the random sequence's position.
// Restoring it gives the same future, tick for tick.
struct SceneState {
    int rasterWidth = 0;
    int rasterHeight = 0;
    std::vector<Colour> pixels; // row-major, rasterWidth per row
    FillStyle fillStyle = FillStyle::Solid;
    Colour fillColour = backgroundColour;
    bool ballsDrawn = false; // the balls' discs lie on the raster (after a tick, until Clear)

    std::array<Ball, 3> voices{}; // voice balls 1 to 3
    Ball conductor{};
    MusicState music;
    int selectedScale = 1;
    TimerState timer;
    IntroLabelState introLabel;
    std::int16_t introClicks = 0;
    FormCaptions captions;
    std::uint64_t randomDraws = 0;

    bool operator==(const SceneState&) const = default;
};

} // namespace zumbrel
