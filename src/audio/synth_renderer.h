#pragma once

#include "lookahead_limiter.h"
#include "message_queue.h"
#include "synth_engine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zumbrel {

// How a renderer turns due times into frames.
struct RenderTiming {
    double sampleRate = 48000.0;
    // Frames between a message's due time and the frame it lands on: the time it may take
    // to reach the rendering thread plus however far ahead of the listener that renders.
    // Zero for an offline render that posts ahead of time.
    int latencyFrames = 0;
    // Blocks this many frames away from where the clock puts them (a stall, an underrun) for
    // `relockAfterFrames` make the renderer take the clock's word again instead of drifting.
    // Waiting a while passes over a single wild reading, as from a server catching up; a
    // smoothed clock has none and can re-lock at once.
    int relockFrames = 256;
    int relockAfterFrames = 1024;
};

// The one way sound is made: owns the synthesiser, a lock-free queue of scheduled messages and
// the output stage (a look-ahead limiter), and renders any number of frames on request.
//
// One thread posts messages, one other thread renders (an audio callback, a render thread,
// or an offline export); the rendering thread alone touches the synthesiser. Each render call
// is told the steady-clock time its first frame is heard (or, offline, simply its time). The
// first call fixes the mapping from time to frames, later calls steer it slowly (clock noise,
// drift) or re-lock it (a stall); a message due at time t lands on the frame of t plus the
// latency, exactly:
// the synthesiser is run in pieces split at each message's frame (FluidSynth itself starts a
// note at its next 64-frame block). A message whose frame has already been rendered plays at
// once and is counted late. Every message applied can also be handed to a tap with its frame,
// for an output that forwards the same messages.
class SynthRenderer {
public:
    static constexpr std::size_t queueCapacity = 8192;
    static constexpr double lookaheadSeconds = 0.002;
    // Called on the rendering thread with each message as it is applied and its frame.
    using MessageTap = std::function<void(std::uint32_t word, std::int64_t frame)>;

    explicit SynthRenderer(RenderTiming timing);

    // Either side, before rendering starts (the SoundFont takes a while: load it on the
    // rendering thread, not on the event loop).
    // An empty name loads the first default that loads.
    bool loadSoundFont(const std::string& requested = {});
    bool soundFontLoaded() const;
    void setMessageTap(MessageTap tap) { tap_ = std::move(tap); }

    // Producer side; false (and counted) when the queue is full.
    bool post(const ScheduledMessage& message);

    // Rendering side: the next `frames` frames, the first of which is due at `blockNanos`.
    void render(float* left, float* right, int frames, std::int64_t blockNanos);

    // Rendering side: from now on messages land this many frames after their due time. A
    // longer latency moves the messages not yet played later; none is played twice or lost.
    void setLatencyFrames(int frames) { timing_.latencyFrames = frames; }

    // The output is the synthesiser's sound delayed by this many frames (the limiter's
    // look-ahead); an offline render drops them from its start.
    int delayFrames() const { return limiter_.delayFrames(); }
    double sampleRate() const { return timing_.sampleRate; }
    std::int64_t renderedFrames() const { return renderedFrames_.load(); }
    // Whether every message posted so far has been applied.
    bool caughtUp() const { return queue_.empty(); }

    std::uint64_t lateMessages() const { return lateMessages_.load(); }
    std::uint64_t droppedMessages() const { return droppedMessages_.load(); }
    std::uint64_t relocks() const { return relocks_.load(); }

    // Rendering side: the frame a message due at `dueNanos` lands on, for an output that places
    // other messages (MIDI clock) on the same time line.
    std::int64_t frameOf(std::int64_t dueNanos) const;

private:
    void lockTo(std::int64_t blockNanos);
    void followClock(std::int64_t blockNanos, int frames);
    void renderPiece(float* left, float* right, int frames);

    RenderTiming timing_;
    SynthEngine engine_;
    LookaheadLimiter limiter_;
    MessageQueue<queueCapacity> queue_;
    MessageTap tap_;

    bool locked_ = false;
    std::int64_t lockNanos_ = 0;
    std::int64_t lockFrame_ = 0;
    std::int64_t frame_ = 0;             // the next frame to render
    std::int64_t disagreeingFrames_ = 0; // rendered while the clock disagreed with the mapping

    std::atomic<std::int64_t> renderedFrames_{0};
    std::atomic<std::uint64_t> lateMessages_{0};
    std::atomic<std::uint64_t> droppedMessages_{0};
    std::atomic<std::uint64_t> relocks_{0};
};

} // namespace zumbrel
