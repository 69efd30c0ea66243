#pragma once

#include "music/midi_backend.h"
#include "music/timed_message.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace zumbrel {

// Passes every message on to the output that plays it and keeps a copy stamped with its time
// from the session's start, in milliseconds: the due time when the sender gave one (the
// nominal time of the tick that sends it), otherwise the moment it was sent.
class SessionRecorder final : public MidiBackend {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // The session starts at `start` (by default the moment the recorder is made); a journal of
    // the same session counts its times from the same moment.
    SessionRecorder(MidiBackend& output, Now now = Clock::now,
                    std::optional<Clock::time_point> start = std::nullopt);

    void openDefaultOutput() override;
    void sendShortMessage(std::uint32_t message) override;
    void setDueTime(std::optional<DueTime> due) override;
    void drain() override;
    void transportChanged(bool running, DueTime at) override;
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override;
    std::optional<std::chrono::nanoseconds> outputLatency() const override {
        return output_.outputLatency();
    }
    std::optional<std::chrono::nanoseconds> portLatency() const override {
        return output_.portLatency();
    }
    std::chrono::nanoseconds renderedAhead() const override { return output_.renderedAhead(); }
    void keepToWallClock(bool keep) override { output_.keepToWallClock(keep); }

    // What was sent so far, with a note-off at `end` (by default now) for every note still
    // sounding.
    std::vector<TimedMessage>
    closedRecording(std::optional<Clock::time_point> end = std::nullopt) const;

private:
    std::int64_t millisecondsAt(Clock::time_point time) const;

    MidiBackend& output_;
    Now now_;
    Clock::time_point start_;
    std::optional<DueTime> due_;
    std::vector<TimedMessage> messages_;
};

// A time from the session's start as a recording stamps it: rounded to the nearest millisecond,
// ties to even, and 0 for a time just before the start.
std::int64_t recordedMilliseconds(std::chrono::nanoseconds sinceStart);

} // namespace zumbrel
