#include "audio/synth_engine.h"
#include "audio/synth_renderer.h"
#include "synth_rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace zumbrel {
namespace {

constexpr double rate = 48000.0;
constexpr int latency = 352;
constexpr int block = 128;
constexpr std::int64_t clockStart = 5'000'000'000; // any steady-clock reading
constexpr std::uint32_t pianoNote = 0x90 | (60 << 8) | (110 << 16);
constexpr std::uint32_t pianoNoteOff = 0x80 | (60 << 8) | (64 << 16);

std::int64_t nanosOfFrames(double frames) {
    return static_cast<std::int64_t>(std::llround(frames * 1e9 / rate));
}

// A renderer asked for blocks by a clock that the test moves: in step with the frames, or
// with a stall.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.loadSoundFont(testing::testSoundFont))
            << "no General MIDI SoundFont installed: nothing to judge";
        renderer.setMessageTap(
            [this](std::uint32_t word, std::int64_t frame) { applied.emplace_back(word, frame); });
    }

    // Renders `frames` more frames on a clock in step with them; returns the left channel.
    std::vector<float> renderFrames(int frames) {
        std::vector<float> left, right(block);
        for (int done = 0; done < frames; done += block) {
            left.resize(left.size() + block);
            renderer.render(left.data() + left.size() - block, right.data(), block, clockNanos);
            clockNanos += nanosOfFrames(block);
        }
        return left;
    }

    // The steady-clock time whose messages land on frame `frame` under the first lock.
    static std::int64_t dueForFrame(std::int64_t frame) {
        return clockStart + nanosOfFrames(static_cast<double>(frame - latency));
    }

    SynthEngine engine{rate};
    SynthRenderer renderer{engine, RenderTiming{rate, latency, 256}};
    std::int64_t clockNanos = clockStart;
    std::vector<std::pair<std::uint32_t, std::int64_t>> applied;
};

class NoteOnsetTest : public RendererTest, public ::testing::WithParamInterface<std::int64_t> {};

// Below -140 dBFS: what the synthesiser gives before any note is played.
constexpr float silentDust = 1e-7f;

// Frames from a note's frame to its first sounding sample at the output.
std::int64_t onsetAfter(SynthRenderer& renderer, std::int64_t frame,
                        const std::vector<float>& output) {
    std::int64_t onset = 0;
    while (onset < static_cast<std::int64_t>(output.size()) &&
           std::fabs(output[static_cast<std::size_t>(onset)]) < silentDust) {
        ++onset;
    }
    return onset - frame - renderer.delayFrames();
}

// FluidSynth starts a note at its next 64-frame block, and the piano's sample itself may open
// with a few frames of silence: a note placed on a block boundary gives that lag, and a note
// anywhere else may add up to 63 frames to it, never less.
TEST_P(NoteOnsetTest, StartsSoundingWithin64FramesOfItsFrame) {
    const std::int64_t frame = GetParam();
    renderer.post({dueForFrame(frame), pianoNote});
    const std::int64_t lag =
        onsetAfter(renderer, frame, renderFrames(static_cast<int>(frame) + 4096));

    SynthEngine onBlockEngine{rate};
    SynthRenderer onBlock{onBlockEngine, RenderTiming{rate, latency, 256}};
    ASSERT_TRUE(onBlockEngine.loadSoundFont(testing::testSoundFont));
    std::vector<float> left(4096), right(4096);
    onBlock.post({clockStart + nanosOfFrames(1024 - latency), pianoNote});
    for (int done = 0; done < 4096; done += block) {
        onBlock.render(left.data() + done, right.data(), block, clockStart + nanosOfFrames(done));
    }
    const std::int64_t sampleLag = onsetAfter(onBlock, 1024, left);
    EXPECT_LT(sampleLag, 16);

    EXPECT_GE(lag, sampleLag);
    EXPECT_LT(lag, sampleLag + 64);
    EXPECT_EQ(renderer.lateMessages(), 0U);
}

// Frames at a block edge, inside blocks and at odd places within FluidSynth's 64-frame steps.
INSTANTIATE_TEST_SUITE_P(Frames, NoteOnsetTest,
                         ::testing::Values(latency, 1024, 1025, 1087, 2000, 4799));

