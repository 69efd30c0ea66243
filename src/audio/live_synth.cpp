// The live synthesiser's render-thread side: what each message does while loading, while the
// loading thread holds the engine, and once sound runs.
#include "audio/live_synth.h"

#include "base/midi_bytes.h"
#include "music/midi_backend.h"

#include <algorithm>

namespace zumbrel {

namespace {

constexpr std::uint32_t programChangeStatus = midi::programChange;
constexpr std::uint32_t controllerStatus = midi::controlChange;

} // namespace

LiveSynth::LiveSynth(std::string soundFont) : soundFont_(std::move(soundFont)) {
    // Every channel starts on General MIDI's first program, given once its instrument is in.
    for (std::uint32_t channel = 0; channel < waitingProgram_.size(); ++channel) {
        waitingProgram_[channel] = programChangeStatus | channel;
    }
}

LiveSynth::~LiveSynth() {
    stopLoading();
}

LiveSynth::Counters LiveSynth::counters() const {
    return {unheardNotes_.load(), lostMessages_.load(), heldBlocks_.load(), pinnedPrograms_.load()};
}

void LiveSynth::beginBlock() {
    inBlock_ = true;
    soundingThisBlock_ = sounding_.load(std::memory_order_acquire);
    if (!soundingThisBlock_) {
        return;
    }
    engineHeld_ = engineInUse_.try_lock();
    if (!engineHeld_) {
        heldBlocks_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    applyWaiting();
}

void LiveSynth::endBlock() {
    if (engineHeld_) {
        engineInUse_.unlock();
        engineHeld_ = false;
    }
    inBlock_ = false;
}

// The program changes whose instruments have come in (the channels' start programs first of
// all), then what was kept while nothing sounded, then what was held back while the loading
// thread had the engine; and the program changes that came in meanwhile.
void LiveSynth::applyWaiting() {
    applyReadyPrograms();
    for (std::size_t i = 0; i < keptCount_; ++i) {
        applyNow(kept_[i]);
    }
    keptCount_ = 0;
    for (std::size_t i = 0; i < heldCount_; ++i) {
        applyNow(held_[i]);
    }
    heldCount_ = 0;
    applyReadyPrograms();
}

void LiveSynth::applyReadyPrograms() {
    for (std::uint32_t& word : waitingProgram_) {
        if (word != 0 && ready_.has(renderBanks_.choiceOf(word))) {
            engine_->play(word);
            word = 0;
        }
    }
}

void LiveSynth::play(std::uint32_t word) {
    if (!soundingThisBlock_) {
        if (isNoteOn(word)) {
            unheardNotes_.fetch_add(1, std::memory_order_relaxed);
        } else if (!isNoteOff(word) && !loadFinished()) {
            keep(word);
        }
        return;
    }
    if (!engineHeld_) {
        hold(word);
        return;
    }
    applyNow(word);
}

void LiveSynth::render(float* left, float* right, int frames) {
    if (soundingThisBlock_) {
        engine_->render(left, right, frames);
    }
}

void LiveSynth::skip(std::uint32_t word) {
    if (isNoteOn(word)) {
        unheardNotes_.fetch_add(1, std::memory_order_relaxed);
    } else if (inBlock_) {
        play(word);
    } else if (!isNoteOff(word) && (sounds() || !loadFinished())) {
        keep(word);
    }
}

// A program change plays only once its instrument is in; until then it waits, and a later one
// on the same channel takes its place.
void LiveSynth::applyNow(std::uint32_t word) {
    const ChannelMessage message = decodeShortMessage(word);
    if (!message.valid) {
        return;
    }
    if (message.kind() == programChangeStatus) {
        const ProgramChoice choice = renderBanks_.choiceOf(word);
        std::uint32_t& waiting = waitingProgram_[static_cast<std::size_t>(choice.channel)];
        if (!ready_.has(choice)) {
            waiting = word;
            return;
        }
        waiting = 0;
    } else if (message.kind() == controllerStatus) {
        renderBanks_.see(word);
    }
    engine_->play(word);
}

// Kept for when sound begins, in order; a word sent again moves to the end instead of taking
// room twice (the Silence sweep's controllers, sent on each click).
void LiveSynth::keep(std::uint32_t word) {
    const auto end = kept_.begin() + static_cast<std::ptrdiff_t>(keptCount_);
    if (const auto found = std::find(kept_.begin(), end, word); found != end) {
        std::rotate(found, found + 1, end);
        return;
    }
    if (keptCount_ == kept_.size()) {
        lostMessages_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    kept_[keptCount_++] = word;
}

void LiveSynth::hold(std::uint32_t word) {
    if (heldCount_ == held_.size()) {
        lostMessages_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    held_[heldCount_++] = word;
}

bool LiveSynth::programReady(std::uint32_t programChange) const {
    return ready_.has(sendingBanks_.choiceOf(programChange));
}

void LiveSynth::prepareFor(std::uint32_t word) {
    const ChannelMessage message = decodeShortMessage(word);
    if (!message.valid) {
        return;
    }
    if (message.kind() == controllerStatus) {
        sendingBanks_.see(word);
    } else if (message.kind() == programChangeStatus) {
        const ProgramChoice choice = sendingBanks_.choiceOf(word);
        if (!ready_.has(choice)) {
            request(choice, true);
        }
    }
}

} // namespace zumbrel
