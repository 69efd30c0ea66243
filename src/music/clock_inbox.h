#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zumbrel {

// A real-time message heard on a MIDI input (clock, Start, Continue or Stop) and the
// steady-clock moment of its frame, in nanoseconds.
struct HeardClockMessage {
    std::int64_t nanos = 0;
    std::uint8_t status = 0;
};

// Carries the real-time messages of a MIDI input from the sound server's thread (one producer)
// to the window's thread (one consumer) without locks or allocation: the producer never waits.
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
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) & mask;
        if (next == head_.load(std::memory_order_acquire)) {
            overflows_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[tail] = message;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side: the oldest message, taken out.
    std::optional<HeardClockMessage> pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        const HeardClockMessage message = slots_[head];
        head_.store((head + 1) & mask, std::memory_order_release);
        return message;
    }

    std::uint64_t overflows() const { return overflows_.load(std::memory_order_relaxed); }

    // Either side.
    void setPort(Port port) { port_.store(port, std::memory_order_release); }
    Port port() const { return port_.load(std::memory_order_acquire); }

private:
    static_assert((capacity & (capacity - 1)) == 0, "the capacity must be a power of two");
    static constexpr std::size_t mask = capacity - 1;
    std::array<HeardClockMessage, capacity> slots_{};
    // Apart, so that the two threads do not share a cache line.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    std::atomic<std::uint64_t> overflows_{0};
    std::atomic<Port> port_{Port::unknown};
};

} // namespace zumbrel
