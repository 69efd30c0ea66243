#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // Loads the given SoundFont (SF2 or SF3) or, without one, the first default that loads:
    // FluidSynth's own setting, Debian's General MIDI SF2, then the General MIDI SF3 files of
    // Debian's packages (a default that is there but does not load gets a line on stderr).
    // False when nothing loaded (the synth then stays silent).
    bool loadSoundFont(const std::string& requested = {});
    bool soundFontLoaded() const;
    std::string soundFontPath() const;

    // Plays one packed short message; a word that MIDI cannot express is ignored.
    void play(std::uint32_t shortMessage);

    // Renders the next `frames` stereo frames offline.
    void render(float* left, float* right, int frames);

    double sampleRate() const;

private:
    bool loadFile(const std::string& path);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The SoundFonts tried when none is given, in order; `configured` is FluidSynth's own setting.
std::vector<std::string> defaultSoundFonts(const std::string& configured);

// Why `file` cannot be played as a SoundFont, naming it; empty when it can. Reads only its
// headers, so it is quick even for a large SoundFont.
std::string soundFontProblem(const std::string& file);

} // namespace zumbrel
