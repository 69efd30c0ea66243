#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zumbrel {

// A short message with the steady-clock moment it is due, in nanoseconds.
struct ScheduledMessage {
    std::int64_t dueNanos = 0;
    std::uint32_t word = 0;
};

// Carries scheduled messages from one producer thread (the event loop) to one consumer thread
// (the audio thread) without locks or allocation, so that the audio thread never waits.
// Holds `Capacity - 1` messages; a message offered to a full queue is refused.
template <std::size_t Capacity> class MessageQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity must be a power of two");

public:
    // Producer side.
    bool push(const ScheduledMessage& message) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) & mask;
        if (next == head_.load(std::memory_order_acquire)) {
            return false;
        }
        slots_[tail] = message;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side: the oldest message, left in the queue.
    std::optional<ScheduledMessage> front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        return slots_[head];
    }

    // Consumer side: drops the oldest message; only after front() has returned one.
    void pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        head_.store((head + 1) & mask, std::memory_order_release);
    }

    // Either side; exact only when the other side is idle.
    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    static constexpr std::size_t mask = Capacity - 1;
    std::array<ScheduledMessage, Capacity> slots_{};
    // Apart, so that the two threads do not share a cache line.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace zumbrel
