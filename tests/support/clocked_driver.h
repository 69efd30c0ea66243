#pragma once

#include "audio/audio_driver.h"
#include "time/steady_time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zumbrel::testing {

// A sound card of the tests' own: renders a block every period on the serving thread, at the
// pace of real time, each stamped as heard two periods later, and keeps what it was given;
// periods it was too late for are lost, as on a card. A test can make its server unreachable,
// lose it while playing, or have it come back.
class ClockedDriver final : public AudioDriver {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int periodFrames = 256;

    explicit ClockedDriver(bool reachable = true) : reachable_(reachable) {}

    Ended serve(Client& client) override {
        serves_.fetch_add(1);
        if (!reachable_.load()) {
            client.waiting();
            return stopping_.load() ? Ended::stopped : Ended::noServer;
        }
        lost_.store(false);
        client.serverReached();
        std::vector<float> left(periodFrames), right(periodFrames);
        auto next = std::chrono::steady_clock::now();
        while (!stopping_.load() && !lost_.load()) {
            AudioBlock block;
            block.left = left.data();
            block.right = right.data();
            block.frames = periodFrames;
            block.stampNanos = steadyNanosNow() + nanosOfFrames(2 * periodFrames, sampleRate);
            block.renderedEarlyNanos = renderedEarly_.load();
            block.timing = timing();
            client.renderBlock(block);
            {
                const std::lock_guard lock(mutex_);
                heard_.insert(heard_.end(), left.begin(), left.end());
            }
            blocks_.fetch_add(1);
            const auto period = std::chrono::nanoseconds(nanosOfFrames(periodFrames, sampleRate));
            next += period;
            // A card does not wait for a late client: the periods it missed are lost, and it
            // asks again one period on. Rendering them back to back instead would keep a
            // real-time thread from ever sleeping.
            if (const auto now = std::chrono::steady_clock::now(); next < now) {
                next = now + period;
            }
            std::this_thread::sleep_until(next);
        }
        return stopping_.load() ? Ended::stopped : Ended::serverGone;
    }
    void stop() override { stopping_.store(true); }
    const char* serverName() const override { return "the test's server"; }
    bool rendersOnServingThread() const override { return true; }
    DriverTiming timing() const override {
        return {sampleRate, periodFrames, 3 * periodFrames, 0, 256, 1024};
    }

    // Any thread.
    void setReachable(bool reachable) { reachable_.store(reachable); }
    // From now on each block says it is rendered this long before its stamp.
    void setRenderedEarly(std::chrono::nanoseconds early) { renderedEarly_.store(early.count()); }
    void loseServer() {
        reachable_.store(false);
        lost_.store(true);
    }
    int serves() const { return serves_.load(); }
    std::int64_t blocks() const { return blocks_.load(); }
    // The left channel heard so far, from sample `from` on.
    std::vector<float> heard(std::size_t from = 0) const {
        const std::lock_guard lock(mutex_);
        return {heard_.begin() + static_cast<std::ptrdiff_t>(std::min(from, heard_.size())),
                heard_.end()};
    }
    std::size_t heardFrames() const {
        const std::lock_guard lock(mutex_);
        return heard_.size();
    }

private:
    std::atomic<bool> reachable_;
    std::atomic<bool> lost_{false};
    std::atomic<std::int64_t> renderedEarly_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> serves_{0};
    std::atomic<std::int64_t> blocks_{0};
    mutable std::mutex mutex_;
    std::vector<float> heard_;
};

} // namespace zumbrel::testing
