#include "audio/jack_driver.h"

#include "base/midi_bytes.h"
#include "time/steady_time.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zumbrel {

namespace {

constexpr const char* clientName = "zumbrel";
// JACK's cycle times are a smoothed estimate, so the renderer can follow them closely: a cycle
// the server skipped or a drift of a few frames puts the time line right at once.
constexpr int relockFrames = 32;
// JACK's clock is not the steady clock (it keeps CLOCK_MONOTONIC_RAW, which the system does
// not slew), so the two drift apart by some parts per million. Their difference is read every
// cycle from a pair of readings taken close together, and followed this fast.
constexpr double clockFollowing = 0.05;
constexpr std::int64_t closeReadingNanos = 20'000;

void ignoreJackMessage(const char*) {}

// The C library looks for its messages' translations the first time one is asked for under a
// locale, holding a lock of its own while it opens the catalogue files. The client library
// asks for them (strerror) on its own threads while the server goes away, and cancels those
// threads as the client closes: one cancelled inside that first look leaves the lock held for
// good, and the next connection, asking for a message too, waits for ever (the window's Bye bye
// with it). Asked for once here first, the look is over before any of its threads exist.
void settleMessageTranslations() {
    const char* volatile message = std::strerror(ECONNREFUSED);
    static_cast<void>(message);
}

class JackMidiBlock final : public MidiPortBlock {
public:
    explicit JackMidiBlock(void* buffer) : buffer_(buffer) {}
    bool write(int offset, const std::uint8_t* bytes, std::size_t size) override {
        return jack_midi_event_write(buffer_, static_cast<jack_nframes_t>(offset), bytes, size) ==
               0;
    }

private:
    void* buffer_;
};

} // namespace

JackDriver::JackDriver(JackPorts ports) : ports_(std::move(ports)) {}

JackDriver::~JackDriver() {
    if (client_ != nullptr) {
        jack_client_close(client_);
    }
}

void JackDriver::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

void JackDriver::ended() {
    {
        const std::lock_guard lock(mutex_);
        gone_ = true;
    }
    changed_.notify_all();
}

DriverTiming JackDriver::timing() const {
    const int period = period_.load();
    // A block is stamped with its cycle's start; the cycle's own period is the lead.
    return {sampleRate_.load(), period, period, outputLatency_.load(), relockFrames, 0, true};
}

