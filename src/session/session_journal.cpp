/*
 * Passes what the session does on to a journal writer, with each moment turned into nanoseconds by
 * that writer. Until start() has set the writer, every other call does nothing.
 */
#include "session/session_journal.h"

namespace zumbrel {

namespace {

// Often enough that a crash loses at most a second of ticks, seldom enough to cost nothing.
constexpr std::chrono::seconds progressEvery{1};

} // namespace

void SessionJournal::start(JournalWriter& writer, const SceneState& scene, TimePoint now) {
    writer_ = &writer;
    writer_->begin(scene);
    lastProgress_ = now;
}

void SessionJournal::action(const Action& action, std::int64_t ticksRun, TimePoint at) {
    if (writer_ != nullptr) {
        writer_->write(journalEntryOf(action, ticksRun, writer_->nanosecondsAt(at)));
    }
}

void SessionJournal::tickScheduled(std::int64_t tick, TimePoint due) {
    write(JournalEntry::Kind::Schedule, tick, due);
}

void SessionJournal::ticksRan(std::int64_t ticksRun, TimePoint now) {
    // lastProgress_ moves only when an entry is written. After one at 0 s, calls at 0.4 s and 0.9
    // s are dropped and one at 1.2 s is written, so the next comes no earlier than 2.2 s.
    if (writer_ == nullptr || now - lastProgress_ < progressEvery) {
        return;
    }
    write(JournalEntry::Kind::Ticks, ticksRun, now);
    lastProgress_ = now;
}

void SessionJournal::write(JournalEntry::Kind kind, std::int64_t tick, TimePoint at) {
    if (writer_ == nullptr) {
        return;
    }
    JournalEntry entry;
    entry.kind = kind;
    entry.tick = tick;
    entry.at = writer_->nanosecondsAt(at);
    writer_->write(entry);
}

} // namespace zumbrel
