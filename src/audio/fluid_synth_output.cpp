/*
 * Plays MIDI messages through a software synthesiser into a sound server's stream. A message is
 * stamped with its due time, or the present when none is set, and posted to the renderer; the
 * stream's callback then renders each block and interleaves it. openDefaultOutput must come first:
 * until it has connected, messages are dropped and drain returns at once.
 */
#include "audio/fluid_synth_output.h"

#include "pulse_stream.h"
#include "synth_renderer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace zumbrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto readyWaitLimit = std::chrono::milliseconds(300);
constexpr auto takenWaitLimit = std::chrono::milliseconds(100);
constexpr auto pollStep = std::chrono::milliseconds(1);
// Debian's General MIDI SoundFonts; the setup installs the first.
constexpr const char* noSoundFontLine =
    "no General MIDI SoundFont found (install the Debian package timgm6mb-soundfont): playing "
    "silently";
constexpr const char* noSoundServerLine = "no sound server: playing silently";

constexpr int limiterDelayFrames =
    static_cast<int>(FluidSynthOutput::sampleRate * SynthRenderer::lookaheadSeconds);

std::int64_t nanosOf(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// Returns when the condition holds or the limit has passed, without telling which; a caller that
// needs to know must check again.
template <typename Condition> void waitUntil(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
        std::this_thread::sleep_for(pollStep);
    }
}

} // namespace

struct FluidSynthOutput::Impl {
    Impl(std::string soundFontFile, LiveStreamTiming liveTiming)
        : soundFont(std::move(soundFontFile)), timing(liveTiming),
          renderer(
              RenderTiming{sampleRate, rendererLatency(timing.periodCount), timing.periodFrames}),
          stream(PulseStream::Format{sampleRate, timing.periodFrames, timing.periodCount,
                                     timing.maxPeriodCount},
                 [this](float* interleaved, int frames, std::int64_t now) {
                     renderInterleaved(interleaved, frames, now);
                 }) {}

    // The renderer places messages by the heard latency, less the limiter's own delay.
    int rendererLatency(int periods) const {
        // The limiter's look-ahead already delays the sound by limiterDelayFrames. Leaving that in
        // would count it twice, and messages would be placed wrongly by that much.
        return timing.heardLatencyFrames(periods) - limiterDelayFrames;
    }

    void renderInterleaved(float* interleaved, int frames, std::int64_t now) {
        const int periods = stream.bufferPeriods();
        // The stream's buffer may change in length while playing, so the renderer gets the new
        // latency before it places messages in this block.
        if (periods != latencyPeriods) {
            latencyPeriods = periods;
            renderer.setLatencyFrames(rendererLatency(periods));
        }
        renderer.render(left.data(), right.data(), frames, now);
        for (int i = 0; i < frames; ++i) {
            // Frame 3, for instance, goes to samples 6 (left) and 7 (right). Both buffers hold
            // periodFrames samples, so a block must not be longer than that.
            interleaved[2 * i] = left[static_cast<std::size_t>(i)];
            interleaved[2 * i + 1] = right[static_cast<std::size_t>(i)];
        }
        ready.store(true);
    }

    bool prepare() {
        if (!renderer.loadSoundFont(soundFont)) {
            if (soundFont.empty()) {
                std::fprintf(stderr, "%s\n", noSoundFontLine);
            } else {
                std::fprintf(stderr, "cannot load the SoundFont '%s': playing silently\n",
                             soundFont.c_str());
            }
            // Set on failure too, so that drain does not wait out its whole limit for a first
            // block that will not come.
            ready.store(true);
            return false;
        }
        return true;
    }

    std::string soundFont;
    // Members are initialised in this order: timing must stand before the renderer, the buffers
    // and the stream, which are all set up from it.
    LiveStreamTiming timing;
    SynthRenderer renderer;
    std::vector<float> left = std::vector<float>(static_cast<std::size_t>(timing.periodFrames));
    std::vector<float> right = std::vector<float>(static_cast<std::size_t>(timing.periodFrames));
    PulseStream stream;
    bool connected = false;
    bool opened = false;
    // Not atomic, unlike ready: setDueTime and sendShortMessage must be called from the same
    // thread or be synchronised by the caller.
    std::optional<DueTime> due;
    std::atomic<bool> ready{false};
    int latencyPeriods = timing.periodCount; // render thread only
};

FluidSynthOutput::FluidSynthOutput(std::string soundFont, LiveStreamTiming timing)
    : impl_(std::make_unique<Impl>(std::move(soundFont), timing)) {}

FluidSynthOutput::~FluidSynthOutput() {
    // The render thread uses the renderer, so it ends first.
    impl_->stream.stop();
}

void FluidSynthOutput::openDefaultOutput() {
    if (impl_->opened) {
        return;
    }
    // Set before connecting, so a failed attempt is not repeated and its message is printed once.
    impl_->opened = true;
    impl_->connected = impl_->stream.connect();
    if (!impl_->connected) {
        std::fprintf(stderr, "%s\n", noSoundServerLine);
        return;
    }
    // The callback holds a plain pointer to Impl, which stays valid because the destructor stops
    // the stream before Impl is destroyed.
    impl_->stream.start([impl = impl_.get()] { return impl->prepare(); });
}

void FluidSynthOutput::sendShortMessage(std::uint32_t message) {
    if (!impl_->connected) {
        return;
    }
    impl_->renderer.post({nanosOf(impl_->due.value_or(Clock::now())), message});
}

void FluidSynthOutput::setDueTime(std::optional<DueTime> due) {
    impl_->due = due;
}

bool FluidSynthOutput::hasAudioDriver() const {
    return impl_->connected;
}

// True after the first rendered block, but also after a failed SoundFont load, so it does not mean
// that sound can be heard.
bool FluidSynthOutput::isReady() const {
    return impl_->ready.load();
}

bool FluidSynthOutput::isRealtime() const {
    return impl_->stream.realtime();
}

FluidSynthOutput::Counters FluidSynthOutput::counters() const {
    // Read once, so that the period count and the latency reported with it belong together.
    const int periods = impl_->stream.bufferPeriods();
    return {impl_->stream.underruns(),
            impl_->renderer.lateMessages(),
            impl_->renderer.droppedMessages(),
            impl_->renderer.relocks(),
            impl_->renderer.renderedFrames(),
            periods,
            impl_->timing.heardLatencyFrames(periods)};
}

// Blocks the caller in stages: until the output is ready, until the renderer has caught up, and
// until the buffered sound has played. The first two have limits, so a stalled server cannot hold
// up the exit there.
void FluidSynthOutput::drain() {
    if (!impl_->connected) {
        return;
    }
    waitUntil([this] { return isReady(); }, readyWaitLimit);
    if (!impl_->stream.playing()) {
        return;
    }
    waitUntil([this] { return impl_->renderer.caughtUp(); }, takenWaitLimit);
    // The last message is heard the latency after it was sent; allow that twice over.
    const int frames = 2 * impl_->timing.heardLatencyFrames(impl_->stream.bufferPeriods());
    // At 48,000 frames a second, 4,800 frames would give 100,000 microseconds. The LL keeps the
    // product in 64 bits; a 32-bit int would overflow from 2,148 frames.
    std::this_thread::sleep_for(std::chrono::microseconds(1'000'000LL * frames / sampleRate));
}

} // namespace zumbrel