AudioDriver::Ended JackDriver::serve(Client& client) {
    jack_set_error_function(ignoreJackMessage);
    jack_set_info_function(ignoreJackMessage);
    {
        const std::lock_guard lock(mutex_);
        gone_ = false;
        if (stopping_) {
            return Ended::stopped;
        }
    }
    settleMessageTranslations();
    jack_status_t status{};
    client_ = jack_client_open(clientName, JackNoStartServer, &status);
    if (client_ == nullptr) {
        if (ports_.clockIn != nullptr) {
            ports_.clockIn->setPort(ClockInbox::Port::noServer);
        }
        return Ended::noServer;
    }
    jackToSteadyNanos_.reset();
    frameLine_.reset();
    followJackClock();
    sampleRate_.store(static_cast<int>(jack_get_sample_rate(client_)));
    period_.store(static_cast<int>(jack_get_buffer_size(client_)));
    audioClient_ = &client;
    jack_set_process_callback(
        client_,
        [](jack_nframes_t frames, void* self) {
            return static_cast<JackDriver*>(self)->process(frames);
        },
        this);
    // Called on JACK's notification thread before the first cycle of the new size.
    jack_set_buffer_size_callback(
        client_,
        [](jack_nframes_t frames, void* self) {
            auto& driver = *static_cast<JackDriver*>(self);
            driver.period_.store(static_cast<int>(frames));
            driver.outputLatency_.store(driver.playbackLatency());
            return 0;
        },
        this);
    jack_set_latency_callback(
        client_,
        [](jack_latency_callback_mode_t mode, void* self) {
            auto& driver = *static_cast<JackDriver*>(self);
            if (mode == JackPlaybackLatency) {
                driver.outputLatency_.store(driver.playbackLatency());
            }
        },
        this);
    jack_on_shutdown(
        client_, [](void* self) { static_cast<JackDriver*>(self)->ended(); }, this);
    client.serverReached();

    const bool active = jack_activate(client_) == 0;
    if (active) {
        // Registered only now that the client runs, so that each can be connected at once.
        outLeft_.store(
            jack_port_register(client_, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        outRight_.store(
            jack_port_register(client_, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        midiOut_.store(
            jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
        if (ports_.clockIn != nullptr || ports_.controlIn != nullptr) {
            midiIn_.store(
                jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
        }
        if (ports_.controlOut != nullptr) {
            controlOut_.store(jack_port_register(client_, "control_out", JACK_DEFAULT_MIDI_TYPE,
                                                 JackPortIsOutput, 0));
        }
    }
    const bool ready =
        active && outLeft_.load() != nullptr && outRight_.load() != nullptr &&
        midiOut_.load() != nullptr &&
        ((ports_.clockIn == nullptr && ports_.controlIn == nullptr) || midiIn_.load() != nullptr) &&
        (ports_.controlOut == nullptr || controlOut_.load() != nullptr);
    if (ready && ports_.clockIn != nullptr) {
        ports_.clockIn->setPort(ClockInbox::Port::open);
    }
    if (ready) {
        connectPorts();
        outputLatency_.store(playbackLatency());
    }
    bool serverEnded = false;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this, ready] { return stopping_ || gone_ || !ready; });
        serverEnded = gone_;
    }
    // A server that has gone takes the client's activity with it.
    if (active && !serverEnded) {
        jack_deactivate(client_);
    }
    jack_client_close(client_);
    client_ = nullptr;
    outLeft_.store(nullptr);
    outRight_.store(nullptr);
    midiOut_.store(nullptr);
    midiIn_.store(nullptr);
    controlOut_.store(nullptr);
    if (ports_.clockIn != nullptr) {
        ports_.clockIn->setPort(ClockInbox::Port::closed);
    }
    audioClient_ = nullptr;
    const std::lock_guard lock(mutex_);
    return stopping_ ? Ended::stopped : Ended::serverGone;
}

int JackDriver::process(std::uint32_t frames) {
    jack_port_t* left = outLeft_.load(std::memory_order_acquire);
    jack_port_t* right = outRight_.load(std::memory_order_acquire);
    jack_port_t* midi = midiOut_.load(std::memory_order_acquire);
    if (left == nullptr || right == nullptr || midi == nullptr) {
        return 0; // the first cycles, before the ports are there
    }
    period_.store(static_cast<int>(frames), std::memory_order_relaxed);
    const std::int64_t woke = followJackClock();
    void* midiBuffer = jack_port_get_buffer(midi, frames);
    jack_midi_clear_buffer(midiBuffer);
    JackMidiBlock port(midiBuffer);
    const CycleTimes cycle = cycleTimes(frames, woke);
    AudioBlock block;
    block.left = static_cast<float*>(jack_port_get_buffer(left, frames));
    block.right = static_cast<float*>(jack_port_get_buffer(right, frames));
    block.frames = static_cast<int>(frames);
    block.stampNanos = cycle.start;
    block.endStampNanos = cycle.end;
    block.renderedEarlyNanos = std::max<std::int64_t>(0, cycle.start - woke);
    block.midi = &port;
    block.timing = timing();
    audioClient_->renderBlock(block);
    readClockIn(frames, block.timelineNanos.value_or(cycle.start),
                static_cast<double>(cycle.end - cycle.start) / frames, cycle.lineBehind);
    writeControlOut(frames);
    return 0;
}

// Each message is timed by its frame on the client's own time line (the one its messages
// are placed on), so that a message due the port's latency before that time goes out on
// midi_out at the same frame of a later cycle.
void JackDriver::readClockIn(std::uint32_t frames, std::int64_t cycleStart, double nanosPerFrame,
                             std::int64_t lineBehind) {
    jack_port_t* in = midiIn_.load(std::memory_order_acquire);
    if (in == nullptr) {
        return;
    }
    void* buffer = jack_port_get_buffer(in, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) {
            continue;
        }
        const std::uint8_t status = event.buffer[0];
        const std::int64_t heard = cycleStart + std::llround(event.time * nanosPerFrame);
        if (status == midi::timingClock || status == midi::start || status == midi::resume ||
            status == midi::stop) {
            if (ports_.clockIn != nullptr) {
                ports_.clockIn->push({heard, status, lineBehind});
            }
            continue;
        }
        const std::uint8_t kind = midi::kindOf(status);
        if (ports_.controlIn != nullptr && event.size >= 3 &&
            (kind == midi::controlChange || kind == midi::noteOn || kind == midi::noteOff)) {
            ports_.controlIn->push({heard, status, event.buffer[1], event.buffer[2]});
        }
    }
}

void JackDriver::writeControlOut(std::uint32_t frames) {
    jack_port_t* out = controlOut_.load(std::memory_order_acquire);
    if (out == nullptr) {
        return;
    }
    void* buffer = jack_port_get_buffer(out, frames);
    jack_midi_clear_buffer(buffer);
    // What does not fit this cycle waits for the next.
    while (jack_midi_max_event_size(buffer) >= 3) {
        const std::optional<ShortMidiMessage> message = ports_.controlOut->take();
        if (!message) {
            break;
        }
        const std::uint8_t bytes[3] = {message->status, message->data1, message->data2};
        jack_midi_event_write(buffer, 0, bytes, sizeof bytes);
    }
}

// Now on the steady clock, having followed the difference between JACK's clock and it.
std::int64_t JackDriver::followJackClock() {
    const std::int64_t before = steadyNanosNow();
    const auto jack = static_cast<std::int64_t>(jack_get_time()) * 1000;
    const std::int64_t after = steadyNanosNow();
    if (after - before <= closeReadingNanos) {
        const double difference = static_cast<double>((before + after) / 2 - jack);
        jackToSteadyNanos_ =
            jackToSteadyNanos_
                ? *jackToSteadyNanos_ + (difference - *jackToSteadyNanos_) * clockFollowing
                : difference;
    }
    return before;
}

std::int64_t JackDriver::steadyOfJack(std::uint64_t usecs) const {
    return static_cast<std::int64_t>(usecs) * 1000 + std::llround(jackToSteadyNanos_.value_or(0.0));
}

// This cycle's first frame and the frame after its last, on the steady clock.
//
// Other clients of the server time their MIDI and sound by its frames (a leader's clock, a
// synthesiser's notes), so the cycle's times come from the frames, on a line that follows the
// server's estimate of their times only slowly: a clock heard and a tick sent a few seconds
// apart are timed alike, and the notes stay evenly spaced on the frames, even while the
// estimate swings for seconds after a stall.
//
// A beat shared with other machines is kept on the wall clock, though: then the cycle's times
// are JACK's own estimate, free of the callback's wake-up jitter and aware of any cycle the
// server skipped, which comes back to the wall clock within seconds of a stall.
JackDriver::CycleTimes JackDriver::cycleTimes(std::uint32_t frames, std::int64_t wokeNanos) {
    jack_nframes_t frame = 0;
    jack_time_t start = 0;
    jack_time_t next = 0;
    float periodUsecs = 0.0f;
    const std::int64_t nominal = nanosOfFrames(frames, sampleRate_.load(std::memory_order_relaxed));
    if (jack_get_cycle_times(client_, &frame, &start, &next, &periodUsecs) != 0) {
        const std::int64_t now = steadyNanosNow();
        return {now, now + nominal};
    }
    const std::int64_t startNanos = steadyOfJack(start);
    if (!keepToWallClock_.load(std::memory_order_relaxed)) {
        if (!frameLine_) {
            frameLine_.emplace(sampleRate_.load(std::memory_order_relaxed));
        }
        frameLine_->follow(frame, frames, startNanos, wokeNanos);
        return {frameLine_->nanosOf(frame), frameLine_->nanosOf(frame + frames),
                frameLine_->behindNanos()};
    }
    // Back on the frames later, the line starts again from the estimate of then.
    frameLine_.reset();
    const std::int64_t length = static_cast<std::int64_t>(next - start) * 1000;
    // An estimate of the next cycle that does not follow this one is no length to go by.
    if (next <= start || length < nominal / 2 || length > nominal * 2) {
        return {startNanos, startNanos + nominal};
    }
    return {startNanos, steadyOfJack(next)};
}

// From the audio ports to the listener, as the ports downstream report it.
int JackDriver::playbackLatency() const {
    jack_port_t* left = outLeft_.load();
    if (left == nullptr) {
        return 0;
    }
    jack_latency_range_t range{};
    jack_port_get_latency_range(left, JackPlaybackLatency, &range);
    return static_cast<int>(range.max);
}

void JackDriver::connectPorts() {
    if (ports_.autoconnect) {
        const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        if (playback != nullptr) {
            if (playback[0] != nullptr) {
                jack_connect(client_, jack_port_name(outLeft_.load()), playback[0]);
                jack_connect(client_, jack_port_name(outRight_.load()),
                             playback[1] != nullptr ? playback[1] : playback[0]);
            }
            jack_free(playback);
        }
    }
    if (!ports_.midiConnect.empty() &&
        jack_connect(client_, jack_port_name(midiOut_.load()), ports_.midiConnect.c_str()) != 0) {
        std::fprintf(stderr, "cannot connect midi_out to the JACK port '%s'\n",
                     ports_.midiConnect.c_str());
    }
}

} // namespace zumbrel
