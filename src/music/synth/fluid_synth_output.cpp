#include "music/fluid_synth_output.h"

#include "fluid_log.h"
#include "message_handoff.h"
#include "music/synth_engine.h"
#include "synth_engine_impl.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace zumbrel {

namespace {

constexpr std::array<const char*, 2> driverNames{"pulseaudio", "alsa"};
constexpr const char* alsaDevices = "/dev/snd";
// Far more than anyone can send while the SoundFont loads; bounds memory if loading stalls.
constexpr std::size_t pendingLimit = 8192;
constexpr auto loadWaitLimit = std::chrono::milliseconds(50);

// Without any sound card ALSA cannot play, and trying only makes the ALSA library print its
// configuration errors on stderr.
bool driverCanOpen(const std::string& name) {
    std::error_code error;
    return name != "alsa" || std::filesystem::exists(alsaDevices, error);
}

fluid_audio_driver_t* openFirstDriver(SynthEngine::Impl& engine) {
    QuietFluidErrors quiet;
    fluid_settings_setint(engine.settings, "audio.period-size", FluidSynthOutput::periodFrames);
    fluid_settings_setint(engine.settings, "audio.periods", FluidSynthOutput::periodCount);
    for (const char* name : driverNames) {
        if (!driverCanOpen(name)) {
            continue;
        }
        fluid_settings_setstr(engine.settings, "audio.driver", name);
        if (fluid_audio_driver_t* driver = new_fluid_audio_driver(engine.settings, engine.synth)) {
            return driver;
        }
    }
    return nullptr;
}

} // namespace

struct FluidSynthOutput::Impl {
    std::unique_ptr<SynthEngine> engine;
    fluid_audio_driver_t* driver = nullptr;
    std::thread loader;
    MessageHandoff handoff{[this](std::uint32_t message) { engine->play(message); }, pendingLimit};
};

FluidSynthOutput::FluidSynthOutput() : impl_(std::make_unique<Impl>()) {}

FluidSynthOutput::~FluidSynthOutput() {
    if (impl_->loader.joinable()) {
        impl_->loader.join();
    }
    // The driver's thread renders from the synthesiser, so it goes first.
    if (impl_->driver != nullptr) {
        delete_fluid_audio_driver(impl_->driver);
        impl_->driver = nullptr;
    }
    impl_->engine.reset();
}

void FluidSynthOutput::openDefaultOutput() {
    if (impl_->engine != nullptr) {
        return;
    }
    auto engine = std::make_unique<SynthEngine>(FluidSynthOutput::sampleRate);
    impl_->driver = openFirstDriver(engine->impl());
    if (impl_->driver == nullptr) {
        // Nothing can be heard, so the SoundFont is not worth its memory.
        return;
    }
    impl_->engine = std::move(engine);
    impl_->loader = std::thread([impl = impl_.get()] {
        impl->engine->loadSoundFont();
        impl->handoff.open();
    });
}

void FluidSynthOutput::sendShortMessage(std::uint32_t message) {
    if (impl_->driver == nullptr) {
        return;
    }
    impl_->handoff.offer(message);
}

bool FluidSynthOutput::hasAudioDriver() const {
    return impl_->driver != nullptr;
}

bool FluidSynthOutput::isReady() const {
    return impl_->handoff.isOpen();
}

void FluidSynthOutput::drain() {
    if (impl_->driver == nullptr) {
        return;
    }
    impl_->handoff.waitOpen(loadWaitLimit);
    // Whatever was played has to be rendered and handed to the sound server: allow for the
    // driver's whole buffer twice over.
    const auto bufferTime =
        std::chrono::microseconds(static_cast<long>(2e6 * periodFrames * periodCount / sampleRate));
    std::this_thread::sleep_for(bufferTime);
}

} // namespace zumbrel
