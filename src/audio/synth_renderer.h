#pragma once

#include "audio/dc_blocker.h"
#include "audio/lookahead_limiter.h"
#include "audio/message_queue.h"
#include "audio/sound_source.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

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
    // The clock's stamps are already smoothed (JACK's estimate of each cycle): every block is
    // taken at its stamp, and a block's end stamp, when given, sets its frames' length, so that
    // a frame lands where the server itself puts its time. Only a jump beyond `relockFrames`
    // counts as a re-lock.
    bool exactStamps = false;
    // A message found this far overdue when the mapping (re)locks (the stream stood still, or
    // was only starting) is not played in a burst with the others: see SoundSource::skip.
    double skipLateSeconds = 0.03;
};

// The one way sound is made: a lock-free queue of scheduled messages, played into a sound
// source (the synthesiser) each on its frame, and the output stage (a DC blocker, then a
// look-ahead limiter); renders any number of frames on request.
//
// One thread posts messages, one other thread renders (an audio callback, a render thread,
// or an offline export); only the rendering thread touches the source. Each render call is
// told the steady-clock time its first frame is heard (or, offline, simply its time). The
// first call of a time line fixes the mapping from time to frames, later calls steer it
// slowly (clock noise, drift) or re-lock it (a stall); a message due at time t lands on the
// frame of t plus the latency, exactly: the source is run in pieces split at each message's
// frame (FluidSynth itself starts a note at its next 64-frame block). A message whose frame
// has already been rendered plays at once and is counted late (its sender was late). But what
// fell due while the stream stood still or had not started yet is found long overdue by the
// block that takes the clock's word again: played at once it would come in a burst, so it is
// skipped instead (notes dropped, the rest played). Every message applied can also be handed
// to a tap with its frame, for an output that forwards the same messages.
class SynthRenderer {
public:
    static constexpr std::size_t queueCapacity = 8192;
    static constexpr double lookaheadSeconds = 0.002;
    // A block quieter than this throughout (about -80 dBFS) counts as silence.
    static constexpr float quietLevel = 1e-4f;
    // Called on the rendering thread with each message as it is applied and its frame.
    using MessageTap = std::function<void(std::uint32_t word, std::int64_t frame)>;

    SynthRenderer(SoundSource& source, RenderTiming timing);

    // Before rendering starts.
    void setMessageTap(MessageTap tap) { tap_ = std::move(tap); }
    void setSampleRate(double sampleRate);

    // Producer side; false (and counted) when the queue is full.
    bool post(const ScheduledMessage& message);

    // Rendering side: the next `frames` frames, the first of which is due at `blockNanos`. A
    // time the driver itself does not trust (just after an underrun) fixes a new time line but
    // steers none, and re-locks one only after a jump of a quarter second or more. With exact
    // stamps, `endNanos` is the time of the frame after the block, when the driver knows it.
    void render(float* left, float* right, int frames, std::int64_t blockNanos,
                bool clockTrusted = true, std::optional<std::int64_t> endNanos = std::nullopt);

    // Rendering side, while nothing renders (no sound server): takes every message due by
    // `nowNanos` off the queue unheard (SoundSource::skip), and lets the next block start a
    // new time line.
    void skipUntil(std::int64_t nowNanos);
    // Rendering side: the next block starts a new time line (a new stream).
    void restartTimeline() { locked_ = false; }

    // Rendering side: from now on messages land this many frames after their due time. A
    // longer latency moves the messages not yet played later; none is played twice or lost.
    void setLatencyFrames(int frames) { timing_.latencyFrames = frames; }
    int latencyFrames() const { return timing_.latencyFrames; }
    // Rendering side: how far the clock of the blocks may wander before a re-lock.
    void setRelock(int frames, int afterFrames);
    // Rendering side: whether the clock's stamps are taken exactly (see RenderTiming).
    void setExactStamps(bool exact) { timing_.exactStamps = exact; }
    // Rendering side: every frame from the next one on is heard this many frames later than
    // before (the output's buffer grew); the mapping moves with it at once.
    void delayTimeline(int frames);

    // The output is the source's sound delayed by this many frames (the limiter's
    // look-ahead); an offline render drops them from its start.
    int delayFrames() const { return limiter_.delayFrames(); }
    double sampleRate() const { return timing_.sampleRate; }
    std::int64_t renderedFrames() const { return renderedFrames_.load(); }
    // How many messages the rendering side has taken off the queue, played or skipped.
    std::uint64_t takenMessages() const { return taken_.load(std::memory_order_acquire); }
    // Rendering side: frames at the end of what was rendered with no message applied and no
    // sample at or above the quiet level.
    int quietFrames() const { return quietFrames_; }

    std::uint64_t lateMessages() const { return lateMessages_.load(); }
    std::uint64_t droppedMessages() const { return droppedMessages_.load(); }
    std::uint64_t relocks() const { return relocks_.load(); }

    // Rendering side: the frame a message due at `dueNanos` lands on, for an output that places
    // other messages (MIDI clock) on the same time line.
    std::int64_t frameOf(std::int64_t dueNanos) const;
    // Rendering side: the time of `frame` on the same mapping (without the latency): a message
    // due this long before `frame` less the latency lands on it.
    std::int64_t nanosOfFrame(std::int64_t frame) const;
    // How late a message may be when the mapping (re)locks and still be played.
    int skipLateFrames() const;
    // Rendering side: whether the last block (re)locked the mapping to the clock.
    bool lockedLastBlock() const { return lockedThisBlock_; }

private:
    void lockTo(std::int64_t blockNanos);
    // True when it (re)locked the mapping.
    bool followClock(std::int64_t blockNanos, int frames, bool trusted);
    bool takeExactStamp(std::int64_t blockNanos, int frames, std::optional<std::int64_t> endNanos);
    // Where the mapping puts the current frame.
    double expectedNanos() const;
    double latencyOnTimeline() const;
    // Plays or skips the messages due by the current frame; returns how far the next piece
    // may go.
    int applyDueMessages(int framesLeft);
    void take(std::uint32_t word, bool heard);
    void trackQuiet(const float* left, const float* right, int frames, bool applied);

    SoundSource& source_;
    RenderTiming timing_;
    DcBlocker dcBlocker_;
    LookaheadLimiter limiter_;
    MessageQueue<queueCapacity> queue_;
    MessageTap tap_;

    bool locked_ = false;
    bool lockedThisBlock_ = false;
    std::int64_t lockNanos_ = 0;
    std::int64_t lockFrame_ = 0;
    double nanosPerFrame_ = 0.0;         // the mapping's slope
    std::int64_t frame_ = 0;             // the next frame to render
    std::int64_t disagreeingFrames_ = 0; // rendered while the clock disagreed with the mapping
    std::uint64_t takenHere_ = 0;        // rendering side's own count of `taken_`
    int quietFrames_ = 0;

    std::atomic<std::int64_t> renderedFrames_{0};
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<std::uint64_t> lateMessages_{0};
    std::atomic<std::uint64_t> droppedMessages_{0};
    std::atomic<std::uint64_t> relocks_{0};
};

} // namespace zumbrel
