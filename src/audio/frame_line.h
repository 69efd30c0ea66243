#pragma once

#include <cstdint>
#include <optional>

namespace zumbrel {

// The steady-clock time of a sound server's frames, kept to the frames themselves.
//
// A server's own estimate of its cycles' times (JACK's) is a quick loop on its wake-ups: when
// the server wakes late and begins its frames again from then on (a dummy or a card that
// restarts after an overrun), the estimate swings over to the new times within a second or
// two, overshooting and ringing for some seconds more. Whatever keeps to the frames (another
// program's MIDI clock, a recorder) sees that swing as the estimate's tempo wobbling by a
// per cent. This line follows the same estimate through a much slower loop: over the few
// seconds a fit of a followed clock spans it is straight, so what is timed on it coming in
// and what is placed on it going out keep to the same frames; it comes over to a new time of
// the frames in a minute or two, going some way past it on the way (a fifth of the step at
// most: the frames then run a little ahead of the line, which ticks sent well ahead absorb).
// A jump too far to be come over slowly (a server that hung for some cycles, restarted, or
// skipped frames) is taken once it has lasted a few cycles. Whatever is timed on the line and
// compared with the steady clock's now (a follower asking whether clocks still come) is told
// how far the line runs behind (`behindNanos`).
//
// The estimate itself is held to what the client's wake-up shows: a cycle begins before its
// client wakes for it, and hardly longer before than its length (a client that wakes later
// still, on a busy machine, moves the slow line by microseconds). After a long
// stall (a client that hangs the server for most of a second) the estimate takes ten seconds
// and more to come over, at a tempo tens of per cent off, while the frames went over at once.
//
// Pure: it is told each cycle's first frame, the server's estimate of its time and when its
// client woke for it.
class FrameLine {
public:
    // How fast the line follows the estimate (the loop's bandwidth).
    static constexpr double bandwidthHz = 0.005;
    // A disagreement that grew this much within about a second, for this many cycles in a
    // row, is a new line rather than a stall to come over slowly; a single cycle of it (a client
    // that woke very late) is passed over. Stalls of a few late cycles in a row, tens of
    // milliseconds, are come over slowly, and so are stalls that keep coming for seconds and
    // add up before the line has come over the first ones (a busy machine, whose frames fall
    // behind by a per cent): a jump would move every time on the line at once, the clocks sent
    // ahead on it and those heard since, against the frames that went on evenly. A client that
    // joins or leaves stalls the server for a few hundred milliseconds at once: a new line. So
    // is a disagreement of `hangNanos`, however it came.
    static constexpr std::int64_t jumpNanos = 100'000'000;
    static constexpr int jumpCycles = 3;
    static constexpr std::int64_t hangNanos = 1'000'000'000;
    // How long the disagreement takes to count as the one the line is coming over.
    static constexpr double creepSeconds = 1.0;

    explicit FrameLine(double sampleRate) : nominalNanosPerFrame_(1e9 / sampleRate) {}

    // A cycle of `frames` frames beginning at frame `first`, which the server estimates at
    // `estimateNanos`, and for which its client woke at `wokeNanos`. Returns whether the line
    // was (re)started here.
    bool follow(std::uint32_t first, std::uint32_t frames, std::int64_t estimateNanos,
                std::int64_t wokeNanos);
    // The time of a frame near the last cycle's (frame counters wrap: the distance counts).
    std::int64_t nanosOf(std::uint32_t frame) const;
    // How far the line ran behind the server's estimate (as held to the wake-up) at the last
    // cycle's first frame: what to take from the steady clock's now to have the line's.
    std::int64_t behindNanos() const { return behindNanos_; }
    double nanosPerFrame() const { return nanosPerFrame_; }
    bool started() const { return anchorFrame_.has_value(); }

private:
    void restart(std::uint32_t first, std::int64_t estimateNanos);
    double distance(std::uint32_t frame) const;

    double nominalNanosPerFrame_;
    double nanosPerFrame_ = nominalNanosPerFrame_;
    std::optional<std::uint32_t> anchorFrame_;
    double anchorNanos_ = 0.0;
    int jumpedCycles_ = 0;
    std::int64_t behindNanos_ = 0;
    // The disagreement as it stood over about the last second.
    double creepNanos_ = 0.0;
};

} // namespace zumbrel
