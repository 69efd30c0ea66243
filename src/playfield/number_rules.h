#pragma once

#include <cmath>
#include <cstdint>

namespace zumbrel {

// Real-to-integer conversion of the toy: nearest, ties to even. std::nearbyint honours the
// current rounding mode, which nothing in the program changes from round-to-nearest.
inline std::int64_t roundHalfEven(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value));
}

inline std::int16_t roundToInt16(double value) {
    return static_cast<std::int16_t>(roundHalfEven(value));
}

// 16-bit signed arithmetic wraps like the toy's integer type.
inline std::int16_t toInt16(std::int64_t value) {
    return static_cast<std::int16_t>(value);
}

} // namespace zumbrel
