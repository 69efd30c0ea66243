#include "shells/script/journal_replay.h"

#include "music/session_recorder.h"

#include <chrono>

namespace zumbrel::script {

namespace {

constexpr std::int64_t nanosecondsPerMillisecond = 1'000'000;

class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

JournalReplay::JournalReplay(ZumbrelForm& form, std::int64_t& stamp) : form_(form), stamp_(stamp) {}

void JournalReplay::run(JournalReader& reader) {
    form_.restoreScene(reader.begin());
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
    return recordedMilliseconds(std::chrono::nanoseconds(endedAt_.value_or(lastTime_)));
}

void JournalReplay::stampAt(std::int64_t nanoseconds) {
    lastTime_ = std::max(lastTime_, nanoseconds);
    stamp_ = recordedMilliseconds(std::chrono::nanoseconds(nanoseconds));
}

void JournalReplay::runTicksUntil(std::int64_t tick) {
    while (ticks_ < tick) {
        if (form_.ended()) {
            throw ReplayError("the journal has ticks after the session ended");
        }
        const TimerState& timer = form_.timer();
        if (!timer.enabled || timer.interval <= 0) {
            throw ReplayError("the journal has tick " + std::to_string(ticks_ + 1) +
                              " while the balls stand still");
        }
        std::int64_t due = 0;
        if (scheduledDue_) {
            due = *scheduledDue_;
        } else if (previousDue_) {
            due = *previousDue_ + timer.interval * nanosecondsPerMillisecond;
        } else {
            throw ReplayError("the journal does not say when tick " + std::to_string(ticks_ + 1) +
                              " was due");
        }
        scheduledDue_.reset();
        stampAt(due);
        form_.tick();
        previousDue_ = due;
        ++ticks_;
    }
}

void JournalReplay::apply(const JournalEntry& entry) {
    using Kind = JournalEntry::Kind;
    if (entry.kind == Kind::Schedule) {
        scheduledDue_ = entry.at;
        return;
    }
    stampAt(entry.at);
    switch (entry.kind) {
    case Kind::Route:
        findRoute(entry.control, entry.event)->run(form_, std::max(entry.index, 0), entry.press);
        break;
    case Kind::Undo:
        form_.undoEdit();
        break;
    case Kind::Redo:
        form_.redoEdit();
        break;
    case Kind::Open:
        form_.openScene(entry.scene);
        break;
    case Kind::Quit:
        form_.quit();
        break;
    case Kind::End:
        endedAt_ = entry.at;
        break;
    case Kind::Ticks:
    case Kind::Schedule:
        break;
    }
}

} // namespace zumbrel::script