TEST_F(RendererTest, AppliesMessagesInOrderEachOnItsFrame) {
    const std::vector<std::pair<std::uint32_t, std::int64_t>> sent{
        {pianoNote, 500}, {0xC0 | (40 << 8), 777}, {pianoNoteOff, 777}, {pianoNote, 1300}};
    for (const auto& [word, frame] : sent) {
        renderer.post({dueForFrame(frame), word});
    }
    renderFrames(2048);
    EXPECT_EQ(applied, sent);
    EXPECT_EQ(renderer.lateMessages(), 0U);
}

// Sent while the output was still starting up, long overdue by the first block: played at
// once they would come in a burst. The note is dropped; the program change still counts.
TEST_F(RendererTest, SkipsTheNotesThatFellDueBeforeTheFirstBlock) {
    renderer.post({clockStart - 2'000'000'000, 0xC0 | (16 << 8)});
    renderer.post({clockStart - 1'000'000'000, pianoNote});
    const std::vector<float> output = renderFrames(block * 16);
    const std::vector<std::pair<std::uint32_t, std::int64_t>> expected{{0xC0 | (16 << 8), 0}};
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(renderer.lateMessages(), 0U);
    EXPECT_EQ(renderer.takenMessages(), 2U);
    for (float sample : output) {
        ASSERT_LT(std::fabs(sample), silentDust);
    }
}

// A message sent late (its sender woke late) plays at once, however late, and is counted.
TEST_F(RendererTest, PlaysALateMessageAtOnceAndCountsIt) {
    renderFrames(4096);
    // Due so long ago that its frame has been rendered already.
    renderer.post({clockNanos - 100'000'000, pianoNote});
    const std::vector<float> output = renderFrames(block * 4);
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied[0].second, 4096);
    EXPECT_EQ(renderer.lateMessages(), 1U);
    EXPECT_GT(std::fabs(output[static_cast<std::size_t>(renderer.delayFrames() + 64)]), 0.0f);
}

// Where a message due at `dueForFrame(frame)` landed, once rendered.
std::int64_t landedFrame(const std::vector<std::pair<std::uint32_t, std::int64_t>>& applied) {
    return applied.empty() ? -1 : applied.back().second;
}

TEST_F(RendererTest, KeepsTheMappingThroughSmallJitter) {
    renderFrames(2048);
    clockNanos += nanosOfFrames(200); // a late wake-up, within the period
    renderFrames(512);
    clockNanos -= nanosOfFrames(400); // and an early one
    renderFrames(512);
    clockNanos += nanosOfFrames(200);
    EXPECT_EQ(renderer.relocks(), 0U);
    renderer.post({dueForFrame(3500), pianoNote});
    renderFrames(1024);
    // The jitter is followed only as fast as a card could drift: the note stays in its place.
    EXPECT_NEAR(static_cast<double>(landedFrame(applied)), 3500.0, 1.0);
}

TEST_F(RendererTest, IgnoresASingleWildReadingOfTheClock) {
    renderFrames(2048);
    clockNanos += 100'000'000; // one block stamped far off, as by a server catching up
    renderFrames(block);
    clockNanos -= 100'000'000;
    renderFrames(1024);
    EXPECT_EQ(renderer.relocks(), 0U);
    renderer.post({dueForFrame(4000), pianoNote});
    renderFrames(1024);
    EXPECT_NEAR(static_cast<double>(landedFrame(applied)), 4000.0, 4.0);
}

TEST_F(RendererTest, FollowsASoundCardClockThatDrifts) {
    // The card runs 80 ppm fast against the steady clock: after 75 s the two are 6 ms (288
    // frames) apart, more than a re-lock's distance, yet the mapping has moved along.
    constexpr double drift = 1.00008;
    std::vector<float> left(block), right(block);
    double cardNanos = static_cast<double>(clockStart);
    for (int done = 0; done < 75 * static_cast<int>(rate); done += block) {
        renderer.render(left.data(), right.data(), block, std::llround(cardNanos));
        cardNanos += static_cast<double>(nanosOfFrames(block)) / drift;
    }
    const std::int64_t rendered = renderer.renderedFrames();
    const auto now = static_cast<std::int64_t>(cardNanos);
    renderer.post({now + nanosOfFrames(256), pianoNote});
    renderer.render(left.data(), right.data(), block, now);
    for (int i = 0; i < 8; ++i) {
        renderer.render(left.data(), right.data(), block, now + nanosOfFrames((i + 1) * block));
    }
    EXPECT_EQ(renderer.relocks(), 0U);
    EXPECT_NEAR(static_cast<double>(landedFrame(applied)),
                static_cast<double>(rendered + 256 + latency), 8.0);
}

// What fell due while the render thread stood still is far overdue once the mapping re-locks:
// the note is dropped, not played in a burst with what follows.
TEST_F(RendererTest, DropsTheNotesThatFellDueWhileTheStreamStoodStill) {
    renderFrames(2048);
    const std::int64_t stalledAt = clockNanos;
    clockNanos += 200'000'000; // no block for 200 ms
    renderer.post({stalledAt + 150'000'000, pianoNote});
    renderer.post({stalledAt + 150'000'000, 0xC0 | (16 << 8)});
    renderFrames(4096);
    // Taken with the block that re-locks, once the clock has disagreed for 1,024 frames.
    const std::vector<std::pair<std::uint32_t, std::int64_t>> expected{
        {0xC0 | (16 << 8), 2048 + 1024 - block}};
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(renderer.relocks(), 1U);
    EXPECT_EQ(renderer.lateMessages(), 0U);
}

// Just after an underrun the server's reports of the latency waver by tens of milliseconds
// while the frames go on being heard when due: a reading the driver does not trust moves
// nothing.
TEST_F(RendererTest, AReadingTheDriverDoesNotTrustMovesNothing) {
    renderFrames(2048);
    std::vector<float> left(block), right(block);
    for (int done = 0; done < 8192; done += block) {
        renderer.render(left.data(), right.data(), block,
                        clockNanos + (done % 1024 == 0 ? 90'000'000 : -90'000'000), false);
        clockNanos += nanosOfFrames(block);
    }
    EXPECT_EQ(renderer.relocks(), 0U);
    renderer.post({dueForFrame(12000), pianoNote});
    renderFrames(4096);
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied[0].second, 12000);
}

// An idle sink that slept for two seconds before asking for the next block: a note sent as it
// woke is played on time on the new mapping, not judged overdue on the old one.
TEST_F(RendererTest, TakesTheClockAtOnceAfterTheStreamSleptForSeconds) {
    renderFrames(2048);
    clockNanos += 2'000'000'000;
    renderer.post({clockNanos + 10'000'000, pianoNote});
    renderFrames(4096);
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied[0].second, 2048 + 480 + latency);
    EXPECT_EQ(renderer.relocks(), 1U);
    EXPECT_EQ(renderer.lateMessages(), 0U);
}

TEST_F(RendererTest, RelocksAfterAStallInsteadOfDrifting) {
    renderFrames(2048);
    // The render thread was held up for 100 ms: the clock moved on, the frames did not.
    clockNanos += 100'000'000;
    const std::int64_t resumedAt = clockNanos;
    renderFrames(1024);
    EXPECT_EQ(renderer.relocks(), 1U);
    // Due 30 ms after the stall: it lands the latency after that, counted from the frame at
    // which rendering resumed, not 100 ms later as under the old mapping.
    renderer.post({resumedAt + 30'000'000, pianoNote});
    renderFrames(4096);
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied[0].second, 2048 + 1440 + latency);
    EXPECT_EQ(renderer.lateMessages(), 0U);
}

