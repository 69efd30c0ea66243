// A session's journal played back gives the messages the session sent, at the same times:
// the session here is driven as a window drives it, with every wake-up a little late by a
// different amount and once by much more, and the playback works out every tick's due time
// from the journal alone.
#include "music/note_tracker.h"
#include "music/session_recorder.h"
#include "scene/journal.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "shells/script/journal_replay.h"
#include "shells/script/script_midi_backend.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <vector>

namespace zumbrel::script {
namespace {

using namespace std::chrono_literals;
using TimePoint = Session::TimePoint;

// A session of the player's, with its journal and its recording.
class PlayedSession {
public:
    PlayedSession(const std::filesystem::path& journalFile, TimePoint start)
        : recorder_(output_, clock_.source(), start), writer_(journalFile, start) {
        clock_.set(start);
        session_.load();
        EXPECT_EQ(writer_.open(), "");
        session_.startJournal(writer_);
    }

    void apply(const Action& action) { session_.apply(action); }
    void setTickTiming(TickTiming* timing) { session_.setTickTiming(timing); }

    // Runs the session for `span`, each wake-up late by up to `mostLate`.
    void runFor(std::chrono::milliseconds span, std::chrono::milliseconds mostLate = 30ms) {
        const TimePoint end = clock_.now() + span;
        std::uniform_int_distribution<int> lateness(0, static_cast<int>(mostLate.count() * 1000));
        while (const auto wake = session_.nextWakeUp()) {
            const TimePoint at = *wake + std::chrono::microseconds(lateness(random_));
            if (at > end) {
                break;
            }
            clock_.set(std::max(clock_.now(), at));
            session_.runDue(clock_.now());
        }
        clock_.set(end);
    }

    std::vector<TimedMessage> end() {
        session_.apply(Action::end());
        return recorder_.closedRecording(clock_.now());
    }

    std::int64_t ticksRun() const { return session_.ticksRun(); }

private:
    SteppedClock clock_;
    NullMidiBackend output_;
    SessionRecorder recorder_;
    Session session_{recorder_, ZUMBREL_DATA_DIR, clock_.source()};
    JournalWriter writer_;
    std::mt19937 random_{7};
};

// Plays the journal back as `zumbrel-script --replay` does and expects the recording of the
// session, note for note and millisecond for millisecond.
void expectPlayedBack(const std::filesystem::path& file,
                      const std::vector<TimedMessage>& recorded) {
    SteppedClock clock;
    std::ostringstream printed;
    ScriptMidiBackend midi(printed, true, clock.source());
    Session session(midi, ZUMBREL_DATA_DIR, clock.source());
    session.load();
    JournalReader reader(file, sceneGeometry(session.form().playfield()));
    JournalReplay replay(session, clock);
    replay.run(reader);
    const std::vector<TimedMessage> replayed = withNotesClosed(midi.messages(), replay.endTime());

    std::size_t notes = 0;
    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(replayed[i].time, recorded[i].time) << "message " << i;
        EXPECT_EQ(replayed[i].word, recorded[i].word) << "message " << i;
        notes += (recorded[i].word & 0xF0) == 0x90 ? 1 : 0;
    }
    EXPECT_GT(notes, 20u);
}

TEST(JournalReplay, PlaysBackTheMessagesOfTheSessionAtTheSameTimes) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "session.journal";
    std::vector<TimedMessage> recorded;
    {
        PlayedSession played(file, TimePoint(100s));
        played.apply(Action::click(ControlId::seed));
        played.runFor(20ms);
        played.apply(Action::mouseDown(ControlId::voiceInstrument, 0, {leftButton, 900, 100}));
        played.apply(Action::click(ControlId::start));
        played.runFor(1500ms);
        played.apply(Action::click(ControlId::voiceChord, 1));
        played.apply(Action::mouseDown(ControlId::tempo, -1, {leftButton, 1000, 50}));
        played.runFor(1000ms);
        played.apply(Action::click(ControlId::clear));
        played.apply(Action::undo());
        played.apply(Action::click(ControlId::voiceSolo, 2));
        played.apply(Action::mouseDown(ControlId::playfield, -1, {rightButton, 300, 100}));
        played.runFor(1000ms);
        played.apply(Action::click(ControlId::start)); // stop
        played.runFor(300ms);
        played.apply(Action::click(ControlId::start)); // and start again
        played.runFor(800ms);
        played.runFor(400ms, 300ms); // a stall: wake-ups late by more than a tick
        played.runFor(800ms);
        played.apply(Action::click(ControlId::quit));
        recorded = played.end();
        ASSERT_GT(played.ticksRun(), 60);
    }

    expectPlayedBack(file, recorded);
}

// Ticks placed from outside (a shared beat, a followed clock) fall anywhere, also within an
// interval of where the own timer would have put them: the journal says when each is due, and
// the playback takes it as it stands.
TEST(JournalReplay, PlaysBackPlacedTicksAtTheirOwnTimes) {
    class EveryThirtyThree final : public TickTiming {
    public:
        bool placesTicks() const override { return true; }
        std::optional<PlacedTick> firstTick(Clock::time_point now) override {
            return PlacedTick{now + 13ms, 33ms, {}};
        }
        std::optional<PlacedTick> tickAfter(const PlacedTick& previous,
                                            Clock::time_point) override {
            return PlacedTick{previous.due + previous.interval, 33ms, {}};
        }
    };
    const TemporaryDirectory folder;
    const auto file = folder.path() / "session.journal";
    std::vector<TimedMessage> recorded;
    {
        EveryThirtyThree timing;
        PlayedSession played(file, TimePoint(100s));
        played.setTickTiming(&timing);
        played.apply(Action::click(ControlId::seed));
        played.apply(Action::click(ControlId::start));
        played.runFor(3000ms, 5ms);
        played.apply(Action::click(ControlId::quit));
        recorded = played.end();
        played.setTickTiming(nullptr);
    }
    expectPlayedBack(file, recorded);
}

} // namespace
} // namespace zumbrel::script
