#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zumbrel {

// The built-in General MIDI synthesiser: a FluidSynth instance with the General MIDI
// SoundFont, fed with packed short messages. The renderer owns one and is the only caller:
// FluidSynth's objects stay inside this folder.
class SynthEngine {
public:
    explicit SynthEngine(double sampleRate = 44100.0);
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Loads the SoundFont; false when none can be found or loaded (the synth then stays silent).
    bool loadSoundFont();
    bool soundFontLoaded() const;
    std::string soundFontPath() const;

    // Plays one packed short message; a word that MIDI cannot express is ignored.
    void play(std::uint32_t shortMessage);

    // Renders the next `frames` stereo frames offline.
    void render(float* left, float* right, int frames);

    double sampleRate() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zumbrel
