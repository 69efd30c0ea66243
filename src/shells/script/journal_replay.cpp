/*
 * Drives a session from a journal: the starting scene is restored first, then each entry runs the
 * timer ticks that came before it and takes effect at its own time. The virtual clock is moved
 * before a tick or an action reaches the session, so output is timed by the journal and not by the
 * real time. A schedule entry only stores the due time of the next tick, which the tick loop then
 * uses once.
 */
#include "shells/script/journal_replay.h"

#include "shells/script/script_midi_backend.h"

#include <algorithm>
#include <chrono>

namespace zumbrel::script {

namespace {

// Carries a fault found during replay without its place; run() adds the file and line and throws
// it on as SceneFileError.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Session::TimePoint sessionTime(std::int64_t nanoseconds) {
    return Session::TimePoint(std::chrono::nanoseconds(nanoseconds));
}

} // namespace

JournalReplay::JournalReplay(Session& session, SteppedClock& clock)
    : session_(session), clock_(clock) {}

void JournalReplay::run(JournalReader& reader) {
    session_.restoreScene(reader.begin());
    while (const std::optional<JournalEntry> entry = reader.next()) {
        try {
            runTicksUntil(entry->tick);
            apply(*entry);
        } catch (const ReplayError& error) {
            throw SceneFileError(reader.file().string() + ": line " +
                                 std::to_string(reader.lineNumber()) + ": " + error.what());
        }
        if (entry->kind == JournalEntry::Kind::End) {
            break;
        }
    }
}

std::int64_t JournalReplay::endTime() const {
    return virtualMilliseconds(endedAt_.value_or(lastTime_));
}

void JournalReplay::moveTo(Session::TimePoint time) {
    // The latest time is kept apart from the clock, so endTime() has an answer for a journal
    // without an end line.
    lastTime_ = std::max(lastTime_, time);
    clock_.set(time);
}

void JournalReplay::runTicksUntil(std::int64_t tick) {
    // With 3 ticks run, an entry at tick 5 runs ticks 4 and 5 first; an entry at tick 3 runs none.
    while (session_.ticksRun() < tick) {
        const ZumbrelForm& form = session_.form();
        if (form.ended()) {
            throw ReplayError("the journal has ticks after the session ended");
        }
        if (!form.timer().enabled || form.timer().interval <= 0) {
            throw ReplayError("the journal has tick " + std::to_string(session_.ticksRun() + 1) +
                              " while the balls stand still");
        }
        std::optional<Session::TimePoint> firedAt = scheduled_;
        if (scheduled_) {
            session_.tickClock().restartSchedule();
        } else {
            firedAt = session_.tickClock().scheduledNextTick();
        }
        if (!firedAt) {
            throw ReplayError("the journal does not say when tick " +
                              std::to_string(session_.ticksRun() + 1) + " was due");
        }
        // Holds for one tick only; left set, it would give every later tick the same time.
        scheduled_.reset();
        moveTo(*firedAt);
        session_.runTimerTick(*firedAt);
    }
}

void JournalReplay::apply(const JournalEntry& entry) {
    if (entry.kind == JournalEntry::Kind::Schedule) {
        scheduled_ = sessionTime(entry.at);
        return;
    }
    moveTo(sessionTime(entry.at));
    if (entry.kind == JournalEntry::Kind::End) {
        endedAt_ = sessionTime(entry.at);
    }
    if (const std::optional<Action> action = actionOf(entry)) {
        session_.apply(*action, sessionTime(entry.at));
    }
}

} // namespace zumbrel::script