TEST_F(RendererTest, ASmoothedClockRelocksOnTheFirstBlockThatDisagrees) {
    // JACK's cycle times: a cycle the server skipped is real, not a wild reading.
    SynthRenderer smoothed{engine, RenderTiming{.sampleRate = rate,
                                                .latencyFrames = latency,
                                                .relockFrames = 32,
                                                .relockAfterFrames = 0}};
    std::vector<float> left(block), right(block);
    smoothed.render(left.data(), right.data(), block, clockStart);
    smoothed.render(left.data(), right.data(), block, clockStart + nanosOfFrames(2 * block));
    EXPECT_EQ(smoothed.relocks(), 1U);
}

// JACK's cycle times: the server's own smoothed estimate, which every client shares. Each is
// taken exactly (a stamp a few frames off is the estimate moving, not noise to be smoothed),
// the end stamp gives the frames their length, and the latency stays a length of time.
class ExactStampsTest : public RendererTest {
protected:
    SynthRenderer exact{engine, RenderTiming{.sampleRate = rate,
                                             .latencyFrames = latency,
                                             .relockFrames = 32,
                                             .relockAfterFrames = 0,
                                             .exactStamps = true}};
    std::vector<std::pair<std::uint32_t, std::int64_t>> landed;
    std::vector<float> left = std::vector<float>(block), right = std::vector<float>(block);

