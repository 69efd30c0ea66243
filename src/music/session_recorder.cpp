#include "music/session_recorder.h"

#include "music/note_tracker.h"

#include <utility>

namespace zumbrel {

SessionRecorder::SessionRecorder(MidiBackend& output, Now now)
    : output_(output), now_(std::move(now)), start_(now_()) {}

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

std::vector<TimedMessage> SessionRecorder::closedRecording() const {
    return withNotesClosed(messages_, millisecondsAt(now_()));
}

std::int64_t SessionRecorder::millisecondsAt(Clock::time_point time) const {
    // Rounded to the nearest millisecond; a due time just before the start counts as 0.
    const auto elapsed = std::chrono::round<std::chrono::milliseconds>(time - start_).count();
    return elapsed < 0 ? 0 : elapsed;
}

} // namespace zumbrel
