// Two threads on the live path's shared parts, as the program runs them: a sender posting
// messages and clocks, and a render thread taking them off in blocks (and, in between, as
// unheard while no stream runs). Every message must arrive once and in order. Built again
// under the thread sanitizer by scripts/thread_sanitize.sh, which reports any access the two
// threads share without ordering.
#include "audio/midi_port_schedule.h"
#include "audio/synth_renderer.h"
#include "base/midi_bytes.h"
#include "time/midi_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace zumbrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int block = 64;
constexpr std::uint32_t messageCount = 40'000;
constexpr std::uint32_t clockCount = 4'000;

std::int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Each word carries its sequence number above a status byte, so that order and loss show.
std::uint32_t wordOf(std::uint32_t sequence) {
    return sequence << 8 | 0x80;
}

class SequenceSource final : public SoundSource {
public:
    void play(std::uint32_t word) override { check(word); }
    void skip(std::uint32_t word) override { check(word); }
    void render(float*, float*, int) override {}

    std::uint32_t received = 0;
    std::uint32_t outOfOrder = 0;

private:
    void check(std::uint32_t word) {
        const std::uint32_t sequence = word >> 8;
        outOfOrder += sequence != received ? 1 : 0;
        received = sequence + 1;
    }
};

class CountingPort final : public MidiPortBlock {
public:
    bool write(int, const std::uint8_t* bytes, std::size_t size) override {
        clocks += size == 1 && bytes[0] == midi::timingClock ? 1 : 0;
        return true;
    }
    std::uint32_t clocks = 0;
};

TEST(QueueAndRenderer, EveryMessageArrivesOnceAndInOrderAcrossTwoThreads) {
    SequenceSource source;
    SynthRenderer renderer(source, RenderTiming{48000.0, 0, 256, 1024});
    MidiPortSchedule port;
    renderer.setMessageTap(
        [&port](std::uint32_t word, std::int64_t frame) { port.collect(word, frame); });
    std::atomic<bool> sent{false};
    std::uint32_t clocksPosted = 0;

    std::thread sender([&] {
        std::uint32_t clocks = 0;
        for (std::uint32_t sequence = 0; sequence < messageCount; ++sequence) {
            // A full queue refuses (and counts) the message: offered again until it fits.
            while (!renderer.post({nowNanos(), wordOf(sequence)})) {
                std::this_thread::yield();
            }
            if (sequence % 10 == 0 && clocks < clockCount) {
                port.postClock(nowNanos(), midi::timingClock);
                ++clocks;
            }
        }
        clocksPosted = clocks;
        sent.store(true, std::memory_order_release);
    });

    std::vector<float> left(block), right(block);
    CountingPort counted;
    std::int64_t frame = 0;
    for (int round = 0;; ++round) {
        const bool done = sent.load(std::memory_order_acquire);
        if (round % 50 == 49) {
            renderer.skipUntil(nowNanos()); // a moment without a stream
            port.skipUntil(nowNanos());
        } else {
            renderer.render(left.data(), right.data(), block, nowNanos());
            port.writeBlock(
                counted, frame, block,
                [&renderer](std::int64_t due) { return renderer.frameOf(due); },
                renderer.lockedLastBlock() ? renderer.skipLateFrames() : 0);
            frame += block;
        }
        if (done && renderer.takenMessages() == messageCount) {
            break;
        }
    }
    sender.join();

    EXPECT_EQ(source.received, messageCount);
    EXPECT_EQ(source.outOfOrder, 0U);
    renderer.skipUntil(nowNanos() + 1'000'000'000);
    port.skipUntil(nowNanos() + 1'000'000'000);
    EXPECT_EQ(counted.clocks + port.droppedClocks(), clocksPosted);
}

} // namespace
} // namespace zumbrel
