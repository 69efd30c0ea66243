#include "audio/pulse_driver.h"

#include "time/steady_time.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace zumbrel {

namespace {

constexpr std::size_t bytesPerFrame = 2 * sizeof(float);
constexpr const char* applicationName = "Zumbrel";
constexpr const char* iconName = ZUMBREL_APP_ID;
constexpr const char* mediaRole = "music";
// How long underruns are left alone after the stream opens or its buffer grows: a new stream's
// first moments bring some of their own, and one stall often brings two reports. A new stream's
// moments are counted in frames it played as well: an idle server may let its sink sleep on for
// two seconds before it asks for the second block, and reports the stream run dry as it wakes.
constexpr std::int64_t settleNanos = 1'000'000'000;
// After an underrun the library's estimate of the stream's latency wavers for a while, by up to
// a hundred milliseconds, while the frames go on being heard when they were due.
constexpr std::int64_t waverNanos = 300'000'000;
// How often the server is asked where its sink reads the stream. The library's own reports
// come every second and a half once a stream has run a while, and between them it estimates
// on a smoothed clock that wanders by milliseconds (through PipeWire's PulseAudio service by
// ten and more, and for seconds after the stream ran dry, while the frames went on being
// heard at the graph's pace).
constexpr std::int64_t reportEveryNanos = 10'000'000;
// A report asked for that never came is asked for again after this long.
constexpr std::int64_t reportLostNanos = 100'000'000;
// How often the serving thread looks up while it waits for the server.
constexpr int waitingSliceMicros = 20'000;

std::int64_t realtimeNanosNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::int64_t microsOf(const timeval& time) {
    return std::int64_t{time.tv_sec} * 1'000'000 + time.tv_usec;
}

pa_proplist* programProperties() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, iconName);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, mediaRole);
    return properties;
}

// A target of `periods` periods, asked for a period at a time.
pa_buffer_attr bufferOf(const PulseTiming& format, int periods) {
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

PulseDriver::PulseDriver(PulseTiming timing)
    : format_(timing), mainloop_(pa_mainloop_new()),
      left_(static_cast<std::size_t>(timing.periodFrames)),
      right_(static_cast<std::size_t>(timing.periodFrames)), bufferPeriods_(timing.periodCount),
      sinkReads_(timing.sampleRate) {}

PulseDriver::~PulseDriver() {
    closeAll();
    pa_mainloop_free(mainloop_);
}

void PulseDriver::stop() {
    stopping_.store(true);
    pa_mainloop_wakeup(mainloop_);
}

DriverTiming PulseDriver::timing() const {
    return timingOf(true);
}

// The stamps are the times the frames are heard. From the server's reports of where its sink
// reads they are right to a fraction of a millisecond, and a move of more than 2 ms that lasts
// two blocks is the frames heard at a new time (PipeWire's PulseAudio service plays a stream
// that ran dry that much later from then on), taken at once. The library's estimate of the
// latency, before the first report, wavers by tens of milliseconds for a few blocks now and
// then without the frames moving: from it only a jump of more than 50 ms that lasts 4,096
// frames (the server stood still) makes the renderer re-lock.
DriverTiming PulseDriver::timingOf(bool stampsFromReports) const {
    const int periods = bufferPeriods_.load();
    return {.sampleRate = format_.sampleRate,
            .periodFrames = format_.periodFrames,
            .leadFrames = (periods + 1) * format_.periodFrames,
            .outputLatencyFrames = 0,
            .relockFrames = stampsFromReports ? format_.sampleRate / 500 : format_.sampleRate / 20,
            .relockAfterFrames = stampsFromReports ? 2 * format_.periodFrames : 4096};
}

AudioDriver::Ended PulseDriver::serve(Client& client) {
    client_ = &client;
    Ended ended = Ended::serverGone;
    if (!connectContext(client)) {
        ended = Ended::noServer;
    } else {
        client.serverReached();
        if (openStream()) {
            while (!stopping_.load() && iterate(nullptr) &&
                   PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
                   PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
            }
        }
    }
    closeAll();
    client_ = nullptr;
    return stopping_.load() ? Ended::stopped : ended;
}

// One round of the main loop; while waiting for the server, at most a slice long, after which
// the client has its say. False when the loop failed or was woken to stop.
bool PulseDriver::iterate(Client* waitingClient) {
    if (pa_mainloop_prepare(mainloop_, waitingClient != nullptr ? waitingSliceMicros : -1) < 0 ||
        pa_mainloop_poll(mainloop_) < 0 || pa_mainloop_dispatch(mainloop_) < 0) {
        return false;
    }
    if (waitingClient != nullptr) {
        waitingClient->waiting();
    }
    return !stopping_.load();
}

// Reaches the server, waiting however long it takes to answer (a frozen server answers when it
// thaws); false when there is none.
bool PulseDriver::connectContext(Client& client) {
    pa_proplist* properties = programProperties();
    context_ =
        pa_context_new_with_proplist(pa_mainloop_get_api(mainloop_), applicationName, properties);
    pa_proplist_free(properties);
    // Never start a sound server of our own: a desktop without one plays silently.
    if (context_ == nullptr ||
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            return true;
        }
        if (!PA_CONTEXT_IS_GOOD(state) || !iterate(&client)) {
            return false;
        }
    }
}

