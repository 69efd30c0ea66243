#pragma once

#include "music/midi_backend.h"

#include <memory>

namespace zumbrel {

class SynthEngine;

// The default MIDI output on Linux: the built-in synthesiser playing to the desktop's sound
// server. Constructing it opens nothing; openDefaultOutput starts the synthesiser and the
// audio driver. Without any sound server or card it stays silent and reports nothing.
class FluidSynthOutput final : public MidiBackend {
public:
    FluidSynthOutput();
    ~FluidSynthOutput() override;

    void openDefaultOutput() override;
    void sendShortMessage(std::uint32_t message) override;

    // True once an audio driver is playing.
    bool hasAudioDriver() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zumbrel
