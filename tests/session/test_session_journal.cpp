// What a session notes in its journal, on a clock the test moves: every action that came
// through its door with the ticks run before it and its moment, the due time of each tick that
// does not follow from the one before, the ticks run once a second, and the end.
#include "scene/journal.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "support/recording_midi_backend.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using Kind = JournalEntry::Kind;
using TimePoint = Session::TimePoint;

constexpr std::int64_t ms = 1'000'000; // nanoseconds

class SessionJournalTest : public ::testing::Test {
protected:
    SessionJournalTest() {
        session.load();
        clock.set(sessionStart + 5ms);
        EXPECT_EQ(writer.open(), "");
    }

    // Every line after the first, read back.
    std::vector<JournalEntry> entries() {
        JournalReader reader(file, sceneGeometry(session.form().playfield()));
        reader.begin();
        std::vector<JournalEntry> read;
        while (auto entry = reader.next()) {
            read.push_back(*entry);
        }
        return read;
    }

    TemporaryDirectory folder;
    std::filesystem::path file = folder.path() / "session.journal";
    const TimePoint sessionStart = TimePoint(3s);
    JournalWriter writer{file, sessionStart};
    SteppedClock clock;
    RecordingMidiBackend midi;
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
};

TEST_F(SessionJournalTest, EveryActionIsNotedWithTheTicksBeforeItAndItsMoment) {
    const SceneState start = session.form().scene();
    session.startJournal(writer);
    session.apply(Action::click(ControlId::seed));
    session.apply(Action::mouseDown(ControlId::voiceInstrument, 2, {rightButton, 700.0f, 20.0f}),
                  sessionStart + 7ms);
    session.apply(Action::click(ControlId::start), sessionStart + 10ms);
    clock.runUntil(session, sessionStart + 175ms); // three ticks
    session.apply(Action::undo(), sessionStart + 180ms);
    session.apply(Action::redo(), sessionStart + 181ms);
    session.apply(Action::open(start, "/scenes/start.zumbrel"), sessionStart + 190ms);
    session.apply(Action::click(ControlId::scale, 3), sessionStart + 191ms);
    session.apply(Action::quit(), sessionStart + 200ms);
    session.apply(Action::end(), sessionStart + 210ms);

    const std::vector<JournalEntry> read = entries();
    struct Expected {
        Kind kind;
        std::int64_t tick;
        std::int64_t at;
    };
    const Expected expected[] = {
        {Kind::Route, 0, 5 * ms},     {Kind::Route, 0, 7 * ms},   {Kind::Route, 0, 10 * ms},
        {Kind::Schedule, 0, 60 * ms}, {Kind::Undo, 3, 180 * ms},  {Kind::Redo, 3, 181 * ms},
        {Kind::Open, 3, 190 * ms},    {Kind::Route, 3, 191 * ms}, {Kind::Quit, 3, 200 * ms},
        {Kind::End, 3, 210 * ms},
    };
    ASSERT_EQ(read.size(), std::size(expected));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].kind, expected[i].kind) << i;
        EXPECT_EQ(read[i].tick, expected[i].tick) << i;
        EXPECT_EQ(read[i].at, expected[i].at) << i;
    }
    EXPECT_EQ(read[0].input.control, ControlId::seed);
    EXPECT_EQ(read[1].input.control, ControlId::voiceInstrument);
    EXPECT_EQ(read[1].input.event, ControlEvent::MouseDown);
    EXPECT_EQ(read[1].input.member, 2);
    EXPECT_EQ(read[1].input.press.button, rightButton);
    EXPECT_EQ(read[1].input.press.x, 700.0f);
    EXPECT_EQ(read[6].file, "/scenes/start.zumbrel");
    EXPECT_EQ(read[6].scene, start);
    EXPECT_EQ(read[7].input.control, ControlId::scale);
    EXPECT_EQ(read[7].input.member, 3);
}

// A press that its control does not take (the intro label steps its pages on a left click
// alone) changes nothing and is not noted: a journal keeps only what a playback must do.
TEST_F(SessionJournalTest, APressTheControlDoesNotTakeIsNotNoted) {
    session.startJournal(writer);
    session.apply(Action::click(ControlId::intro, -1, {rightButton, 10.0f, 10.0f}));
    EXPECT_EQ(session.form().introClicks(), 0);
    session.apply(Action::click(ControlId::intro, -1, {leftButton, 10.0f, 10.0f}));
    EXPECT_EQ(session.form().introClicks(), 1);
    const std::vector<JournalEntry> read = entries();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].input.control, ControlId::intro);
    EXPECT_EQ(read[0].at, 5 * ms);
}

