#pragma once

#include "base/spsc_queue.h"

#include <cstddef>
#include <cstdint>

namespace zumbrel {

// A short message with the steady-clock moment it is due, in nanoseconds.
struct ScheduledMessage {
    std::int64_t dueNanos = 0;
    std::uint32_t word = 0;
};

// Scheduled messages from the event loop to the audio thread, which never waits on it.
template <std::size_t Capacity> using MessageQueue = SpscQueue<ScheduledMessage, Capacity>;

} // namespace zumbrel
