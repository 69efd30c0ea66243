#pragma once

#include "music/midi_backend.h"

#include <memory>

namespace zumbrel {

class SynthEngine;

// The default MIDI output on Linux: the built-in synthesiser playing to the desktop's sound
// server. Constructing it opens nothing; openDefaultOutput starts the synthesiser and the
// audio driver. Without any sound server or card it stays silent and reports nothing.
//
// The SoundFont loads on a background thread so that opening never holds up the window.
// Messages sent before it is ready are kept in order and played the moment it is; after
// that every message goes straight to the synthesiser.
class FluidSynthOutput final : public MidiBackend {
public:
    // The PulseAudio driver sizes its stream from the period alone: at 512 frames the server
    // settles on about 12 ms in all, while 256 frames gave underruns on a busy machine.
    static constexpr double sampleRate = 44100.0;
    static constexpr int periodFrames = 512;
    static constexpr int periodCount = 2;

    FluidSynthOutput();
    ~FluidSynthOutput() override;
    FluidSynthOutput(const FluidSynthOutput&) = delete;
    FluidSynthOutput& operator=(const FluidSynthOutput&) = delete;

    void openDefaultOutput() override;
    void sendShortMessage(std::uint32_t message) override;

    // True once an audio driver is playing.
    bool hasAudioDriver() const;
    // True once the SoundFont load has finished (whether or not it succeeded) and every
    // message kept meanwhile has been played.
    bool isReady() const;

    // Lets the messages sent so far reach the speakers before the program ends: waits for
    // the SoundFont load and then for one output buffer to play. Bounded well under 0.1 s.
    void drain();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zumbrel