// An action on a control without such a handler or member is refused before anything happens.
TEST_F(SessionJournalTest, AnActionTheRoutingTableDoesNotKnowIsRefused) {
    session.startJournal(writer);
    const std::vector<std::uint32_t> sentBefore = midi.messages;
    EXPECT_THROW(session.apply(Action::click(ControlId::tempo)), std::invalid_argument);
    EXPECT_THROW(session.apply(Action::click(ControlId::voiceSolo, 3)), std::invalid_argument);
    EXPECT_THROW(session.apply(Action::click(ControlId::start, 0)), std::invalid_argument);
    EXPECT_THROW(session.apply(Action::mouseDown(ControlId::keyShown, -1, {})),
                 std::invalid_argument);
    EXPECT_EQ(midi.messages, sentBefore);
    EXPECT_TRUE(entries().empty());
}

// Ticks on the grid are not noted; the journal says when a tick's due time starts the grid
// afresh (the first after a start, one after a stall), and how many ticks ran once a second.
TEST_F(SessionJournalTest, TheTickClockNotesWhatAPlaybackCannotWorkOut) {
    session.startJournal(writer);
    session.apply(Action::click(ControlId::start)); // at 5 ms: ticks from 55 ms, 50 ms apart
    clock.runUntil(session, sessionStart + 1030ms);
    // A stall: the next wake-up comes late by more than an interval.
    clock.set(sessionStart + 1200ms);
    session.runDue(clock.now());
    clock.runUntil(session, sessionStart + 2060ms);
    session.apply(Action::end());

    std::vector<JournalEntry> notes;
    for (const JournalEntry& entry : entries()) {
        if (entry.kind == Kind::Schedule || entry.kind == Kind::Ticks) {
            notes.push_back(entry);
        }
    }
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].kind, Kind::Schedule);
    EXPECT_EQ(notes[0].tick, 0);
    EXPECT_EQ(notes[0].at, 55 * ms);
    EXPECT_EQ(notes[1].kind, Kind::Ticks); // a second after the journal began
    EXPECT_EQ(notes[1].tick, 20);
    EXPECT_EQ(notes[1].at, 1005 * ms);
    EXPECT_EQ(notes[2].kind, Kind::Schedule);
    EXPECT_EQ(notes[2].tick, 20);
    EXPECT_EQ(notes[2].at, 1200 * ms);
    EXPECT_EQ(notes[3].kind, Kind::Ticks);
    EXPECT_EQ(notes[3].at, 2050 * ms);
    EXPECT_EQ(notes[3].tick, 38); // 20, the one after the stall, and 17 more from 1250 ms
    EXPECT_EQ(session.ticksRun(), 38);
}

class PlacingTiming final : public TickTiming {
public:
    bool placesTicks() const override { return true; }
    std::optional<PlacedTick> firstTick(Clock::time_point now) override {
        return PlacedTick{now + 7ms, 33ms, {}};
    }
    std::optional<PlacedTick> tickAfter(const PlacedTick& previous, Clock::time_point) override {
        return PlacedTick{previous.due + previous.interval, 33ms, {}};
    }
};

TEST_F(SessionJournalTest, EveryPlacedTickStartsASchedule) {
    PlacingTiming timing;
    session.setTickTiming(&timing);
    session.startJournal(writer);
    session.setRunning(true);
    clock.runUntil(session, sessionStart + 120ms);
    session.setTickTiming(nullptr);

    std::vector<std::int64_t> scheduled;
    for (const JournalEntry& entry : entries()) {
        if (entry.kind == Kind::Schedule) {
            EXPECT_EQ(entry.tick, static_cast<std::int64_t>(scheduled.size()));
            scheduled.push_back(entry.at);
        }
    }
    EXPECT_EQ(scheduled, (std::vector<std::int64_t>{12 * ms, 45 * ms, 78 * ms, 111 * ms}));
    EXPECT_EQ(session.ticksRun(), 4);
}

} // namespace
} // namespace zumbrel