bool PulseDriver::openStream() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format_.sampleRate),
                              2};
    pa_proplist* properties = programProperties();
    stream_ = pa_stream_new_with_proplist(context_, applicationName, &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (stream_ == nullptr) {
        return false;
    }
    const pa_buffer_attr buffer = bufferOf(format_, bufferPeriods_.load());
    pa_stream_set_write_callback(stream_, &PulseDriver::onWritable, this);
    pa_stream_set_underflow_callback(stream_, &PulseDriver::onUnderflow, this);
    // The target buffer is the whole way to the speaker, sink included. The timing updates
    // tell the render thread when each frame it writes will be heard.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
        return false;
    }
    // The stream may already be asked for frames meanwhile: from here on the client renders.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) {
            break;
        }
        if (!PA_STREAM_IS_GOOD(state) || !iterate(nullptr)) {
            return false;
        }
    }
    openedNanos_ = steadyNanosNow();
    framesSinceOpened_ = 0;
    sinkReads_.clear();
    lastReportMicros_ = 0;
    reportAsked_ = false;
    return true;
}

void PulseDriver::askForBuffer(int periods) {
    bufferPeriods_.store(periods);
    const pa_buffer_attr buffer = bufferOf(format_, periods);
    pa_operation* operation = pa_stream_set_buffer_attr(stream_, &buffer, nullptr, nullptr);
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

void PulseDriver::noteUnderrun() {
    underrunNanos_ = steadyNanosNow();
    underruns_.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t now = steadyNanosNow();
    const bool settled = now - openedNanos_ >= settleNanos && now - grownNanos_ >= settleNanos &&
                         nanosOfFrames(framesSinceOpened_, format_.sampleRate) >= settleNanos;
    if (bufferPeriods_.load() < format_.maxPeriodCount && settled) {
        lengthenWanted_ = true;
    }
}

// A longer buffer moves every frame written from now on later: only in a pause does that leave
// the rhythm alone.
void PulseDriver::lengthenInAPause(int quietFrames) {
    if (lengthenWanted_ && quietFrames >= format_.pauseSeconds * format_.sampleRate) {
        lengthenWanted_ = false;
        grownNanos_ = steadyNanosNow();
        askForBuffer(bufferPeriods_.load() + 1);
    }
}

void PulseDriver::askForTimingReport() {
    const std::int64_t now = steadyNanosNow();
    if (now - reportAskedNanos_ < (reportAsked_ ? reportLostNanos : reportEveryNanos)) {
        return;
    }
    if (pa_operation* operation =
            pa_stream_update_timing_info(stream_, &PulseDriver::onTimingReport, this)) {
        pa_operation_unref(operation);
        reportAsked_ = true;
        reportAskedNanos_ = now;
    }
}

void PulseDriver::onTimingReport(pa_stream*, int, void* self) {
    static_cast<PulseDriver*>(self)->reportAsked_ = false;
}

// A report counts once, and only while the stream plays with its positions known.
void PulseDriver::takeTimingReport(const pa_timing_info& info) {
    const std::int64_t reportMicros = microsOf(info.timestamp);
    if (reportMicros == lastReportMicros_ || info.playing == 0 || info.read_index_corrupt != 0) {
        return;
    }
    lastReportMicros_ = reportMicros;
    // The report's time is on the wall clock.
    const std::int64_t reportedNanos = reportMicros * 1000 + steadyNanosNow() - realtimeNanosNow();
    sinkReads_.take(reportedNanos, info.read_index / static_cast<std::int64_t>(bytesPerFrame),
                    static_cast<std::int64_t>(info.sink_usec) * 1000);
}

// When the next frame written will be heard, by the server's reports of where its sink reads;
// none while there are no reports or the frames written are not counted.
std::optional<std::int64_t> PulseDriver::nextFrameHeardAt() {
    const pa_timing_info* info = pa_stream_get_timing_info(stream_);
    if (info == nullptr) {
        return std::nullopt;
    }
    takeTimingReport(*info);
    if (!sinkReads_.any() || info->write_index_corrupt != 0) {
        return std::nullopt;
    }
    return sinkReads_.heardAt(info->write_index / static_cast<std::int64_t>(bytesPerFrame));
}

// Before the first report: now plus the stream's latency as the library estimates it (what is
// buffered ahead of the sink's read position, and the sink's own latency), or the target
// buffer.
std::int64_t PulseDriver::nextFrameHeardAtByLatency() const {
    pa_usec_t latency = 0;
    int negative = 0;
    std::int64_t latencyNanos = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) == 0) {
        // Negative after an underrun: the sink has played past what was written, and the
        // next frames written are already due.
        latencyNanos = static_cast<std::int64_t>(latency) * 1000 * (negative != 0 ? -1 : 1);
    } else {
        latencyNanos = nanosOfFrames(std::int64_t{format_.periodFrames} * bufferPeriods_.load(),
                                     format_.sampleRate);
    }
    return steadyNanosNow() + latencyNanos;
}

