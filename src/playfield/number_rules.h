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

// The remainder in 0 .. divisor - 1 whatever the sign of value. A ball can end a tick a little
// past the left edge (it reverses on a hit ahead and then moves its full step back), and a table
// index taken from its x must still name an existing row.
inline std::int64_t nonNegativeRemainder(std::int64_t value, std::int64_t divisor) {
    const std::int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

} // namespace zumbrel
