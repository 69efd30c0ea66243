#pragma once

#include "scene/journal.h"
#include "session/action.h"

#include <chrono>
#include <cstdint>

namespace zumbrel {

// What the session notes in its journal, when it keeps one: the scene it starts from, every
// action with the ticks run before it and its moment, each tick whose due time does not follow
// from the one before (the schedule started over, or the tick was placed from outside), and
// once a second the ticks run so far, so that a journal cut short by a crash keeps them.
class SessionJournal {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // From now on everything goes to `writer`, which starts with `scene`.
    void start(JournalWriter& writer, const SceneState& scene, TimePoint now);
    bool keeping() const { return writer_ != nullptr; }

    void action(const Action& action, std::int64_t ticksRun, TimePoint at);
    // Tick number `tick` (counted from 0) is due at `due`, which the journal cannot work out.
    void tickScheduled(std::int64_t tick, TimePoint due);
    // `ticksRun` ticks have run by `now`.
    void ticksRan(std::int64_t ticksRun, TimePoint now);

private:
    void write(JournalEntry::Kind kind, std::int64_t tick, TimePoint at);

    JournalWriter* writer_ = nullptr;
    TimePoint lastProgress_;
};

} // namespace zumbrel
