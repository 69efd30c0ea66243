// Records a PipeWire sink's monitor on the graph's own time: each buffer is written where the
// time the graph gives its cycle puts it, so that cycles the graph skipped (a driver that woke
// late and went on from the time it woke) stay in the recording as silence instead of being
// cut out of it. A recorder that only appends what it is given counts the graph's frames, and
// every skipped cycle looks like a step in the latency of whatever it recorded.
//
// Usage: graph_capture SINK SECONDS OUT.raw
// Writes float32 mono at 48 kHz and prints how many frames were filled for skipped time and
// the steady-clock time of its first frame's cycle.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t rate = 48000;

struct Capture {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    std::FILE* out = nullptr;
    std::int64_t firstNanos = -1;
    std::int64_t written = 0; // frames
    std::int64_t filled = 0;  // frames of skipped time written as silence
    std::int64_t endFrames = 0;
    std::atomic<bool> done{false};
};

void writeSilence(Capture& capture, std::int64_t frames) {
    const std::vector<float> zeros(static_cast<std::size_t>(frames), 0.0F);
    std::fwrite(zeros.data(), sizeof(float), zeros.size(), capture.out);
    capture.written += frames;
    capture.filled += frames;
}

void onProcess(void* data) {
    auto& capture = *static_cast<Capture*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(capture.stream);
    if (buffer == nullptr) {
        return;
    }
    spa_data& chunk = buffer->buffer->datas[0];
    if (chunk.data != nullptr) {
        const auto frames = static_cast<std::int64_t>(chunk.chunk->size / sizeof(float));
        pw_time time{};
        pw_stream_get_time_n(capture.stream, &time, sizeof time);
        if (capture.firstNanos < 0) {
            capture.firstNanos = time.now;
        }
        // Where the graph's time puts this buffer; a gap of more than half a buffer is time
        // the graph skipped. Smaller differences are its wake-ups' jitter: appended as given.
        const auto at = static_cast<std::int64_t>(
            std::llround(static_cast<double>(time.now - capture.firstNanos) * rate / 1e9));
        if (at - capture.written > frames / 2) {
            writeSilence(capture, at - capture.written);
        }
        std::fwrite(static_cast<const char*>(chunk.data) + chunk.chunk->offset, sizeof(float),
                    static_cast<std::size_t>(frames), capture.out);
        capture.written += frames;
    }
    pw_stream_queue_buffer(capture.stream, buffer);
    if (capture.written >= capture.endFrames) {
        capture.done.store(true);
    }
}

// On the main loop: ends the recording once the data thread has written enough.
void onTimer(void* data, std::uint64_t) {
    auto& capture = *static_cast<Capture*>(data);
    if (capture.done.load()) {
        pw_main_loop_quit(capture.loop);
    }
}

const pw_stream_events streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.process = onProcess;
    return events;
}();

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: graph_capture SINK SECONDS OUT.raw\n");
        return 2;
    }
    pw_init(&argc, &argv);
    Capture capture;
    capture.out = std::fopen(argv[3], "wb");
    if (capture.out == nullptr) {
        std::fprintf(stderr, "graph_capture: cannot write %s\n", argv[3]);
        return 1;
    }
    capture.endFrames = static_cast<std::int64_t>(std::atof(argv[2]) * rate);
    capture.loop = pw_main_loop_new(nullptr);
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
        "Production", PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT, argv[1], nullptr);
    capture.stream = pw_stream_new_simple(pw_main_loop_get_loop(capture.loop), "graph_capture",
                                          properties, &streamEvents, &capture);
    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.channels = 1;
    format.rate = rate;
    const spa_pod* params[1] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    // Processed on the data thread, so that the time asked for is the buffer's own cycle's.
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(capture.stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0) {
        std::fprintf(stderr, "graph_capture: cannot connect\n");
        return 1;
    }
    spa_source* timer = pw_loop_add_timer(pw_main_loop_get_loop(capture.loop), onTimer, &capture);
    timespec interval{0, 100'000'000};
    pw_loop_update_timer(pw_main_loop_get_loop(capture.loop), timer, &interval, &interval, false);
    pw_main_loop_run(capture.loop);
    pw_stream_destroy(capture.stream);
    pw_main_loop_destroy(capture.loop);
    std::fclose(capture.out);
    std::printf("frames %lld filled_for_skipped_time %lld first_cycle_ns %lld\n",
                static_cast<long long>(capture.written), static_cast<long long>(capture.filled),
                static_cast<long long>(capture.firstNanos));
    pw_deinit();
    return 0;
}
