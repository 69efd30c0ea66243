#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zumbrel {

// Hands short messages from the event thread to a player that becomes ready later (the
// synthesiser, once its SoundFont is in). Until then messages are kept in order; open()
// plays them and from then on every message is played at once, without taking a lock.
class MessageHandoff {
public:
    using Player = std::function<void(std::uint32_t)>;

    // Messages beyond `limit` that arrive before open() are dropped.
    MessageHandoff(Player player, std::size_t limit);

    void offer(std::uint32_t message);
    // Plays everything kept so far, in order, then lets later messages straight through.
    void open();
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    // Waits until open() has run or the timeout has passed; true when open.
    bool waitOpen(std::chrono::milliseconds timeout);

    std::size_t keptCount() const;

private:
    Player player_;
    std::size_t limit_;
    std::atomic<bool> open_{false};
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    std::vector<std::uint32_t> kept_;
};

} // namespace zumbrel
