#pragma once

#include "music/midi_backend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zumbrel {

// Where sound goes under JACK, and what else the JACK client offers.
struct JackOptions {
    std::string soundFont;   // empty: the first default that loads
    bool synth = true;       // false: no SoundFont is loaded and the audio ports stay silent
    bool autoconnect = true; // audio ports to the system's playback ports
    std::string midiConnect; // a JACK port to connect the MIDI port to, or empty
    bool clock = false;      // MIDI clock, Start and Stop on the MIDI port
};

// The program as a JACK client named "zumbrel": the built-in synthesiser rendered inside the
// JACK process callback onto two audio ports (out_left, out_right), and a MIDI port (midi_out)
// that carries every message sent, each at the frame where the synthesiser plays it, for
// other synthesisers. Words MIDI cannot express are skipped on the port as in the synthesiser.
// With the clock on, the port also carries six timing clocks per tick and Start and Stop;
// these never reach the built-in synthesiser.
//
// A JACK server is never started: connect() only reaches one that runs already. When the
// server goes away the program goes on silently and says so once on stderr.
class JackOutput final : public MidiBackend {
public:
    explicit JackOutput(JackOptions options);
    ~JackOutput() override;
    JackOutput(const JackOutput&) = delete;
    JackOutput& operator=(const JackOutput&) = delete;

    // Reaches a running JACK server and registers the ports; false when there is none.
    bool connect();

    // Loads the SoundFont on a thread of its own, then starts processing and connects ports.
    void openDefaultOutput() override;
    void sendShortMessage(std::uint32_t message) override;
    void setDueTime(std::optional<DueTime> due) override;
    void drain() override;
    void transportChanged(bool running, DueTime at) override;
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override;

    // True once processing runs (after the SoundFont load, whether or not it succeeded).
    bool isActive() const;
    bool serverGone() const;
    int sampleRate() const;
    int periodFrames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zumbrel
