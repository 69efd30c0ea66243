#pragma once

#include "base/spsc_queue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zumbrel {

// A doorbell another thread rings to wake the thread that serves an inbox: an eventfd that a
// poll (or the toolkit's socket notifier) watches. Ringing is one non-blocking write, done
// only when the bell is not already ringing, so a flood of messages costs one wake-up each
// time the consumer has caught up, and never makes the ringing thread wait.
class Doorbell {
public:
    Doorbell();
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // Any thread.
    void ring();
    // The consumer: silences the bell before it takes what came, so that a message that
    // arrives meanwhile rings it again.
    void answer();
    // The descriptor to watch for reading; -1 when the system gave none (then nobody is woken
    // and the consumer must look by itself).
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
    std::atomic<bool> ringing_{false};
};

// Carries fixed-size messages from one producer thread to one consumer thread without locks
// or allocation, counts those a full inbox refused, and rings its doorbell for each message
// that finds the consumer idle.
template <typename Message, std::size_t Capacity> class MessageInbox {
public:
    static constexpr std::size_t capacity = Capacity; // holds one less

    // Producer side.
    bool push(const Message& message) {
        if (!queue_.push(message)) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            doorbell_.ring();
            return false;
        }
        doorbell_.ring();
        return true;
    }

    // Consumer side.
    std::optional<Message> take() { return queue_.take(); }
    bool empty() const { return queue_.empty(); }
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

    Doorbell& doorbell() { return doorbell_; }

private:
    SpscQueue<Message, Capacity> queue_;
    std::atomic<std::uint64_t> dropped_{0};
    Doorbell doorbell_;
};

// A MIDI channel message of up to three bytes and when it was heard (steady nanoseconds, 0
// when not known).
struct ShortMidiMessage {
    std::int64_t nanos = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

using MidiMessageInbox = MessageInbox<ShortMidiMessage, 1024>;

} // namespace zumbrel
