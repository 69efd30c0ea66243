#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace zumbrel {

// Carries items from one producer thread to one consumer thread without locks or allocation,
// so that neither side ever waits: the sound server's thread hands over what a MIDI input
// heard, the event loop hands scheduled messages to the audio thread. Holds `Capacity - 1`
// items; an item offered to a full queue is refused.
template <typename Item, std::size_t Capacity> class SpscQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity must be a power of two");

public:
    static constexpr std::size_t capacity = Capacity;

    // Producer side.
    bool push(const Item& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) & mask;
        if (next == head_.load(std::memory_order_acquire)) {
            return false;
        }
        slots_[tail] = item;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side: the oldest item, left in the queue.
    std::optional<Item> front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        return slots_[head];
    }

    // Consumer side: drops the oldest item; only after front() has returned one.
    void pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        head_.store((head + 1) & mask, std::memory_order_release);
    }

    // Consumer side: the oldest item, taken out.
    std::optional<Item> take() {
        std::optional<Item> item = front();
        if (item) {
            pop();
        }
        return item;
    }

    // Either side; exact only when the other side is idle.
    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    static constexpr std::size_t mask = Capacity - 1;
    std::array<Item, Capacity> slots_{};
    // Apart, so that the two threads do not share a cache line.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace zumbrel
