#pragma once

#include "music/midi_backend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zumbrel {

// How the live stream is asked for and how far behind its due time a message is heard. The
// stream starts with a short buffer; each underrun (a machine that stalls the render thread
// for longer than the buffer lasts) lengthens it by one period, up to a limit, and the
// latency with it, so that a steady machine keeps the short latency and a stalling one stops
// dropping out.
struct LiveStreamTiming {
    int periodFrames = 256;
    int periodCount = 2;
    int maxPeriodCount = 8;
    // The event loop's own lateness in sending, allowed for on top of the buffer.
    int marginFrames = 192;

    // From a message's due time to its sound with a buffer of `periods`: the buffer, one
    // period for the render thread to come round, and the margin (20 ms at the start).
    int heardLatencyFrames(int periods) const {
        return (periods + 1) * periodFrames + marginFrames;
    }
};

// The default MIDI output on Linux: the built-in synthesiser playing live through the
// program's own stream to the desktop's sound server. Constructing it opens nothing;
// openDefaultOutput reaches the server and starts the render thread, which loads the SoundFont
// and then plays. Without a sound server or a SoundFont it says so once on stderr and stays
// silent.
//
// Every message is scheduled: it is due at the time given by setDueTime (the nominal time of
// the tick that sends it) or, without one, when it is sent, and it is heard a constant latency
// later. Messages sent before the SoundFont is in wait in the queue and play the moment it is.
class FluidSynthOutput final : public MidiBackend {
public:
    static constexpr int sampleRate = 48000;

    struct Counters {
        std::uint64_t underruns = 0;
        std::uint64_t lateMessages = 0;
        std::uint64_t droppedMessages = 0;
        std::uint64_t relocks = 0;
        std::int64_t renderedFrames = 0;
        // The stream's buffer now, in periods, and the latency it gives.
        int bufferPeriods = 0;
        int heardLatencyFrames = 0;
    };

    // Plays with the given SoundFont, or with the first default that loads when it is empty.
    explicit FluidSynthOutput(std::string soundFont = {}, LiveStreamTiming timing = {});
    ~FluidSynthOutput() override;
    FluidSynthOutput(const FluidSynthOutput&) = delete;
    FluidSynthOutput& operator=(const FluidSynthOutput&) = delete;

    void openDefaultOutput() override;
    void sendShortMessage(std::uint32_t message) override;
    void setDueTime(std::optional<DueTime> due) override;
    // Lets the messages sent so far reach the speakers before the program ends: waits for
    // the SoundFont load, for the render thread to take every message and for the stream's
    // buffer to play. Bounded well under a second.
    void drain() override;

    // True once the sound server has been reached.
    bool hasAudioDriver() const;
    // True once the SoundFont load has finished (whether or not it succeeded) and every
    // message kept meanwhile has been played.
    bool isReady() const;
    // True when the render thread runs with real-time scheduling.
    bool isRealtime() const;
    Counters counters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zumbrel
