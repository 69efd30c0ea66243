#pragma once

#include "base/spsc_queue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zumbrel {

// A real-time message heard on a MIDI input (clock, Start, Continue or Stop) and the moment of
// its frame, in nanoseconds, on the time line the output places its own messages on: the
// steady clock, or, under a sound server whose frames the output keeps to, a line through them
// that may run behind the steady clock for a while after the server stalled. `lineBehindNanos`
// says how far it ran behind when the message was read.
struct HeardClockMessage {
    std::int64_t nanos = 0;
    std::uint8_t status = 0;
    std::int64_t lineBehindNanos = 0;
};

// Carries the real-time messages of a MIDI input from the sound server's thread (one producer)
// to the session's thread (one consumer) without locks or allocation: the producer never waits.
// A message that finds the inbox full is dropped and counted. It also tells the consumer
// whether the input port is there.
class ClockInbox {
public:
    static constexpr std::size_t capacity = 1024; // a power of two; holds one less

    enum class Port {
        unknown,  // no server tried yet
        open,     // the input port is registered and read every cycle
        closed,   // the server went away, or the client was closed
        noServer, // the server could not be reached
    };

    // Producer side.
    bool push(const HeardClockMessage& message) {
        if (!queue_.push(message)) {
            overflows_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }

    // Consumer side: the oldest message, taken out.
    std::optional<HeardClockMessage> pop() { return queue_.take(); }

    std::uint64_t overflows() const { return overflows_.load(std::memory_order_relaxed); }

    // Either side.
    void setPort(Port port) { port_.store(port, std::memory_order_release); }
    Port port() const { return port_.load(std::memory_order_acquire); }

private:
    SpscQueue<HeardClockMessage, capacity> queue_;
    std::atomic<std::uint64_t> overflows_{0};
    std::atomic<Port> port_{Port::unknown};
};

} // namespace zumbrel
