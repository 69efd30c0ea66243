#pragma once

#include "music/synth_engine.h"

#include <fluidsynth.h>

namespace zumbrel {

// The FluidSynth objects behind SynthEngine, shared with the live output, which hangs an
// audio driver on the same settings and synthesiser.
struct SynthEngine::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    double sampleRate = 44100.0;
    int soundFontId = FLUID_FAILED;
    std::string soundFontPath;
};

} // namespace zumbrel
