#pragma once

#include "audio/program_choice.h"
#include "audio/sound_source.h"
#include "audio/synth_engine.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zumbrel {

// The synthesiser as a live output plays it: the renderer's sound source, and the loading
// behind it.
//
// A loading thread of normal priority reads the SoundFont's structure and the samples of the
// start instrument; the render thread renders silence meanwhile, drops the notes that fall due
// (counted) and keeps program changes and controllers, so that each channel has its
// instrument when sound begins. After that, every program change sent is prepared for on the
// loading thread: a second, silent engine of its own reads the instrument's samples (a slow
// decode that holds nothing the render thread needs), then the instrument is pinned in the
// playing engine, which finds the samples already read, in a moment. The instruments one
// click away are prepared next. A program change reaches the playing engine only once its
// instrument is in: until then it waits (the channel's notes keep the instrument it had), so
// the render thread never reads a file.
//
// The render thread never waits either: the loading thread holds the playing engine only for
// those moments of pinning, and a block that finds it held renders without playing anything
// new, playing the block's messages at the start of the next one.
class LiveSynth final : public SoundSource {
public:
    struct Counters {
        std::uint64_t unheardNotes = 0; // notes due while nothing could sound, dropped
        std::uint64_t lostMessages = 0; // kept or held-back messages beyond the room for them
        std::uint64_t heldBlocks = 0;   // blocks that found the engine held by the loading
        std::uint64_t pinnedPrograms = 0;
    };

    explicit LiveSynth(std::string soundFont);
    ~LiveSynth() override;
    LiveSynth(const LiveSynth&) = delete;
    LiveSynth& operator=(const LiveSynth&) = delete;

    // Starts loading on the loading thread, once, for sound at `sampleRate`. `loaded` runs
    // there when the synthesiser can sound (true) or the load has failed (false, said on
    // stderr).
    void startLoading(double sampleRate, std::function<void(bool sounds)> loaded);
    // Ends a load under way at its next read and waits for the loading thread.
    void stopLoading();
    // Sending side, with every word before it is posted: a program change has its
    // instrument prepared.
    void prepareFor(std::uint32_t word);
    // Sending side: whether a program change's instrument is in.
    bool programReady(std::uint32_t programChange) const;

    bool loadFinished() const { return finished_.load(std::memory_order_acquire); }
    bool sounds() const { return sounding_.load(std::memory_order_acquire); }
    Counters counters() const;

    // The sound source, on the rendering thread.
    void beginBlock() override;
    void endBlock() override;
    void play(std::uint32_t word) override;
    void render(float* left, float* right, int frames) override;
    void skip(std::uint32_t word) override;

private:
    // Loading thread.
    void load(const std::function<void(bool)>& loaded);
    bool loadStartInstrument(SynthEngine& engine);
    void serveRequests();
    bool nextRequest(ProgramChoice& choice);
    void prepare(const ProgramChoice& choice);
    void request(const ProgramChoice& choice, bool urgent);

    // Rendering thread.
    void applyNow(std::uint32_t word);
    void keep(std::uint32_t word);
    void hold(std::uint32_t word);
    void applyWaiting();
    void applyReadyPrograms();

    std::string soundFont_;
    double sampleRate_ = 48000.0;

    // The playing engine: made and filled by the loading thread, played by the render thread
    // once `sounding_` says so; afterwards the loading thread touches it only holding
    // `engineInUse_`.
    std::unique_ptr<SynthEngine> engine_;
    std::mutex engineInUse_;
    std::atomic<bool> sounding_{false};
    std::atomic<bool> finished_{false};
    ReadyPrograms ready_;

    // Loading thread and its requests.
    std::thread loader_;
    std::atomic<bool> cancel_{false};
    std::mutex requestsMutex_;
    std::condition_variable requestsChanged_;
    std::deque<ProgramChoice> urgent_;
    std::deque<ProgramChoice> later_;
    bool stopping_ = false;
    std::unique_ptr<SynthEngine> warming_; // loading thread only
    ChannelBanks sendingBanks_;            // sending side only

    // Rendering thread.
    static constexpr std::size_t keptCapacity = 256;
    static constexpr std::size_t heldCapacity = 8192;
    ChannelBanks renderBanks_;
    bool inBlock_ = false;
    bool soundingThisBlock_ = false;
    bool engineHeld_ = false;
    bool keptPlayed_ = false;
    std::array<std::uint32_t, keptCapacity> kept_{};
    std::size_t keptCount_ = 0;
    std::array<std::uint32_t, heldCapacity> held_{};
    std::size_t heldCount_ = 0;
    std::array<std::uint32_t, 16> waitingProgram_{}; // 0: none

    std::atomic<std::uint64_t> unheardNotes_{0};
    std::atomic<std::uint64_t> lostMessages_{0};
    std::atomic<std::uint64_t> heldBlocks_{0};
    std::atomic<std::uint64_t> pinnedPrograms_{0};
};

} // namespace zumbrel