    void SetUp() override {
        RendererTest::SetUp();
        exact.setMessageTap(
            [this](std::uint32_t word, std::int64_t frame) { landed.emplace_back(word, frame); });
    }
    // A block stamped at `start` whose next block starts at `end`.
    void renderBlock(std::int64_t start, std::int64_t end) {
        exact.render(left.data(), right.data(), block, start, true, end);
    }
    const int delay = exact.delayFrames();
};

TEST_F(ExactStampsTest, TakesEachStampAsItComes) {
    renderBlock(clockStart, clockStart + nanosOfFrames(block));
    // The server's estimate moved 20 frames, less than a re-lock's distance: followed at once.
    const std::int64_t moved = clockStart + nanosOfFrames(block + 20);
    renderBlock(moved, moved + nanosOfFrames(block));
    exact.post({moved + nanosOfFrames(300 - latency), pianoNote});
    for (int i = 1; i < 8; ++i) {
        renderBlock(moved + nanosOfFrames(i * block), moved + nanosOfFrames((i + 1) * block));
    }
    ASSERT_EQ(landed.size(), 1U);
    EXPECT_EQ(landed[0].second, block + 300);
    EXPECT_EQ(exact.relocks(), 0U);
}

TEST_F(ExactStampsTest, GivesTheFramesTheLengthTheServerGivesThem) {
    // Frames 10 % longer than nominal, as the server's estimate has it while it settles.
    const auto longBlock = [](int blocks) { return nanosOfFrames(1.1 * blocks * block); };
    renderBlock(clockStart, clockStart + longBlock(1));
    // Due so that, with the latency a length of time and the limiter's delay a number of
    // frames, its sound leaves the limiter at the server's time of frame 600.
    const double latencyNanos = static_cast<double>(nanosOfFrames(latency + delay));
    const auto due = clockStart + nanosOfFrames(1.1 * 600) - std::llround(latencyNanos);
    exact.post({due, pianoNote});
    for (int i = 1; i < 8; ++i) {
        renderBlock(clockStart + longBlock(i), clockStart + longBlock(i + 1));
    }
    ASSERT_EQ(landed.size(), 1U);
    EXPECT_NEAR(static_cast<double>(landed[0].second + delay), 600.0, 1.0);
}

TEST_F(ExactStampsTest, CountsAJumpAsARelock) {
    renderBlock(clockStart, clockStart + nanosOfFrames(block));
    // A cycle the server skipped: the next block comes a whole block later than expected.
    const std::int64_t jumped = clockStart + nanosOfFrames(3 * block);
    renderBlock(jumped, jumped + nanosOfFrames(block));
    EXPECT_EQ(exact.relocks(), 1U);
    EXPECT_TRUE(exact.lockedLastBlock());
}

TEST_F(RendererTest, ALongerLatencyMovesWaitingMessagesLater) {
    renderFrames(1024);
    renderer.post({dueForFrame(1500), pianoNote});
    renderer.post({dueForFrame(1600), pianoNoteOff});
    renderer.setLatencyFrames(latency + 256); // the stream's buffer grew by a period
    renderFrames(2048);
    const std::vector<std::pair<std::uint32_t, std::int64_t>> expected{{pianoNote, 1500 + 256},
                                                                       {pianoNoteOff, 1600 + 256}};
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(renderer.lateMessages(), 0U);
}

// The stream's buffer grew: every frame from now on is heard a period later, and so its stamps
// say. The mapping moves with the buffer at once, neither re-locking nor drifting, and a waiting
// message keeps its frame: with the latency a period longer, it is heard that much later.
TEST_F(RendererTest, ALongerBufferMovesTheTimeLineWithIt) {
    renderFrames(2048);
    renderer.post({dueForFrame(3000), pianoNote});
    renderer.setLatencyFrames(latency + 256);
    renderer.delayTimeline(256);
    clockNanos += nanosOfFrames(256);
    renderFrames(2048);
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied[0].second, 3000);
    EXPECT_EQ(renderer.relocks(), 0U);
    renderer.post({clockNanos + nanosOfFrames(100), pianoNote});
    renderFrames(2048);
    ASSERT_EQ(applied.size(), 2U);
    EXPECT_NEAR(static_cast<double>(applied[1].second), 4096.0 + 100 + latency + 256, 1.0);
}

