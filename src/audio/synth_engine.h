#pragma once

#include "audio/sound_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zumbrel {

// An instrument of the loaded SoundFont: what a channel plays after a program change.
struct PresetId {
    int bank = 0;
    int program = 0;
};

// The built-in General MIDI synthesiser: a FluidSynth instance with a SoundFont, fed with
// packed short messages. FluidSynth's objects stay inside this file's implementation.
//
// An instrument's samples are read when it is first used, not all at start: a large SoundFont
// (an SF3's samples must be decoded) then starts in a fraction of the time and memory. An
// offline render lets a program change read them as it comes. A live render thread must never
// read a file: a loading thread pins each instrument first (`pinPreset`), which reads its
// samples there and keeps them for good, so that selecting it later reads nothing.
//
// Every reading of the file can be given a flag that, once set, makes the next read fail, so
// that a load under way gives up within one sample when the program ends.
class SynthEngine final : public SoundSource {
public:
    static constexpr int defaultPolyphony = 256;

    explicit SynthEngine(double sampleRate = 44100.0, int polyphony = defaultPolyphony);
    ~SynthEngine() override;
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Loads the given SoundFont (SF2 or SF3) or, without one, the first default that loads:
    // FluidSynth's own setting, Debian's General MIDI SF2, then the General MIDI SF3 files of
    // Debian's packages (a default that is there but does not load gets a line on stderr).
    // Every channel then has its General MIDI start program, ready to play. False when nothing
    // loaded (the synth then stays silent).
    bool loadSoundFont(const std::string& requested = {});
    // The same, but reads only the SoundFont's structure and selects no program: the live
    // loading thread pins and selects what it needs itself.
    bool openSoundFont(const std::string& requested, const std::atomic<bool>* cancel = nullptr);
    bool soundFontLoaded() const;
    std::string soundFontPath() const;

    // Reads an instrument's samples and keeps them until the engine ends. False when the
    // SoundFont has no such instrument.
    bool pinPreset(PresetId preset, const std::atomic<bool>* cancel = nullptr);
    // Gives `channel` the instrument that a program change of `program` after a bank select of
    // `bank` gives it (FluidSynth falls back to other banks where one lacks the program),
    // reading its samples; returns that instrument, or nothing when the SoundFont has none.
    std::optional<PresetId> selectProgram(int channel, int bank, int program,
                                          const std::atomic<bool>* cancel = nullptr);

    // Plays one packed short message; a word that MIDI cannot express is ignored.
    void play(std::uint32_t shortMessage) override;
    // Adds the next `frames` stereo frames.
    void render(float* left, float* right, int frames) override;

    double sampleRate() const;

private:
    bool load(const std::string& requested, bool selectPrograms, const std::atomic<bool>* cancel);
    bool loadFile(const std::string& path, bool selectPrograms);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The SoundFonts tried when none is given, in order; `configured` is FluidSynth's own setting.
std::vector<std::string> defaultSoundFonts(const std::string& configured);

// Why `file` cannot be played as a SoundFont, naming it; empty when it can. Reads only the
// headers of its parts, so it takes no time even for a large SoundFont: a file whose parts are
// all there but whose contents are broken is found only when it loads.
std::string soundFontProblem(const std::string& file);

// Whether this process may lock memory without limit: only then does the synthesiser keep its
// samples locked in memory (elsewhere locking would fail after the first few megabytes).
bool memoryLockingSucceeds();

} // namespace zumbrel
