#include "pulse_stream.h"

#include "realtime_priority.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace zumbrel {

namespace {

constexpr std::size_t bytesPerFrame = 2 * sizeof(float);
constexpr const char* applicationName = "Zumbrel";
constexpr const char* iconName = ZUMBREL_APP_ID;
constexpr const char* mediaRole = "music";
// How long underruns are left alone after the stream opens or its buffer grows.
constexpr std::int64_t settleNanos = 1'000'000'000;

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

pa_proplist* programProperties() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, iconName);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, mediaRole);
    return properties;
}

bool contextSettled(pa_context_state_t state) {
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool streamSettled(pa_stream_state_t state) {
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

// A target of `periods` periods, asked for a period at a time.
pa_buffer_attr bufferOf(const PulseStream::Format& format, int periods) {
    const auto periodBytes = static_cast<std::uint32_t>(format.periodFrames * bytesPerFrame);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = periodBytes * static_cast<std::uint32_t>(periods);
    // No pre-buffering: after an underrun the server plays on instead of pausing until the
    // buffer fills again, so the time at which each written frame is heard never shifts and
    // what was written too late is skipped, as a sound card does.
    buffer.prebuf = 0;
    buffer.minreq = periodBytes;
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    return buffer;
}

} // namespace

PulseStream::PulseStream(Format format, Render render)
    : format_(format), render_(std::move(render)) {}

PulseStream::~PulseStream() {
    stop();
    closeAll();
}

bool PulseStream::connect() {
    if (context_ != nullptr) {
        return pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    mainloop_ = pa_mainloop_new();
    pa_proplist* properties = programProperties();
    context_ =
        pa_context_new_with_proplist(pa_mainloop_get_api(mainloop_), applicationName, properties);
    pa_proplist_free(properties);
    // Never start a sound server of our own: a desktop without one plays silently.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    while (!contextSettled(pa_context_get_state(context_))) {
        if (pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) {
            return false;
        }
    }
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseStream::start(Prepare prepare) {
    if (thread_.joinable() || context_ == nullptr ||
        pa_context_get_state(context_) != PA_CONTEXT_READY) {
        return;
    }
    thread_ = std::thread([this, prepare = std::move(prepare)] { run(prepare); });
}

void PulseStream::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_.store(true);
    pa_mainloop_wakeup(mainloop_);
    thread_.join();
}

void PulseStream::run(const Prepare& prepare) {
    realtime_.store(requestRealtimeScheduling() != RealtimeGrant::none);
    if (!prepare() || stopping_.load() || !openStream()) {
        return;
    }
    playing_.store(true);
    while (!stopping_.load()) {
        if (pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) {
            break;
        }
    }
    playing_.store(false);
}

bool PulseStream::openStream() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format_.sampleRate),
                              2};
    pa_proplist* properties = programProperties();
    stream_ = pa_stream_new_with_proplist(context_, applicationName, &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (stream_ == nullptr) {
        return false;
    }
    bufferPeriods_.store(format_.periodCount);
    const pa_buffer_attr buffer = bufferOf(format_, format_.periodCount);
    pa_stream_set_write_callback(stream_, &PulseStream::onWritable, this);
    pa_stream_set_underflow_callback(stream_, &PulseStream::onUnderflow, this);
    // The target buffer is the whole way to the speaker, sink included. The timing updates
    // tell the render thread when each frame it writes will be heard.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
        return false;
    }
    while (!streamSettled(pa_stream_get_state(stream_))) {
        if (stopping_.load() || pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) {
            return false;
        }
    }
    openedNanos_ = steadyNanos();
    return pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseStream::askForBuffer(int periods) {
    bufferPeriods_.store(periods);
    const pa_buffer_attr buffer = bufferOf(format_, periods);
    pa_operation* operation = pa_stream_set_buffer_attr(stream_, &buffer, nullptr, nullptr);
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

// One stall often brings two underrun reports, and a new stream's first moments bring some
// of their own: neither should lengthen the buffer twice or at all.
void PulseStream::lengthenBufferAfterUnderrun() {
    const std::int64_t now = steadyNanos();
    const int periods = bufferPeriods_.load();
    if (periods >= format_.maxPeriodCount || now - openedNanos_ < settleNanos ||
        now - grownNanos_ < settleNanos) {
        return;
    }
    grownNanos_ = now;
    askForBuffer(periods + 1);
}

// When the next frame written will be heard: now plus the stream's latency (what is buffered
// ahead of the sink's read position, and the sink's own latency), as the server's timing
// reports it; before the first report, the target buffer.
std::int64_t PulseStream::nextFrameHeardAt(pa_stream* stream) const {
    pa_usec_t latency = 0;
    int negative = 0;
    std::int64_t latencyNanos = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
        // Negative after an underrun: the sink has played past what was written, and the
        // next frames written are already due.
        latencyNanos = static_cast<std::int64_t>(latency) * 1000 * (negative != 0 ? -1 : 1);
    } else {
        latencyNanos =
            1'000'000'000LL * format_.periodFrames * bufferPeriods_.load() / format_.sampleRate;
    }
    return steadyNanos() + latencyNanos;
}

void PulseStream::onWritable(pa_stream* stream, std::size_t bytes, void* self) {
    auto& owner = *static_cast<PulseStream*>(self);
    const std::int64_t heardAt = owner.nextFrameHeardAt(stream);
    std::int64_t written = 0;
    while (bytes >= bytesPerFrame) {
        std::size_t size = std::min(bytes, owner.format_.periodFrames * bytesPerFrame);
        void* data = nullptr;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) {
            return;
        }
        const auto frames = static_cast<int>(size / bytesPerFrame);
        owner.render_(static_cast<float*>(data), frames,
                      heardAt + written * 1'000'000'000 / owner.format_.sampleRate);
        written += frames;
        pa_stream_write(stream, data, static_cast<std::size_t>(frames) * bytesPerFrame, nullptr, 0,
                        PA_SEEK_RELATIVE);
        bytes -= static_cast<std::size_t>(frames) * bytesPerFrame;
    }
}

void PulseStream::onUnderflow(pa_stream*, void* self) {
    auto& owner = *static_cast<PulseStream*>(self);
    owner.underruns_.fetch_add(1, std::memory_order_relaxed);
    owner.lengthenBufferAfterUnderrun();
}

void PulseStream::closeAll() {
    if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (mainloop_ != nullptr) {
        pa_mainloop_free(mainloop_);
        mainloop_ = nullptr;
    }
}

} // namespace zumbrel
