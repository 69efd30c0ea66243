#include "audio/pipewire_driver.h"

#include "audio/realtime_priority.h"
#include "time/steady_time.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace zumbrel {

namespace {

constexpr const char* streamAppName = "Zumbrel";
constexpr const char* streamIconName = ZUMBREL_APP_ID;
constexpr int streamRate = 48000;
constexpr int streamChannels = 2;
constexpr std::uint32_t streamFrameBytes = streamChannels * sizeof(float);
// The quantum asked for, a JACK period's worth; the graph may run at another.
constexpr const char* wantedLatency = "256/48000";
// The longest block rendered at once: the graph's largest quantum, resampled.
constexpr std::size_t largestBlock = 16384;
// A smoothed clock, as JACK's: a block a little off its place is put right at once.
constexpr int graphRelockFrames = 32;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        pw_init(nullptr, nullptr);
        // The driver says in its own words when there is no server or it has gone; PipeWire's
        // log would repeat it at every attempt (and a machine without PipeWire has no client
        // configuration to complain about). Asked for, it is left on.
        if (std::getenv("PIPEWIRE_DEBUG") == nullptr) {
            pw_log_set_level(SPA_LOG_LEVEL_NONE);
        }
    });
}

// Ticks of the graph clock as frames of the stream.
int framesOfTicks(std::int64_t ticks, const spa_fraction& rate) {
    if (rate.denom == 0) {
        return static_cast<int>(ticks);
    }
    return static_cast<int>(ticks * streamRate * rate.num / rate.denom);
}

} // namespace

struct PipeWireDriver::Hooks {
    spa_hook core{};
    spa_hook stream{};
};

namespace {

const pw_core_events coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = [](void* self, std::uint32_t id, int, int result, const char*) {
        static_cast<PipeWireDriver*>(self)->coreError(id, result);
    };
    return events;
}();

const pw_stream_events streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char*) {
        static_cast<PipeWireDriver*>(self)->streamStateChanged(state);
    };
    events.io_changed = [](void* self, std::uint32_t id, void* area, std::uint32_t size) {
        static_cast<PipeWireDriver*>(self)->ioChanged(id, area, size);
    };
    events.process = [](void* self) { static_cast<PipeWireDriver*>(self)->process(); };
    return events;
}();

} // namespace

PipeWireDriver::PipeWireDriver()
    : hooks_(std::make_unique<Hooks>()), left_(largestBlock), right_(largestBlock) {
    initialiseOnce();
}

PipeWireDriver::~PipeWireDriver() {
    closeAll();
}

void PipeWireDriver::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

void PipeWireDriver::ended() {
    {
        const std::lock_guard lock(mutex_);
        gone_ = true;
    }
    changed_.notify_all();
}

DriverTiming PipeWireDriver::timing() const {
    const int period = period_.load();
    // A block is stamped with its cycle's start and rendered as the cycle begins: the cycle's
    // own period is the lead, as under JACK.
    return {streamRate, period, period, outputLatency_.load(), graphRelockFrames, 0, true};
}

AudioDriver::Ended PipeWireDriver::serve(Client& client) {
    {
        const std::lock_guard lock(mutex_);
        gone_ = false;
        if (stopping_) {
            return Ended::stopped;
        }
    }
    cycles_.store(0);
    client_ = &client;
    const bool reached = connect(client);
    bool serverEnded = true;
    if (reached) {
        waitForTheEnd();
        const std::lock_guard lock(mutex_);
        serverEnded = gone_;
    }
    closeAll();
    client_ = nullptr;
    const std::lock_guard lock(mutex_);
    if (stopping_) {
        return Ended::stopped;
    }
    // A stream that never played was on a server not (or no longer) there to play it.
    return reached && serverEnded && cycles_.load() > 0 ? Ended::serverGone : Ended::noServer;
}

// Until the stream ends or stop() is called. The data thread is named by its first cycle,
// which takes no lock and wakes nobody: it is looked for a few times a second until then.
void PipeWireDriver::waitForTheEnd() {
    constexpr auto lookEvery = std::chrono::milliseconds(20);
    std::unique_lock lock(mutex_);
    bool asked = false;
    while (!stopping_ && !gone_) {
        if (asked) {
            changed_.wait(lock);
            continue;
        }
        const pid_t thread = dataThread_.load(std::memory_order_acquire);
        if (thread == 0) {
            changed_.wait_for(lock, lookEvery);
            continue;
        }
        // The request may wait on the bus for a while: stop() must not wait with it.
        lock.unlock();
        realtime_.store(requestRealtimeScheduling(thread) != RealtimeGrant::none);
        asked = true;
        lock.lock();
    }
}

