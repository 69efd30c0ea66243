#include "audio/live_output.h"

#include "audio/realtime_priority.h"
#include "base/midi_bytes.h"
#include "time/midi_clock.h"
#include "time/steady_time.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zumbrel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int startSampleRate = 48000;
// Pauses between attempts to reach a server: short at first, as when a server restarts, then
// no longer than a second, so that sound is back soon after the server is.
constexpr milliseconds firstRetry{100};
constexpr milliseconds longestRetry{1000};
// While no server plays, what falls due is taken off the queue this often.
constexpr milliseconds unheardSlice{20};
constexpr auto drainLimit = std::chrono::seconds(1);
constexpr milliseconds pollStep{1};

template <typename Condition> bool waitUntil(Condition done, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pollStep);
    }
    return true;
}

} // namespace

LiveOutput::LiveOutput(std::vector<std::unique_ptr<AudioDriver>> drivers, LiveOutputOptions options)
    : drivers_(std::move(drivers)), options_(std::move(options)),
      synth_(options_.synth ? std::make_unique<LiveSynth>(options_.soundFont) : nullptr),
      renderer_(source(), RenderTiming{startSampleRate, 0, 256, 1024}),
      rendersOnServingThread_(
          std::any_of(drivers_.begin(), drivers_.end(),
                      [](const auto& driver) { return driver->rendersOnServingThread(); })),
      clockPlacement_(options_.ticksPerBeat) {
    // The port's messages go out with the synthesiser's sound, which the limiter delays: both
    // are heard the same latency after their due time.
    renderer_.setMessageTap([this](std::uint32_t word, std::int64_t frame) {
        if (portInUse_.load(std::memory_order_relaxed)) {
            port_.collect(word, frame + renderer_.delayFrames());
        }
    });
}

LiveOutput::~LiveOutput() {
    {
        const std::lock_guard lock(servingMutex_);
        stopping_ = true;
        if (current_ != nullptr) {
            current_->stop();
        }
    }
    stopRequested_.notify_all();
    if (serving_.joinable()) {
        serving_.join();
    }
    // A load under way ends at its next read.
    if (synth_) {
        synth_->stopLoading();
    }
}

SoundSource& LiveOutput::source() {
    if (synth_) {
        return *synth_;
    }
    return silence_;
}

void LiveOutput::openDefaultOutput() {
    if (opened_ || drivers_.empty()) {
        return;
    }
    opened_ = true;
    serving_ = std::thread([this] { serve(); });
}

// The serving thread: each driver in turn until one reaches its server, then that one alone,
// again and again until the output ends.
void LiveOutput::serve() {
    servingThread_.store(gettid());
    milliseconds retry = firstRetry;
    bool saidNoServer = false;
    std::optional<std::size_t> chosen;
    for (;;) {
        for (std::size_t i = 0; i < drivers_.size(); ++i) {
            if (chosen && *chosen != i) {
                continue;
            }
            AudioDriver& driver = *drivers_[i];
            {
                const std::lock_guard lock(servingMutex_);
                if (stopping_) {
                    return;
                }
                current_ = &driver;
            }
            const AudioDriver::Ended ended = driver.serve(*this);
            {
                const std::lock_guard lock(servingMutex_);
                current_ = nullptr;
            }
            if (ended == AudioDriver::Ended::stopped) {
                return;
            }
            if (connected_.exchange(false)) {
                // This kind of server it is from now on.
                chosen = i;
            }
            portInUse_.store(false);
            if (ended == AudioDriver::Ended::serverGone) {
                std::fprintf(stderr, "%s has gone: playing silently until it is back\n",
                             driver.serverName());
                retry = firstRetry;
                break;
            }
        }
        if (!everConnected_.load() && !saidNoServer) {
            std::fprintf(stderr, "%s\n", options_.noServerLine.c_str());
            saidNoServer = true;
        }
        waitBeforeTrying(retry);
        retry = std::min(retry * 2, longestRetry);
    }
}

void LiveOutput::waitBeforeTrying(milliseconds pause) {
    const auto until = Clock::now() + pause;
    std::unique_lock lock(servingMutex_);
    while (!stopping_ && Clock::now() < until) {
        stopRequested_.wait_for(lock,
                                std::min<Clock::duration>(unheardSlice, until - Clock::now()));
        lock.unlock();
        skipUnheard();
        lock.lock();
    }
}

