#pragma once

#include "scene/journal.h"
#include "session/session.h"
#include "session/stepped_clock.h"

#include <cstdint>
#include <optional>

namespace zumbrel::script {

// Plays a session's journal back on virtual time: the same actions after the same ticks, so
// the same MIDI words in the same order, each due as in the session (a tick's words at the
// tick's due time, an action's at the moment it came). The journal's times count from the
// session's start, and so does the virtual clock.
class JournalReplay {
public:
    // Plays into `session`, whose clock is `clock`.
    JournalReplay(Session& session, SteppedClock& clock);

    // Runs the whole journal; throws SceneFileError for a journal that cannot be played.
    void run(JournalReader& reader);

    // The time the session ended at, in milliseconds: its "end" line, else the last time it
    // noted.
    std::int64_t endTime() const;

private:
    void apply(const JournalEntry& entry);
    // Runs the session's timer ticks up to tick number `tick`, each when the journal says.
    void runTicksUntil(std::int64_t tick);
    void moveTo(Session::TimePoint time);

    Session& session_;
    SteppedClock& clock_;
    // When the next tick fired, where the journal says the schedule started over.
    std::optional<Session::TimePoint> scheduled_;
    std::optional<Session::TimePoint> endedAt_;
    Session::TimePoint lastTime_{};
};

} // namespace zumbrel::script