// Reaches the server and asks for the stream; false when no server answers.
bool PipeWireDriver::connect(Client& client) {
    loop_ = pw_thread_loop_new("zumbrel-pipewire", nullptr);
    if (loop_ == nullptr) {
        return false;
    }
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (context_ == nullptr || pw_thread_loop_start(loop_) < 0) {
        return false;
    }
    pw_thread_loop_lock(loop_);
    core_ =
        pw_context_connect(context_, pw_properties_new(PW_KEY_APP_NAME, streamAppName, nullptr), 0);
    if (core_ != nullptr) {
        pw_core_add_listener(core_, &hooks_->core, &coreEvents, this);
    }
    pw_thread_loop_unlock(loop_);
    if (core_ == nullptr) {
        return false;
    }
    clock_.reset();
    cycleTicks_ = std::numeric_limits<std::uint64_t>::max();
    position_.store(nullptr);
    // A new connection has a data thread of its own.
    threadNamed_ = false;
    dataThread_.store(0);
    realtime_.store(false);
    client.serverReached();

    pw_thread_loop_lock(loop_);
    stream_ = pw_stream_new(core_, streamAppName,
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                              "Playback", PW_KEY_MEDIA_ROLE, "Music",
                                              PW_KEY_APP_NAME, streamAppName, PW_KEY_APP_ICON_NAME,
                                              streamIconName, PW_KEY_NODE_NAME, "zumbrel",
                                              PW_KEY_NODE_LATENCY, wantedLatency, nullptr));
    bool asked = false;
    if (stream_ != nullptr) {
        pw_stream_add_listener(stream_, &hooks_->stream, &streamEvents, this);
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_F32;
        format.rate = streamRate;
        format.channels = streamChannels;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[1] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        const auto flags = static_cast<pw_stream_flags>(
            PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        asked = pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
    }
    pw_thread_loop_unlock(loop_);
    if (!asked) {
        ended();
    }
    return true;
}

void PipeWireDriver::closeAll() {
    if (loop_ != nullptr) {
        pw_thread_loop_lock(loop_);
        if (stream_ != nullptr) {
            // Waits for the data thread to leave the stream: no cycle runs after this.
            pw_stream_destroy(stream_);
            stream_ = nullptr;
        }
        if (core_ != nullptr) {
            spa_hook_remove(&hooks_->core);
            pw_core_disconnect(core_);
            core_ = nullptr;
        }
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
    }
    if (context_ != nullptr) {
        pw_context_destroy(context_);
        context_ = nullptr;
    }
    if (loop_ != nullptr) {
        pw_thread_loop_destroy(loop_);
        loop_ = nullptr;
    }
    position_.store(nullptr);
}

void PipeWireDriver::coreError(std::uint32_t id, int result) {
    // The connection broke: the server has gone.
    if (id == PW_ID_CORE && result == -EPIPE) {
        ended();
    }
}

void PipeWireDriver::streamStateChanged(int state) {
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
        ended();
    }
}

void PipeWireDriver::ioChanged(std::uint32_t id, void* area, std::uint32_t size) {
    if (id == SPA_IO_Position) {
        position_.store(size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area)
                                                        : nullptr);
    }
}

void PipeWireDriver::process() {
    if (!threadNamed_) {
        threadNamed_ = true;
        dataThread_.store(gettid(), std::memory_order_release);
    }
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
    if (buffer == nullptr) {
        missedBuffers_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    auto* interleaved = static_cast<float*>(data.data);
    if (interleaved == nullptr) {
        pw_stream_queue_buffer(stream_, buffer);
        return;
    }
    pw_time time{};
    pw_stream_get_time_n(stream_, &time, sizeof time);
    const spa_io_position* position = position_.load(std::memory_order_acquire);
    const std::uint64_t quantum = position != nullptr ? position->clock.duration : 0;
    std::size_t frames = data.maxsize / streamFrameBytes;
    if (buffer->requested != 0) {
        frames = std::min<std::size_t>(frames, buffer->requested);
    } else if (quantum != 0) {
        frames = std::min<std::size_t>(frames, framesOfTicks(quantum, time.rate));
    }
    frames = std::min(frames, largestBlock);

    AudioBlock block;
    block.left = left_.data();
    block.right = right_.data();
    block.frames = static_cast<int>(frames);
    if (time.rate.denom != 0) {
        const GraphClock::Times cycle =
            clock_.take({time.ticks, time.now, time.rate.num, time.rate.denom,
                         quantum != 0 ? quantum : frames});
        // A cycle asked for in more than one block (the stream's converter wants more than a
        // buffer holds): each later block starts where the one before ended.
        if (time.ticks != cycleTicks_) {
            cycleTicks_ = time.ticks;
            cycleFrames_ = 0;
        }
        block.stampNanos = cycle.start + nanosOfFrames(cycleFrames_, streamRate);
        block.endStampNanos =
            cycleFrames_ == 0 && static_cast<int>(frames) ==
                                     framesOfTicks(static_cast<std::int64_t>(quantum), time.rate)
                ? cycle.end
                : block.stampNanos + nanosOfFrames(block.frames, streamRate);
        cycleFrames_ += block.frames;
        // Heard once the graph has played this cycle's quantum and whatever the stream and
        // the way to the device hold beyond it.
        const std::int64_t bufferedTicks =
            std::max<std::int64_t>(0, time.delay) + static_cast<std::int64_t>(time.buffered);
        outputLatency_.store(framesOfTicks(static_cast<std::int64_t>(quantum), time.rate) +
                                 framesOfTicks(bufferedTicks, time.rate) +
                                 static_cast<int>(time.queued),
                             std::memory_order_relaxed);
    } else {
        block.stampNanos = steadyNanosNow();
    }
    period_.store(block.frames, std::memory_order_relaxed);
    block.timing = timing();
    client_->renderBlock(block);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left_[i];
        interleaved[2 * i + 1] = right_[i];
    }
    data.chunk->offset = 0;
    data.chunk->stride = streamFrameBytes;
    data.chunk->size = static_cast<std::uint32_t>(frames * streamFrameBytes);
    buffer->size = frames;
    pw_stream_queue_buffer(stream_, buffer);
    cycles_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace zumbrel
