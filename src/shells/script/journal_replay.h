#pragma once

#include "form/form.h"
#include "scene/journal.h"

#include <cstdint>
#include <optional>

namespace zumbrel::script {

// Plays a session's journal back on virtual time: the same actions after the same ticks, so
// the same MIDI words in the same order, each stamped as the session's recording stamped it (a
// tick's words at the tick's due time, an action's at the moment it came).
class JournalReplay {
public:
    // `stamp` is where the replay puts the time, in recorded milliseconds, of what is sent next.
    JournalReplay(ZumbrelForm& form, std::int64_t& stamp);

    // Runs the whole journal; throws SceneFileError for a journal that cannot be played.
    void run(JournalReader& reader);

    // The time the session ended at: its "end" line, else the last time it noted.
    std::int64_t endTime() const;
    std::int64_t ticksRun() const { return ticks_; }

private:
    void apply(const JournalEntry& entry);
    void runTicksUntil(std::int64_t tick);
    void stampAt(std::int64_t nanoseconds);

    ZumbrelForm& form_;
    std::int64_t& stamp_;
    std::int64_t ticks_ = 0;
    std::optional<std::int64_t> scheduledDue_; // of the next tick, after the schedule started over
    std::optional<std::int64_t> previousDue_;
    std::optional<std::int64_t> endedAt_;
    std::int64_t lastTime_ = 0;
};

} // namespace zumbrel::script
