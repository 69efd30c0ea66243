#include "audio/jack_output.h"

#include "message_queue.h"
#include "music/midi_clock.h"
#include "synth_renderer.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace zumbrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* clientName = "zumbrel";
// From due time to frame: one period for the process callback to come round, plus a margin
// for the event loop's own lateness in sending.
constexpr int latencyMarginFrames = 96;
constexpr std::size_t clockQueueCapacity = 1024;
// JACK's cycle times are a smoothed estimate, so the renderer can follow them closely: a cycle
// the server skipped or a drift of a few frames puts the time line right at once.
constexpr int relockFrames = 32;

std::int64_t nanosOf(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

void ignoreJackMessage(const char*) {}

struct PortEvent {
    std::int64_t frame = 0;
    std::uint32_t word = 0;
};

// The bytes a word takes on the MIDI port: 0 for a word MIDI cannot express.
std::size_t midiBytes(std::uint32_t word, std::array<jack_midi_data_t, 3>& bytes) {
    if (midi_clock::isRealtime(word)) {
        bytes[0] = static_cast<jack_midi_data_t>(word);
        return 1;
    }
    const ChannelMessage message = decodeShortMessage(word);
    if (!message.valid) {
        return 0;
    }
    bytes = {message.status, message.data1, message.data2};
    return 1 + static_cast<std::size_t>(message.dataBytes);
}

} // namespace

struct JackOutput::Impl {
    explicit Impl(JackOptions jackOptions) : options(std::move(jackOptions)) {}

    int process(jack_nframes_t frames) {
        auto* left = static_cast<float*>(jack_port_get_buffer(outLeft, frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(outRight, frames));
        void* midi = jack_port_get_buffer(midiOut, frames);
        jack_midi_clear_buffer(midi);
        if (!active.load(std::memory_order_acquire)) {
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
            return 0;
        }
        blockStart = renderer->renderedFrames();
        noteCount = 0;
        renderer->render(left, right, static_cast<int>(frames), cycleStartNanos());
        collectClocks(static_cast<std::int64_t>(frames));
        writeMidi(midi, frames);
        return 0;
    }

    // When this period's first frame is due, on the steady clock: JACK's own estimate, free of
    // the callback's wake-up jitter and aware of any cycle the server skipped.
    std::int64_t cycleStartNanos() const {
        jack_nframes_t frame = 0;
        jack_time_t start = 0;
        jack_time_t next = 0;
        float periodUsecs = 0.0f;
        if (jack_get_cycle_times(client, &frame, &start, &next, &periodUsecs) != 0) {
            return nanosOf(Clock::now());
        }
        return static_cast<std::int64_t>(start) * 1000 + jackToSteadyNanos;
    }

    // The renderer's tap: every message it applies, at its frame.
    void collectNote(std::uint32_t word, std::int64_t frame) {
        if (noteCount < notes.size()) {
            notes[noteCount++] = {frame, word};
        } else {
            wordsHandled.fetch_add(1, std::memory_order_release);
        }
    }

    void collectClocks(std::int64_t frames) {
        clockCount = 0;
        while (clockCount < clocks.size()) {
            const std::optional<ScheduledMessage> next = clockQueue.front();
            if (!next) {
                break;
            }
            const std::int64_t frame = renderer->frameOf(next->dueNanos);
            if (frame >= blockStart + frames) {
                break;
            }
            clocks[clockCount++] = {std::max(frame, blockStart), next->word};
            clockQueue.pop();
        }
    }

    // Notes and clocks join the events waiting for the port in frame order, as the port
    // requires. A period's MIDI buffer holds only so much (the Silence sweep is two thousand
    // messages): what does not fit goes out at the start of the next period.
    void writeMidi(void* midi, jack_nframes_t frames) {
        std::size_t n = 0;
        std::size_t c = 0;
        while (n < noteCount || c < clockCount) {
            const bool takeClock =
                n == noteCount || (c < clockCount && clocks[c].frame < notes[n].frame);
            const PortEvent& event = takeClock ? clocks[c++] : notes[n++];
            if (waitingCount < waiting.size()) {
                waiting[(waitingStart + waitingCount++) % waiting.size()] = event;
            } else {
                wordsHandled.fetch_add(1, std::memory_order_release);
            }
        }
        while (waitingCount > 0) {
            const PortEvent& event = waiting[waitingStart];
            std::array<jack_midi_data_t, 3> bytes{};
            const std::size_t size = midiBytes(event.word, bytes);
            const auto offset = static_cast<jack_nframes_t>(
                std::clamp<std::int64_t>(event.frame - blockStart, 0, frames - 1));
            if (size > 0 && jack_midi_event_write(midi, offset, bytes.data(), size) != 0) {
                break;
            }
            waitingStart = (waitingStart + 1) % waiting.size();
            --waitingCount;
            wordsHandled.fetch_add(1, std::memory_order_release);
        }
    }

    // Whether every word posted so far has gone out on the MIDI port (or could not).
    bool portCaughtUp() const {
        return wordsHandled.load(std::memory_order_acquire) ==
               wordsPosted.load(std::memory_order_acquire);
    }

    void postNote(std::int64_t dueNanos, std::uint32_t word) {
        if (renderer->post({dueNanos, word})) {
            wordsPosted.fetch_add(1, std::memory_order_release);
        }
    }

    void start() {
        if (options.synth && !renderer->loadSoundFont(options.soundFont)) {
            if (options.soundFont.empty()) {
                std::fprintf(stderr,
                             "no General MIDI SoundFont found: the audio ports stay silent\n");
            } else {
                std::fprintf(stderr,
                             "cannot load the SoundFont '%s': the audio ports stay silent\n",
                             options.soundFont.c_str());
            }
        }
        active.store(true, std::memory_order_release);
        if (jack_activate(client) != 0) {
            std::fprintf(stderr, "JACK does not run the client: playing silently\n");
            return;
        }
        connectPorts();
    }

    void connectPorts() {
        if (options.autoconnect) {
            const char** playback = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                   JackPortIsPhysical | JackPortIsInput);
            if (playback != nullptr) {
                if (playback[0] != nullptr) {
                    jack_connect(client, jack_port_name(outLeft), playback[0]);
                    jack_connect(client, jack_port_name(outRight),
                                 playback[1] != nullptr ? playback[1] : playback[0]);
                }
                jack_free(playback);
            }
        }
        if (!options.midiConnect.empty() &&
            jack_connect(client, jack_port_name(midiOut), options.midiConnect.c_str()) != 0) {
            std::fprintf(stderr, "cannot connect midi_out to the JACK port '%s'\n",
                         options.midiConnect.c_str());
        }
    }