void PulseDriver::write(std::size_t bytes) {
    askForTimingReport();
    const std::optional<std::int64_t> reported = nextFrameHeardAt();
    const std::int64_t heardAt = reported ? *reported : nextFrameHeardAtByLatency();
    std::int64_t written = 0;
    while (bytes >= bytesPerFrame) {
        std::size_t size = std::min(bytes, format_.periodFrames * bytesPerFrame);
        void* data = nullptr;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) {
            return;
        }
        const int frames =
            static_cast<int>(std::min(size / bytesPerFrame, std::size_t(format_.periodFrames)));
        AudioBlock block;
        block.left = left_.data();
        block.right = right_.data();
        block.frames = frames;
        block.stampNanos = heardAt + nanosOfFrames(written, format_.sampleRate);
        block.timing = timingOf(reported.has_value());
        block.delayAddedFrames = std::exchange(delayAdded_, 0);
        // The sink's reports do not waver after an underrun; the library's estimate does.
        block.stampTrusted = reported || steadyNanosNow() - underrunNanos_ > waverNanos;
        client_->renderBlock(block);
        auto* interleaved = static_cast<float*>(data);
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
            interleaved[2 * i] = left_[i];
            interleaved[2 * i + 1] = right_[i];
        }
        pa_stream_write(stream_, data, static_cast<std::size_t>(frames) * bytesPerFrame, nullptr, 0,
                        PA_SEEK_RELATIVE);
        written += frames;
        framesSinceOpened_ += frames;
        bytes -= static_cast<std::size_t>(frames) * bytesPerFrame;
        lengthenInAPause(block.quietFrames);
    }
}

void PulseDriver::onWritable(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseDriver*>(self)->write(bytes);
}

void PulseDriver::onUnderflow(pa_stream*, void* self) {
    static_cast<PulseDriver*>(self)->noteUnderrun();
}

void PulseDriver::closeAll() {
    if (stream_ != nullptr) {
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

} // namespace zumbrel