// The loudest single piano note stays below the ceiling: the limiter leaves it untouched, so
// the renderer's output is the synthesiser's own without its constant part, only delayed.
TEST_F(RendererTest, LeavesASinglePianoNoteUnchanged) {
    constexpr std::uint32_t loudestNote = 0x90 | (72 << 8) | (127 << 16);
    constexpr int onBlock = 384; // a multiple of FluidSynth's 64 frames, as the engine's start
    renderer.post({dueForFrame(onBlock), loudestNote});
    const std::vector<float> output = renderFrames(48000);

    SynthEngine reference(rate);
    ASSERT_TRUE(reference.loadSoundFont(testing::testSoundFont));
    std::vector<float> left(48000), right(48000);
    reference.render(left.data(), right.data(), onBlock);
    reference.play(loudestNote);
    reference.render(left.data() + onBlock, right.data() + onBlock, 48000 - onBlock);
    DcBlocker(rate).process(left.data(), right.data(), 48000);

    const auto shift = static_cast<std::size_t>(renderer.delayFrames());
    double peak = 0.0;
    for (std::size_t i = 0; i + shift < output.size(); ++i) {
        ASSERT_EQ(output[i + shift], left[i]) << "frame " << i;
        peak = std::max(peak, double{std::fabs(left[i])});
    }
    EXPECT_GT(peak, 0.1);
}

// Records what it is given, in order.
class RecordingSource final : public SoundSource {
public:
    void play(std::uint32_t word) override { played.push_back(word); }
    void render(float*, float*, int) override {}
    void skip(std::uint32_t word) override { skipped.push_back(word); }
    std::vector<std::uint32_t> played;
    std::vector<std::uint32_t> skipped;
};

TEST(SynthRendererQueue, RefusesAndCountsMessagesBeyondItsCapacity) {
    RecordingSource source;
    SynthRenderer renderer{source, RenderTiming{rate, latency, 256}};
    for (std::size_t i = 0; i + 1 < SynthRenderer::queueCapacity; ++i) {
        ASSERT_TRUE(renderer.post({-1'000'000'000, pianoNote}));
    }
    EXPECT_FALSE(renderer.post({-1'000'000'000, pianoNote}));
    EXPECT_EQ(renderer.droppedMessages(), 1U);
    std::vector<float> left(block), right(block);
    renderer.render(left.data(), right.data(), block, 0);
    EXPECT_EQ(renderer.takenMessages(), SynthRenderer::queueCapacity - 1);
    EXPECT_TRUE(renderer.post({0, pianoNote}));
}

// While no stream runs, what falls due is taken off unheard, in order; what is not due yet
// stays for the stream to come.
TEST(SynthRendererQueue, TakesWhatFallsDueWhileNothingRendersOffUnheard) {
    RecordingSource source;
    SynthRenderer renderer{source, RenderTiming{rate, latency, 256}};
    renderer.post({100, pianoNote});
    renderer.post({200, 0xC1 | (40 << 8)});
    renderer.post({5'000, pianoNote});
    renderer.skipUntil(1'000);
    EXPECT_EQ(source.skipped, (std::vector<std::uint32_t>{pianoNote, 0xC1 | (40 << 8)}));
    EXPECT_TRUE(source.played.empty());
    EXPECT_EQ(renderer.takenMessages(), 2U);
}

// A pause is what a longer buffer may wait for: silence with nothing played.
TEST(SynthRendererQueue, CountsTheQuietFramesAtTheEndOfWhatWasRendered) {
    RecordingSource source;
    SynthRenderer renderer{source, RenderTiming{rate, 0, 256}};
    std::vector<float> left(block), right(block);
    renderer.render(left.data(), right.data(), block, 0);
    renderer.render(left.data(), right.data(), block, nanosOfFrames(block));
    EXPECT_EQ(renderer.quietFrames(), 2 * block);
    renderer.post({nanosOfFrames(2 * block + 10), pianoNote});
    renderer.render(left.data(), right.data(), block, nanosOfFrames(2 * block));
    EXPECT_EQ(renderer.quietFrames(), 0) << "a message was played";
    renderer.render(left.data(), right.data(), block, nanosOfFrames(3 * block));
    EXPECT_EQ(renderer.quietFrames(), block);
}

} // namespace
} // namespace zumbrel
