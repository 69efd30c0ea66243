/*
 * Sits between a sender and the real output, forwarding each call while keeping a timestamped copy
 * of the messages. The due time set last stamps the messages that follow until it is replaced or
 * cleared. Closing works on a copy, so recording can carry on afterwards.
 */
#include "music/session_recorder.h"

#include "music/note_tracker.h"

#include <utility>

namespace zumbrel {

// The start is read from the member clock because the parameter has already been moved from; this
// relies on now_ being declared before start_.
SessionRecorder::SessionRecorder(MidiBackend& output, Now now,
                                 std::optional<Clock::time_point> start)
    : output_(output), now_(std::move(now)), start_(start.value_or(now_())) {}

void SessionRecorder::openDefaultOutput() {
    output_.openDefaultOutput();
}

void SessionRecorder::sendShortMessage(std::uint32_t message) {
    messages_.push_back({millisecondsAt(due_.value_or(now_())), message});
    output_.sendShortMessage(message);
}

void SessionRecorder::setDueTime(std::optional<DueTime> due) {
    due_ = due;
    output_.setDueTime(due);
}

void SessionRecorder::drain() {
    output_.drain();
}

void SessionRecorder::transportChanged(bool running, DueTime at) {
    output_.transportChanged(running, at);
}

void SessionRecorder::tickDue(DueTime due, std::chrono::nanoseconds interval) {
    output_.tickDue(due, interval);
}

std::vector<TimedMessage>
SessionRecorder::closedRecording(std::optional<Clock::time_point> end) const {
    return withNotesClosed(messages_, millisecondsAt(end.value_or(now_())));
}

std::int64_t SessionRecorder::millisecondsAt(Clock::time_point time) const {
    return recordedMilliseconds(time - start_);
}

std::int64_t recordedMilliseconds(std::chrono::nanoseconds sinceStart) {
    // Rounding comes before the clamp: 2.5 ms becomes 2, 3.5 ms becomes 4, and -3 ms becomes 0.
    const auto elapsed = std::chrono::round<std::chrono::milliseconds>(sinceStart).count();
    return elapsed < 0 ? 0 : elapsed;
}

} // namespace zumbrel
