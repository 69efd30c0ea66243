// The live synthesiser's loading thread: the SoundFont and its start instrument first, then
// the instrument of each program change sent and those one click away.
#include "audio/live_synth.h"

#include "audio/fluid_log.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace zumbrel {

namespace {

// Debian's General MIDI SoundFonts; the setup installs the first.
constexpr const char* noSoundFontLine =
    "no General MIDI SoundFont found (install the Debian package timgm6mb-soundfont): playing "
    "silently";
// The engine that reads instruments ahead is let go after this long without a request: its
// copy of the SoundFont's structure takes memory.
constexpr auto warmingEngineIdle = std::chrono::seconds(5);
// It never renders a note.
constexpr int warmingPolyphony = 1;
// A normal thread's scheduling, a little behind the others.
constexpr int loadingNiceness = 5;

} // namespace

void LiveSynth::startLoading(double sampleRate, std::function<void(bool)> loaded) {
    if (loader_.joinable() || loadFinished()) {
        return;
    }
    sampleRate_ = sampleRate;
    loader_ = std::thread([this, loaded = std::move(loaded)] { load(loaded); });
}

void LiveSynth::stopLoading() {
    if (!loader_.joinable()) {
        return;
    }
    cancel_.store(true);
    {
        const std::lock_guard lock(requestsMutex_);
        stopping_ = true;
    }
    requestsChanged_.notify_all();
    // A load cut short complains of the reads it was refused.
    const QuietFluidErrors quiet;
    loader_.join();
}

void LiveSynth::load(const std::function<void(bool)>& loaded) {
    // Below the window's thread: on a busy machine the window shows and answers first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), loadingNiceness);
    auto engine = std::make_unique<SynthEngine>(sampleRate_);
    const bool sounds = engine->openSoundFont(soundFont_, &cancel_) && loadStartInstrument(*engine);
    if (cancel_.load()) {
        finished_.store(true, std::memory_order_release);
        return;
    }
    if (!sounds) {
        if (soundFont_.empty()) {
            std::fprintf(stderr, "%s\n", noSoundFontLine);
        } else {
            std::fprintf(stderr, "cannot load the SoundFont '%s': playing silently\n",
                         soundFont_.c_str());
        }
        finished_.store(true, std::memory_order_release);
        loaded(false);
        return;
    }
    engine_ = std::move(engine);
    sounding_.store(true, std::memory_order_release);
    finished_.store(true, std::memory_order_release);
    loaded(true);
    // The drum channel's kit, and the instrument one click away from the start one.
    request({ProgramChoice::drumChannel, 0, 0}, true);
    request({0, 0, 1}, false);
    serveRequests();
}

// Every channel but the drum channel starts on the first program: one instrument, read while
// nothing else uses the engine.
bool LiveSynth::loadStartInstrument(SynthEngine& engine) {
    const std::optional<PresetId> start = engine.selectProgram(0, 0, 0, &cancel_);
    if (start) {
        engine.pinPreset(*start, &cancel_);
    }
    ready_.mark({0, 0, 0});
    pinnedPrograms_.fetch_add(1, std::memory_order_relaxed);
    return !cancel_.load();
}

void LiveSynth::request(const ProgramChoice& choice, bool urgent) {
    {
        const std::lock_guard lock(requestsMutex_);
        if (urgent) {
            // The latest click first.
            urgent_.push_front(choice);
        } else {
            later_.push_back(choice);
        }
    }
    requestsChanged_.notify_one();
}

void LiveSynth::serveRequests() {
    ProgramChoice choice;
    while (nextRequest(choice)) {
        prepare(choice);
    }
}

// Waits for a request not yet served; false once stopping.
bool LiveSynth::nextRequest(ProgramChoice& choice) {
    std::unique_lock lock(requestsMutex_);
    for (;;) {
        if (stopping_) {
            return false;
        }
        for (std::deque<ProgramChoice>* queue : {&urgent_, &later_}) {
            while (!queue->empty()) {
                choice = queue->front();
                queue->pop_front();
                if (!ready_.has(choice)) {
                    // Each instrument asked for brings its neighbours after it.
                    if (queue == &urgent_) {
                        for (const int program : {choice.program - 1, choice.program + 1}) {
                            if (program >= 0 && program < 128) {
                                later_.push_back({choice.channel, choice.bank, program});
                            }
                        }
                    }
                    return true;
                }
            }
        }
        if (warming_ && !requestsChanged_.wait_for(lock, warmingEngineIdle, [this] {
                return stopping_ || !urgent_.empty() || !later_.empty();
            })) {
            lock.unlock();
            warming_.reset();
            malloc_trim(0);
            lock.lock();
        } else if (!warming_) {
            requestsChanged_.wait(lock);
        }
    }
}

// Reads the instrument's samples on the warming engine, then pins it in the playing one, which
// finds them read already.
void LiveSynth::prepare(const ProgramChoice& choice) {
    if (!warming_) {
        warming_ = std::make_unique<SynthEngine>(sampleRate_, warmingPolyphony);
        if (!warming_->openSoundFont(engine_->soundFontPath(), &cancel_)) {
            warming_.reset();
        }
    }
    // Should the file have become unreadable meanwhile, the playing engine is asked directly.
    const std::optional<PresetId> preset =
        warming_ ? warming_->selectProgram(choice.channel, choice.bank, choice.program, &cancel_)
                 : PresetId{choice.channel == ProgramChoice::drumChannel ? 128 : choice.bank,
                            choice.program};
    if (cancel_.load()) {
        return;
    }
    if (preset) {
        const std::lock_guard lock(engineInUse_);
        engine_->pinPreset(*preset, &cancel_);
    }
    ready_.mark(choice);
    pinnedPrograms_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace zumbrel