    void serverShutDown() {
        // Said once; the client is gone, so nothing more is sent anywhere.
        if (!gone.exchange(true)) {
            std::fprintf(stderr, "the JACK server has gone: playing silently\n");
        }
    }

    void postClock(std::int64_t dueNanos, std::uint32_t word) {
        if (options.clock && !gone.load() && clockQueue.push({dueNanos, word})) {
            wordsPosted.fetch_add(1, std::memory_order_release);
        }
    }

    JackOptions options;
    jack_client_t* client = nullptr;
    jack_port_t* outLeft = nullptr;
    jack_port_t* outRight = nullptr;
    jack_port_t* midiOut = nullptr;
    // JACK keeps time on a clock of its own; this turns its microseconds into the steady clock.
    std::int64_t jackToSteadyNanos = 0;
    int rate = 48000;
    int period = 256;
    std::unique_ptr<SynthRenderer> renderer;
    MessageQueue<clockQueueCapacity> clockQueue;
    std::array<PortEvent, SynthRenderer::queueCapacity> notes{};
    std::array<PortEvent, clockQueueCapacity> clocks{};
    std::array<PortEvent, 2 * SynthRenderer::queueCapacity> waiting{};
    std::size_t noteCount = 0;
    std::size_t clockCount = 0;
    std::size_t waitingStart = 0;
    std::size_t waitingCount = 0;
    // Words posted (notes and clocks) against words the process callback is done with: what
    // lies between still waits in a queue or for room on the port.
    std::atomic<std::uint64_t> wordsPosted{0};
    std::atomic<std::uint64_t> wordsHandled{0};
    std::int64_t blockStart = 0;
    std::optional<DueTime> due;
    std::thread starter;
    bool opened = false;
    std::atomic<bool> active{false};
    std::atomic<bool> gone{false};
};

