#pragma once

#include "audio/audio_driver.h"
#include "audio/sink_read_reports.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_timing_info;

namespace zumbrel {

// How the PulseAudio stream is asked for. The stream starts with a short buffer; underruns
// (a machine that stalls the render thread for longer than the buffer lasts) lengthen it by
// one period, up to a limit, but only in a pause of the sound: lengthening it moves every
// later note by a period, which a listener hears as a hiccup in the rhythm. A pause is silence
// long enough to be heard as one (a gap between two notes of a running rhythm is not), so that
// while the balls play on, the buffer stays as it is. The stream runs from the program's
// start, so that it finds its buffer before anything plays.
struct PulseTiming {
    int sampleRate = 48000;
    int periodFrames = 256;
    int periodCount = 2;
    int maxPeriodCount = 8;
    double pauseSeconds = 0.3;
};

// The program's own playback stream to the desktop's sound server (PulseAudio, or PipeWire
// through its PulseAudio service): float32 stereo, asked for in periods, played from the
// serving thread. The server names the stream after the program and knows it as music. The
// connection is watched: a server that fails or ends makes serve() return.
class PulseDriver final : public AudioDriver {
public:
    explicit PulseDriver(PulseTiming timing = {});
    ~PulseDriver() override;
    PulseDriver(const PulseDriver&) = delete;
    PulseDriver& operator=(const PulseDriver&) = delete;

    Ended serve(Client& client) override;
    void stop() override;
    const char* serverName() const override { return "the sound server"; }
    bool rendersOnServingThread() const override { return true; }
    DriverTiming timing() const override;
    std::uint64_t underruns() const override { return underruns_.load(); }

    // The target buffer now, in periods.
    int bufferPeriods() const { return bufferPeriods_.load(); }

private:
    bool connectContext(Client& client);
    bool openStream();
    bool iterate(Client* waitingClient);
    DriverTiming timingOf(bool stampsFromReports) const;
    void askForTimingReport();
    void takeTimingReport(const pa_timing_info& info);
    std::optional<std::int64_t> nextFrameHeardAt();
    std::int64_t nextFrameHeardAtByLatency() const;
    void askForBuffer(int periods);
    void noteUnderrun();
    void lengthenInAPause(int quietFrames);
    void write(std::size_t bytes);
    void closeAll();
    static void onWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onTimingReport(pa_stream* stream, int success, void* self);

    PulseTiming format_;
    pa_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    Client* client_ = nullptr;
    std::vector<float> left_;
    std::vector<float> right_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<int> bufferPeriods_{0};
    // Serving thread only: when the stream opened, when its buffer last grew, and whether an
    // underrun asks for a longer one.
    std::int64_t openedNanos_ = 0;
    std::int64_t framesSinceOpened_ = 0;
    std::int64_t grownNanos_ = 0;
    bool lengthenWanted_ = false;
    int delayAdded_ = 0; // by the last lengthening, for the next block
    std::int64_t underrunNanos_ = 0;
    // Serving thread only: the server's reports of where the sink reads, the time of the last
    // one taken (on the wall clock, as the server gives it) and when one was last asked for.
    SinkReadReports sinkReads_;
    std::int64_t lastReportMicros_ = 0;
    bool reportAsked_ = false;
    std::int64_t reportAskedNanos_ = 0;
};

} // namespace zumbrel
