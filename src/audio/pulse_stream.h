#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

struct pa_mainloop;
struct pa_context;
struct pa_stream;

namespace zumbrel {

// The program's own playback stream to the desktop's sound server (PulseAudio, or PipeWire
// through its PulseAudio service), played from a dedicated render thread: float32 stereo,
// asked for in periods, with a target buffer of a few periods. The server names the stream
// after the program and knows it as music.
class PulseStream {
public:
    struct Format {
        int sampleRate = 48000;
        int periodFrames = 256;
        int periodCount = 2;
        // Each underrun once the stream has settled lengthens the buffer by a period, up to
        // this many.
        int maxPeriodCount = 2;
    };
    // Fills `frames` interleaved stereo frames, the first of which will be heard at
    // `heardNanos` on the steady clock.
    using Render = std::function<void(float* interleaved, int frames, std::int64_t heardNanos)>;
    // Runs on the render thread before the stream opens; false leaves the stream closed.
    using Prepare = std::function<bool()>;

    PulseStream(Format format, Render render);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Reaches the sound server, on the calling thread; false when there is none.
    bool connect();
    // Starts the render thread: it prepares, opens the stream and plays until stop().
    void start(Prepare prepare);
    void stop();

    bool playing() const { return playing_.load(); }
    // Times the server ran out of sound to play.
    std::uint64_t underruns() const { return underruns_.load(); }
    // The target buffer now, in periods: grows after underruns.
    int bufferPeriods() const { return bufferPeriods_.load(); }
    // Whether the render thread got real-time scheduling.
    bool realtime() const { return realtime_.load(); }

private:
    void run(const Prepare& prepare);
    bool openStream();
    void closeAll();
    std::int64_t nextFrameHeardAt(pa_stream* stream) const;
    void askForBuffer(int periods);
    void lengthenBufferAfterUnderrun();
    static void onWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);

    Format format_;
    Render render_;
    pa_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> realtime_{false};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<int> bufferPeriods_{0};
    // Render thread only: when the stream opened, and when its buffer last grew.
    std::int64_t openedNanos_ = 0;
    std::int64_t grownNanos_ = 0;
};

} // namespace zumbrel
