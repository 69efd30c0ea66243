#pragma once

#include "audio/synth_engine.h"
#include "music/midi_backend.h"

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <vector>

namespace zumbrel::testing {

constexpr double renderRate = 44100.0;
// The small General MIDI SoundFont that the setup installs: renders in tests sound the same
// whichever SoundFont the machine's defaults would pick, and load in a moment.
constexpr const char* testSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;
};

inline StereoBuffer renderSeconds(SynthEngine& engine, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * engine.sampleRate());
    StereoBuffer buffer{std::vector<float>(frames), std::vector<float>(frames)};
    engine.render(buffer.left.data(), buffer.right.data(), static_cast<int>(frames));
    return buffer;
}

// Root mean square over both channels of frames [from, to).
inline double rms(const StereoBuffer& buffer, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += buffer.left[i] * buffer.left[i] + buffer.right[i] * buffer.right[i];
    }
    return to > from ? std::sqrt(sum / (2.0 * static_cast<double>(to - from))) : 0.0;
}

inline double rms(const StereoBuffer& buffer) {
    return rms(buffer, 0, buffer.left.size());
}

// Sends every message straight to an engine, as the live output does once it is ready.
class EngineBackend final : public MidiBackend {
public:
    explicit EngineBackend(SynthEngine& engine) : engine_(engine) {}
    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t message) override { engine_.play(message); }

private:
    SynthEngine& engine_;
};

// Quieter than anything a sounding note gives (about -70 dBFS) and louder than the
// numerical dust of a fully released voice.
constexpr double silenceFloor = 3e-4;
constexpr double audibleFloor = 3e-3;

} // namespace zumbrel::testing
