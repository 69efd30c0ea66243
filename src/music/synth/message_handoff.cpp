/*
 * Keeps messages under a mutex until open() has replayed them, then lets offer() go straight to
 * the player on the strength of one atomic flag.
 */
#include "message_handoff.h"

#include <utility>

namespace zumbrel {

MessageHandoff::MessageHandoff(Player player, std::size_t limit)
    : player_(std::move(player)), limit_(limit) {}

void MessageHandoff::offer(std::uint32_t message) {
    if (!open_.load(std::memory_order_acquire)) {
        std::lock_guard lock(mutex_);
        // Checked again under the lock: open() may have replayed and opened meanwhile, and
        // a message kept now would never be played.
        if (!open_.load(std::memory_order_relaxed)) {
            if (kept_.size() < limit_) {
                kept_.push_back(message);
            }
            return;
        }
    }
    player_(message);
}

void MessageHandoff::open() {
    std::lock_guard lock(mutex_);
    if (open_.load(std::memory_order_relaxed)) {
        return;
    }
    for (std::uint32_t message : kept_) {
        player_(message);
    }
    kept_.clear();
    kept_.shrink_to_fit();
    // The flag goes up only after the replay, so an offer() arriving meanwhile waits on the mutex
    // and its message follows the kept ones. Raised earlier, it would let new messages overtake
    // them.
    open_.store(true, std::memory_order_release);
    opened_.notify_all();
}

bool MessageHandoff::waitOpen(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, timeout,
                            [this] { return open_.load(std::memory_order_relaxed); });
}

std::size_t MessageHandoff::keptCount() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

} // namespace zumbrel