// While nothing renders, what falls due is taken off as unheard.
void LiveOutput::skipUnheard() {
    const std::int64_t now = steadyNanosNow();
    renderer_.skipUntil(now);
    port_.skipUntil(now);
}

void LiveOutput::waiting() {
    skipUnheard();
}

// The serving thread, before the server's first block: a new time line with the driver's
// timing; the first server reached also sets the sample rate and starts the loading.
void LiveOutput::serverReached() {
    AudioDriver* driver = nullptr;
    {
        const std::lock_guard lock(servingMutex_);
        driver = current_;
    }
    const DriverTiming timing = driver->timing();
    if (!rateFixed_) {
        rateFixed_ = true;
        renderer_.setSampleRate(timing.sampleRate);
        if (synth_) {
            synth_->startLoading(timing.sampleRate, [this](bool sounds) { loaded(sounds); });
        }
    }
    renderer_.restartTimeline();
    applyTiming(timing);
    portInUse_.store(driver->hasMidiPort());
    everConnected_.store(true);
    connected_.store(true);
}

// The loading thread, once the synthesiser sounds: only now is the render thread given
// real-time scheduling, so that the load never ran under the real-time limits.
void LiveOutput::loaded(bool sounds) {
    if (sounds && rendersOnServingThread_) {
        realtime_.store(requestRealtimeScheduling(servingThread_.load()) != RealtimeGrant::none);
    }
}

// Messages land the driver's lead plus a margin for the sender's own lateness after their due
// time, less the limiter's delay, which comes on top.
void LiveOutput::applyTiming(const DriverTiming& timing) {
    const int margin = static_cast<int>(timing.sampleRate * marginSeconds);
    renderer_.setLatencyFrames(timing.leadFrames + margin - renderer_.delayFrames());
    renderer_.setRelock(timing.relockFrames, timing.relockAfterFrames);
    renderer_.setExactStamps(timing.exactStamps);
    periodFrames_.store(timing.periodFrames);
    leadFrames_.store(timing.leadFrames);
    heardLatencyFrames_.store(timing.leadFrames + margin + timing.outputLatencyFrames);
    portLatencyFrames_.store(renderer_.latencyFrames() + renderer_.delayFrames());
    applied_ = timing;
    timingApplied_ = true;
}

void LiveOutput::renderBlock(AudioBlock& block) {
    const std::int64_t began = steadyNanosNow();
    if (!timingApplied_ || !(block.timing == applied_)) {
        applyTiming(block.timing);
    }
    if (block.delayAddedFrames != 0) {
        renderer_.delayTimeline(block.delayAddedFrames);
    }
    const std::int64_t blockStart = renderer_.renderedFrames();
    noteRenderedEarly(block.renderedEarlyNanos, block.frames);
    renderer_.render(block.left, block.right, block.frames, block.stampNanos, block.stampTrusted,
                     block.endStampNanos);
    if (block.midi != nullptr) {
        const int delay = renderer_.delayFrames();
        port_.writeBlock(
            *block.midi, blockStart, block.frames,
            [this, delay](std::int64_t dueNanos) { return renderer_.frameOf(dueNanos) + delay; },
            renderer_.lockedLastBlock() ? renderer_.skipLateFrames() : 0);
    }
    block.quietFrames = renderer_.quietFrames();
    block.timelineNanos = renderer_.nanosOfFrame(blockStart);
    const std::int64_t took = steadyNanosNow() - began;
    if (took > longestBlockNanos_.load(std::memory_order_relaxed)) {
        longestBlockNanos_.store(took, std::memory_order_relaxed);
    }
}

// The most a block came early lately: it holds for a few seconds, then falls off slowly, so
// that a server still settling after a stall keeps the senders ahead of it.
void LiveOutput::noteRenderedEarly(std::int64_t earlyNanos, int frames) {
    const std::int64_t fallen =
        renderedEarly_.load(std::memory_order_relaxed) -
        nanosOfFrames(frames, static_cast<int>(renderer_.sampleRate())) / renderedEarlyFall;
    renderedEarly_.store(std::max<std::int64_t>({earlyNanos, fallen, 0}),
                         std::memory_order_relaxed);
}

std::chrono::nanoseconds LiveOutput::renderedAhead() const {
    return connected() ? std::chrono::nanoseconds(renderedEarly_.load(std::memory_order_relaxed))
                       : std::chrono::nanoseconds(0);
}

