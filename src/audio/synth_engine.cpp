#include "audio/synth_engine.h"

#include "fluid_log.h"
#include "music/midi_backend.h"

#include <cstdio>
#include <filesystem>

#include <fluidsynth.h>

namespace zumbrel {

struct SynthEngine::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    double sampleRate = 44100.0;
    int soundFontId = FLUID_FAILED;
    std::string soundFontPath;
};

namespace {

// The chorus is off: it piles held chords up far above full scale. Without it the gain can be
// raised until the default scene is comfortably loud; the renderer's limiter catches the
// chords that would still clip.
constexpr double outputGain = 1.9;
constexpr int polyphony = 256;

bool isReadableFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string configuredSoundFont(fluid_settings_t* settings) {
    char* value = nullptr;
    std::string path;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &value) == FLUID_OK &&
        value != nullptr) {
        path = value;
    }
    fluid_free(value);
    return path;
}

} // namespace

SynthEngine::SynthEngine(double sampleRate) : impl_(std::make_unique<Impl>()) {
    installFluidLogging();
    impl_->sampleRate = sampleRate;
    impl_->settings = new_fluid_settings();
    fluid_settings_setnum(impl_->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(impl_->settings, "synth.gain", outputGain);
    fluid_settings_setint(impl_->settings, "synth.chorus.active", 0);
    fluid_settings_setint(impl_->settings, "synth.polyphony", polyphony);
    impl_->synth = new_fluid_synth(impl_->settings);
}

SynthEngine::~SynthEngine() {
    if (impl_->synth != nullptr) {
        delete_fluid_synth(impl_->synth);
    }
    if (impl_->settings != nullptr) {
        delete_fluid_settings(impl_->settings);
    }
}

bool SynthEngine::loadSoundFont(const std::string& requested) {
    if (impl_->synth == nullptr) {
        return false;
    }
    if (soundFontLoaded()) {
        return true;
    }
    if (!requested.empty()) {
        return loadFile(requested);
    }
    for (const std::string& path : defaultSoundFonts(configuredSoundFont(impl_->settings))) {
        if (!isReadableFile(path)) {
            continue;
        }
        const QuietFluidErrors quiet; // the one line below says it all
        if (loadFile(path)) {
            return true;
        }
        std::fprintf(stderr, "the default SoundFont '%s' cannot be loaded: trying the next\n",
                     path.c_str());
    }
    return false;
}

bool SynthEngine::loadFile(const std::string& path) {
    if (!isReadableFile(path)) {
        return false;
    }
    // Every sample is read (and an SF3's decoded) here, before the first note: loading an
    // instrument's samples when a channel first selects it would stall the audio thread for
    // up to a tenth of a second on each new instrument, a dropout every time.
    fluid_settings_setint(impl_->settings, "synth.dynamic-sample-loading", 0);
    const int id = fluid_synth_sfload(impl_->synth, path.c_str(), 1);
    if (id == FLUID_FAILED) {
        return false;
    }
    impl_->soundFontId = id;
    impl_->soundFontPath = path;
    return true;
}

bool SynthEngine::soundFontLoaded() const {
    return impl_->soundFontId != FLUID_FAILED;
}

std::string SynthEngine::soundFontPath() const {
    return impl_->soundFontPath;
}

void SynthEngine::play(std::uint32_t shortMessage) {
    const ChannelMessage message = decodeShortMessage(shortMessage);
    fluid_synth_t* synth = impl_->synth;
    if (!message.valid || synth == nullptr) {
        return;
    }
    const int channel = message.channel();
    switch (message.kind()) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, message.data1);
        break;
    case 0x90:
        // Velocity 0 is a note-off; FluidSynth treats it so.
        fluid_synth_noteon(synth, channel, message.data1, message.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, message.data1, message.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, message.data1, message.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, message.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, message.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, message.data1 + 128 * message.data2);
        break;
    default:
        break;
    }
}

void SynthEngine::render(float* left, float* right, int frames) {
    if (impl_->synth == nullptr || frames <= 0) {
        return;
    }
    fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
}

double SynthEngine::sampleRate() const {
    return impl_->sampleRate;
}

std::vector<std::string> defaultSoundFonts(const std::string& configured) {
    std::vector<std::string> candidates;
    if (!configured.empty()) {
        candidates.push_back(configured);
    }
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
          "/usr/share/sounds/sf3/MuseScore_General.sf3",
          "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"}) {
        candidates.emplace_back(path);
    }
    return candidates;
}

std::string soundFontProblem(const std::string& file) {
    // The caller reports a failure in its own words.
    installFluidLogging();
    const QuietFluidErrors quiet;
    if (!isReadableFile(file)) {
        return "cannot read the SoundFont '" + file + "'";
    }
    if (fluid_is_soundfont(file.c_str()) == 0) {
        return "'" + file + "' is not a SoundFont (SF2 or SF3)";
    }
    // A throwaway synthesiser reads the file's structure; the samples stay on disk.
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* probe = new_fluid_synth(settings);
    const bool loads =
        probe != nullptr && fluid_synth_sfload(probe, file.c_str(), 0) != FLUID_FAILED;
    if (probe != nullptr) {
        delete_fluid_synth(probe);
    }
    delete_fluid_settings(settings);
    return loads ? std::string() : "cannot load the SoundFont '" + file + "'";
}

} // namespace zumbrel
