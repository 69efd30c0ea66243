#pragma once

#include <cstdint>

namespace zumbrel {

// Mouse button codes of the handlers.
inline constexpr std::int16_t leftButton = 1;
inline constexpr std::int16_t rightButton = 2;
inline constexpr std::int16_t middleButton = 4;

// A mouse press on a control: the button code and the position in twips from the top-left of
// the control's inner area.
struct Press {
    std::int16_t button = leftButton;
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace zumbrel
