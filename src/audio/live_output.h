#pragma once

#include "audio/audio_driver.h"
#include "audio/live_synth.h"
#include "audio/midi_port_schedule.h"
#include "audio/synth_renderer.h"
#include "music/midi_backend.h"
#include "time/midi_clock.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zumbrel {

// What the live output plays and says.
struct LiveOutputOptions {
    std::string soundFont; // empty: the first default that loads
    bool synth = true;     // false: no SoundFont is loaded; only a MIDI port carries the music
    bool clock = false;    // MIDI clock, Start and Stop on a driver's MIDI port
    int ticksPerBeat = midi_clock::defaultTicksPerBeat; // how the clocks fall on the ticks
    // Said once when no server answers at the start.
    std::string noServerLine = "no sound server: playing silently";
};

// The program's live sound: the built-in synthesiser and a MIDI port played through a sound
// server, each message at the frame of its due time. It owns the renderer, the loading of the
// SoundFont, the stamping of due times and the drain; a driver (PulseAudio, JACK) only moves
// the frames and reports their time and latency.
//
// Nothing of it runs on the sending (GUI) thread but the posting of messages into a lock-free
// queue. A serving thread reaches the server: the first driver of those given that answers,
// then that one alone. While none answers, the messages that fall due are taken off unheard
// (notes dropped and counted, the rest kept for when sound comes), and it tries again with a
// growing pause; a server that goes away is said once on stderr and tried again the same way,
// so that sound comes back when the server does. Once the server has been reached, the
// SoundFont loads on a loading thread of normal priority (LiveSynth) while the stream already
// runs silently; only then is real-time scheduling asked for the render thread.
//
// Every message is scheduled: it is due at the time given by setDueTime (the nominal time of
// the tick that sends it) or, without one, when it is sent, and it is heard a constant latency
// later (outputLatency()).
class LiveOutput final : public MidiBackend, private AudioDriver::Client {
public:
    struct Counters {
        std::uint64_t underruns = 0;
        std::uint64_t lateMessages = 0;
        std::uint64_t droppedMessages = 0; // beyond the queue
        std::uint64_t unheardNotes = 0;    // due while nothing could sound
        std::uint64_t lostMessages = 0;
        std::uint64_t relocks = 0;
        std::uint64_t droppedClocks = 0;
        std::uint64_t heldBlocks = 0; // blocks that found the synthesiser held by the loading
        std::int64_t renderedFrames = 0;
        std::int64_t longestBlockNanos = 0; // the longest a block took to render
        int periodFrames = 0;
        int leadFrames = 0;         // what the driver buffers ahead, a period included
        int heardLatencyFrames = 0; // from due time to the listener
    };

    // Plays through the first of `drivers` that answers.
    LiveOutput(std::vector<std::unique_ptr<AudioDriver>> drivers, LiveOutputOptions options);
    ~LiveOutput() override;
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // Starts the serving thread and returns at once.
    void openDefaultOutput() override;
    void sendShortMessage(std::uint32_t message) override;
    void setDueTime(std::optional<DueTime> due) override;
    // Lets what was sent so far reach the listener (and the MIDI port) before the program
    // ends; bounded well under two seconds, and at once when nothing can sound.
    void drain() override;
    void transportChanged(bool running, DueTime at) override;
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override;
    std::optional<std::chrono::nanoseconds> outputLatency() const override;
    std::optional<std::chrono::nanoseconds> portLatency() const override;
    std::chrono::nanoseconds renderedAhead() const override;
    void keepToWallClock(bool keep) override;

    // True while a server is reached.
    bool connected() const { return connected_.load(); }
    // True once the synthesiser can sound (at once without one).
    bool soundReady() const;
    // True once the SoundFont load has finished, whether or not it succeeded.
    bool loadFinished() const;
    // True when the render thread runs with real-time scheduling.
    bool isRealtime() const;
    Counters counters() const;
    // Starts the longest block's time afresh.
    void resetLongestBlock() { longestBlockNanos_.store(0); }
    static constexpr double marginSeconds = 0.004;
    // How fast the early rendering noted falls off once blocks come on time again: a
    // millisecond a second.
    static constexpr std::int64_t renderedEarlyFall = 1000;

private:
    // The driver's client, on the serving and render threads.
    void serverReached() override;
    void waiting() override;
    void renderBlock(AudioBlock& block) override;

    void serve();
    void waitBeforeTrying(std::chrono::milliseconds pause);
    void skipUnheard();
    void applyTiming(const DriverTiming& timing);
    void noteRenderedEarly(std::int64_t earlyNanos, int frames);
    void loaded(bool sounds);
    SoundSource& source();

    std::vector<std::unique_ptr<AudioDriver>> drivers_;
    LiveOutputOptions options_;
    std::unique_ptr<LiveSynth> synth_;
    SilentSource silence_;
    SynthRenderer renderer_;
    MidiPortSchedule port_;

    // Serving thread.
    std::thread serving_;
    mutable std::mutex servingMutex_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    AudioDriver* current_ = nullptr; // under servingMutex_
    std::atomic<pid_t> servingThread_{0};
    std::atomic<bool> connected_{false};
    std::atomic<bool> everConnected_{false};
    std::atomic<bool> portInUse_{false};
    std::atomic<bool> realtime_{false};
    bool rateFixed_ = false;
    bool rendersOnServingThread_ = false; // by one of the drivers given

    // Rendering side.
    DriverTiming applied_{};
    bool timingApplied_ = false;
    std::atomic<int> periodFrames_{0};
    std::atomic<int> leadFrames_{0};
    std::atomic<int> heardLatencyFrames_{0};
    std::atomic<int> portLatencyFrames_{0};
    std::atomic<std::int64_t> longestBlockNanos_{0};
    std::atomic<std::int64_t> renderedEarly_{0};

    // Sending side.
    bool opened_ = false;
    std::optional<DueTime> due_;
    std::uint64_t posted_ = 0;
    midi_clock::ClockPlacement clockPlacement_;
};

} // namespace zumbrel
