#pragma once

#include "audio/audio_driver.h"
#include "audio/frame_line.h"
#include "base/message_inbox.h"
#include "time/clock_inbox.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace zumbrel {

// What the JACK client offers besides its sound.
struct JackPorts {
    bool autoconnect = true; // audio ports to the system's playback ports
    std::string midiConnect; // a JACK port to connect the MIDI port to, or empty
    // A MIDI input port, midi_in, whose clock, Start, Continue and Stop go here; none when null.
    ClockInbox* clockIn = nullptr;
    // Where the channel messages of midi_in go (a controller's CCs and notes); none when null.
    MidiMessageInbox* controlIn = nullptr;
    // What goes out on a MIDI port of its own, control_out (a controller's motorised faders
    // and lights); no such port when null.
    MidiMessageInbox* controlOut = nullptr;
};

// The program as a JACK client named "zumbrel": two audio ports (out_left, out_right) and a
// MIDI port (midi_out), filled in the JACK process callback. The client is activated before
// its ports are registered, so that a port can be connected the moment it appears (as session
// managers and patchbays do), and every period is rendered from the first one on. The buffer
// size may change while the client runs (PipeWire's JACK service does this); the period
// reported follows it. With an inbox for a clock to follow, there is also a MIDI input port
// (midi_in): its real-time messages are handed over, each with the time of its frame. With an
// inbox for a controller, midi_in is there too and its channel messages go there; control_out
// sends what the controller is to show, apart from the notes and clock of midi_out.
//
// A JACK server is never started: serve() only reaches one that runs already, and returns when
// it shuts down.
class JackDriver final : public AudioDriver {
public:
    explicit JackDriver(JackPorts ports = {});
    ~JackDriver() override;
    JackDriver(const JackDriver&) = delete;
    JackDriver& operator=(const JackDriver&) = delete;

    Ended serve(Client& client) override;
    void stop() override;
    const char* serverName() const override { return "the JACK server"; }
    bool rendersOnServingThread() const override { return false; }
    bool hasMidiPort() const override { return true; }
    DriverTiming timing() const override;
    void keepToWallClock(bool keep) override {
        keepToWallClock_.store(keep, std::memory_order_relaxed);
    }

private:
    struct CycleTimes {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t lineBehind = 0; // how far the cycle's time line runs behind the steady clock
    };

    int process(std::uint32_t frames);
    // The process thread: hands the clock messages of midi_in to the inbox, each timed on the
    // output's time line from the cycle's start and the length of its frames.
    void readClockIn(std::uint32_t frames, std::int64_t cycleStart, double nanosPerFrame,
                     std::int64_t lineBehind);
    // The process thread: what the controller is to show goes out on control_out.
    void writeControlOut(std::uint32_t frames);
    void connectPorts();
    void ended();
    std::int64_t followJackClock();
    std::int64_t steadyOfJack(std::uint64_t usecs) const;
    // The cycle's times, given when the process thread woke for it.
    CycleTimes cycleTimes(std::uint32_t frames, std::int64_t wokeNanos);
    int playbackLatency() const;

    JackPorts ports_;
    jack_client_t* client_ = nullptr;
    std::atomic<jack_port_t*> outLeft_{nullptr};
    std::atomic<jack_port_t*> outRight_{nullptr};
    std::atomic<jack_port_t*> midiOut_{nullptr};
    std::atomic<jack_port_t*> midiIn_{nullptr};
    std::atomic<jack_port_t*> controlOut_{nullptr};
    Client* audioClient_ = nullptr;
    // JACK keeps time on a clock of its own; this turns its microseconds into the steady clock.
    // Process thread (and the serving thread before the client is active).
    std::optional<double> jackToSteadyNanos_;
    // Process thread, while keeping to the frames.
    std::optional<FrameLine> frameLine_;
    std::atomic<bool> keepToWallClock_{false};
    std::atomic<int> sampleRate_{48000};
    std::atomic<int> period_{256};
    std::atomic<int> outputLatency_{0};

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool gone_ = false;
};

} // namespace zumbrel