void LiveOutput::keepToWallClock(bool keep) {
    for (const auto& driver : drivers_) {
        driver->keepToWallClock(keep);
    }
}

void LiveOutput::sendShortMessage(std::uint32_t message) {
    if (!opened_) {
        return;
    }
    if (synth_) {
        synth_->prepareFor(message);
    }
    if (renderer_.post({steadyNanos(due_.value_or(Clock::now())), message})) {
        ++posted_;
    }
}

void LiveOutput::setDueTime(std::optional<DueTime> due) {
    due_ = due;
}

void LiveOutput::transportChanged(bool running, DueTime at) {
    if (running) {
        clockPlacement_.start();
    }
    if (options_.clock && portInUse_.load()) {
        port_.postClock(steadyNanos(at), running ? midi::start : midi::stop);
    }
}

void LiveOutput::tickDue(DueTime due, std::chrono::nanoseconds interval) {
    if (!options_.clock) {
        return;
    }
    // The place in the beat moves on with every tick, heard or not, so that a port that comes
    // later still counts its beats from Start.
    const midi_clock::TickClocks clocks = clockPlacement_.nextTick(due, interval);
    if (!portInUse_.load()) {
        return;
    }
    for (const DueTime time : clocks) {
        port_.postClock(steadyNanos(time), midi::timingClock);
    }
}

// With the synthesiser muted the toy itself is not heard: what it sends lands on the MIDI port.
std::optional<std::chrono::nanoseconds> LiveOutput::outputLatency() const {
    if (!connected() || !synth_) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(
        nanosOfFrames(heardLatencyFrames_.load(), static_cast<int>(renderer_.sampleRate())));
}

// The port takes each message at the frame its sound leaves the limiter.
std::optional<std::chrono::nanoseconds> LiveOutput::portLatency() const {
    if (!connected() || !portInUse_.load()) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(
        nanosOfFrames(portLatencyFrames_.load(), static_cast<int>(renderer_.sampleRate())));
}

// Every word sent is taken by the renderer and, with a MIDI port, written to it; then what the
// synthesiser plays of them passes the buffers to the listener. With neither a sounding
// synthesiser (still loading) nor a port, there is nothing to wait for.
void LiveOutput::drain() {
    const bool synthSounds = synth_ && synth_->sounds();
    if (!opened_ || !connected() || (!synthSounds && !portInUse_.load())) {
        return;
    }
    const bool allOut = waitUntil(
        [this] { return !connected() || (renderer_.takenMessages() == posted_ && port_.idle()); },
        drainLimit);
    if (!allOut || !connected()) {
        return;
    }
    const int frames =
        synthSounds ? 2 * heardLatencyFrames_.load() + periodFrames_ : periodFrames_.load();
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(nanosOfFrames(frames, static_cast<int>(renderer_.sampleRate()))));
}

bool LiveOutput::isRealtime() const {
    if (realtime_.load()) {
        return true;
    }
    const std::lock_guard lock(servingMutex_);
    return current_ != nullptr && current_->rendersInRealtime();
}

bool LiveOutput::soundReady() const {
    return !synth_ || synth_->sounds();
}

bool LiveOutput::loadFinished() const {
    return !synth_ || synth_->loadFinished();
}

LiveOutput::Counters LiveOutput::counters() const {
    Counters counters;
    {
        const std::lock_guard lock(servingMutex_);
        if (current_ != nullptr) {
            counters.underruns = current_->underruns();
        }
    }
    counters.lateMessages = renderer_.lateMessages();
    counters.droppedMessages = renderer_.droppedMessages();
    counters.relocks = renderer_.relocks();
    counters.droppedClocks = port_.droppedClocks();
    counters.renderedFrames = renderer_.renderedFrames();
    counters.longestBlockNanos = longestBlockNanos_.load();
    if (synth_) {
        const LiveSynth::Counters synth = synth_->counters();
        counters.unheardNotes = synth.unheardNotes;
        counters.lostMessages = synth.lostMessages;
        counters.heldBlocks = synth.heldBlocks;
    }
    counters.periodFrames = periodFrames_.load();
    counters.leadFrames = leadFrames_.load();
    counters.heardLatencyFrames = heardLatencyFrames_.load();
    return counters;
}

} // namespace zumbrel