JackOutput::JackOutput(JackOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

JackOutput::~JackOutput() {
    if (impl_->starter.joinable()) {
        impl_->starter.join();
    }
    if (impl_->client != nullptr) {
        if (!impl_->gone.load()) {
            jack_deactivate(impl_->client);
        }
        jack_client_close(impl_->client);
    }
}

bool JackOutput::connect() {
    jack_set_error_function(ignoreJackMessage);
    jack_set_info_function(ignoreJackMessage);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(clientName, JackNoStartServer, &status);
    if (client == nullptr) {
        return false;
    }
    Impl& impl = *impl_;
    impl.client = client;
    impl.jackToSteadyNanos =
        nanosOf(Clock::now()) - static_cast<std::int64_t>(jack_get_time()) * 1000;
    impl.rate = static_cast<int>(jack_get_sample_rate(client));
    impl.period = static_cast<int>(jack_get_buffer_size(client));
    impl.renderer = std::make_unique<SynthRenderer>(
        RenderTiming{.sampleRate = static_cast<double>(impl.rate),
                     .latencyFrames = impl.period + latencyMarginFrames,
                     .relockFrames = relockFrames,
                     .relockAfterFrames = 0});
    impl.renderer->setMessageTap(
        [&impl](std::uint32_t word, std::int64_t frame) { impl.collectNote(word, frame); });
    impl.outLeft =
        jack_port_register(client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    impl.outRight =
        jack_port_register(client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    impl.midiOut =
        jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (impl.outLeft == nullptr || impl.outRight == nullptr || impl.midiOut == nullptr) {
        jack_client_close(client);
        impl.client = nullptr;
        return false;
    }
    jack_set_process_callback(
        client,
        [](jack_nframes_t frames, void* self) { return static_cast<Impl*>(self)->process(frames); },
        &impl);
    jack_on_shutdown(
        client, [](void* self) { static_cast<Impl*>(self)->serverShutDown(); }, &impl);
    return true;
}

void JackOutput::openDefaultOutput() {
    if (impl_->client == nullptr || impl_->opened) {
        return;
    }
    impl_->opened = true;
    impl_->starter = std::thread([impl = impl_.get()] { impl->start(); });
}

void JackOutput::sendShortMessage(std::uint32_t message) {
    if (impl_->client == nullptr || impl_->gone.load()) {
        return;
    }
    impl_->postNote(nanosOf(impl_->due.value_or(Clock::now())), message);
}

void JackOutput::setDueTime(std::optional<DueTime> due) {
    impl_->due = due;
}

void JackOutput::transportChanged(bool running, DueTime at) {
    impl_->postClock(nanosOf(at), running ? midi_clock::start : midi_clock::stop);
}

void JackOutput::tickDue(DueTime due, std::chrono::nanoseconds interval) {
    for (const DueTime time : midi_clock::clockTimes(due, interval)) {
        impl_->postClock(nanosOf(time), midi_clock::timingClock);
    }
}

void JackOutput::drain() {
    if (impl_->starter.joinable()) {
        impl_->starter.join();
    }
    if (impl_->client == nullptr || impl_->gone.load() || !isActive()) {
        return;
    }
    // The Silence sweep alone overflows a period's MIDI buffer: every word goes out before the
    // client closes, or an outside synthesiser keeps its notes hanging.
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (!impl_->portCaughtUp() && Clock::now() < deadline && !impl_->gone.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last message lands up to the latency after it was taken and then passes the limiter.
    const int frames =
        2 * (impl_->period + latencyMarginFrames + impl_->renderer->delayFrames()) + impl_->period;
    std::this_thread::sleep_for(std::chrono::microseconds(1'000'000LL * frames / impl_->rate));
}

bool JackOutput::isActive() const {
    return impl_->active.load();
}

bool JackOutput::serverGone() const {
    return impl_->gone.load();
}

int JackOutput::sampleRate() const {
    return impl_->rate;
}

int JackOutput::periodFrames() const {
    return impl_->period;
}

} // namespace zumbrel
