#pragma once

#include "music/midi_backend.h"
#include "session/stepped_clock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace zumbrel::testing {

// A MIDI output that keeps what the session tells it of its ticks (each one's due time and
// length, and when it ran on the test's clock) and of the transport, with the latencies a test
// gives it.
class TickRecorder final : public MidiBackend {
public:
    explicit TickRecorder(const SteppedClock& clock) : clock_(clock) {}

    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t) override {}
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override {
        dues.push_back(due);
        intervals.push_back(interval);
        ranAt.push_back(clock_.now());
        if (whileTicking) {
            whileTicking();
        }
    }
    void transportChanged(bool running, DueTime at) override {
        transport.push_back(running);
        transportAt.push_back(at);
    }
    std::optional<std::chrono::nanoseconds> outputLatency() const override { return output; }
    std::optional<std::chrono::nanoseconds> portLatency() const override { return port; }
    void keepToWallClock(bool keep) override { wallClock = keep; }

    std::optional<std::chrono::nanoseconds> output;
    std::optional<std::chrono::nanoseconds> port;
    std::vector<DueTime> dues;
    std::vector<std::chrono::nanoseconds> intervals;
    std::vector<SteppedClock::TimePoint> ranAt;
    std::vector<bool> transport;
    std::vector<DueTime> transportAt;
    bool wallClock = false;
    // Called in each tick, as news from another thread may come while it runs.
    std::function<void()> whileTicking;

private:
    const SteppedClock& clock_;
};

} // namespace zumbrel::testing
