#pragma once

#include <cstdint>

namespace zumbrel {

// A packed short message and when it was sent, in milliseconds from the session's start.
struct TimedMessage {
    std::int64_t time = 0;
    std::uint32_t word = 0;
};

} // namespace zumbrel
