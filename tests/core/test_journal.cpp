/*
 * Checks that a session journal reads back as it was written and that damaged ones are refused. A
 * JournalWriter is opened, given the starting scene with begin and then one entry per write; a
 * JournalReader follows the same order, begin for the scene and next for each entry until it
 * returns nothing. A last line cut short ends the reading with truncated set, while other bad
 * lines and wrong files raise SceneFileError. The helper journalWith writes a good journal and
 * appends raw text, so the damage lies only in what a test adds.
 */
#include "form_fixture.h"
#include "scene/journal.h"
#include "scene_play.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zumbrel {
namespace {

using fixture::click;
using fixture::LoadedForm;
using Clock = JournalWriter::Clock;

// The input, file and scene stay at their defaults; the caller fills in what the kind needs, as is
// done for Open below.
JournalEntry entry(JournalEntry::Kind kind, std::int64_t tick, std::int64_t at) {
    JournalEntry made;
    made.kind = kind;
    made.tick = tick;
    made.at = at;
    return made;
}

JournalEntry route(ControlId control, ControlEvent event, int index, Press press, std::int64_t tick,
                   std::int64_t at) {
    JournalEntry made = entry(JournalEntry::Kind::Route, tick, at);
    // The braces follow the order of the input's own fields, with the index before the event,
    // unlike the parameters above.
    made.input = {control, index, event, press};
    return made;
}

// Compares the fields a kind does not use as well, so those have to come back at their defaults.
void expectSameEntry(const JournalEntry& read, const JournalEntry& written) {
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.tick, written.tick);
    EXPECT_EQ(read.at, written.at);
    EXPECT_EQ(read.input.control, written.input.control);
    EXPECT_EQ(read.input.event, written.input.event);
    EXPECT_EQ(read.input.member, written.input.member);
    EXPECT_EQ(read.input.press.button, written.input.press.button);
    // Exact equality is meant: 0.1f has no exact binary value, so the file must carry enough
    // digits to give back the same float.
    EXPECT_EQ(read.input.press.x, written.input.press.x);
    EXPECT_EQ(read.input.press.y, written.input.press.y);
    EXPECT_EQ(read.file, written.file);
    EXPECT_EQ(read.scene, written.scene);
}

TEST(Journal, ReadsBackTheStartingSceneAndEveryEntryExactly) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "session.journal";
    LoadedForm form;
    click(form.form, ControlId::seed);
    const auto start = Clock::now();

    JournalEntry opened = entry(JournalEntry::Kind::Open, 40, 2'000'000'123);
    opened.file = "/home/player/étude.zumbrel";
    opened.scene = form.form.scene();
    // The ticks never go down, since the reader refuses a step back: 0, 0, 3, 3, 7, 7, 20, 40, 41,
    // 41. Neighbours may share a tick. An index of -1 marks a control that is not an array.
    const std::vector<JournalEntry> written{
        route(ControlId::start, ControlEvent::Click, -1, {}, 0, 1'500'000),
        entry(JournalEntry::Kind::Schedule, 0, 51'234'567),
        route(ControlId::playfield, ControlEvent::MouseDown, -1, {rightButton, 1234.5f, 0.1f}, 3,
              200'000'001),
        route(ControlId::voiceInstrument, ControlEvent::MouseDown, 2, {leftButton, 1571.0f, 251.0f},
              3, 250'000'000),
        entry(JournalEntry::Kind::Undo, 7, 400'000'000),
        entry(JournalEntry::Kind::Redo, 7, 410'000'000),
        entry(JournalEntry::Kind::Ticks, 20, 1'000'000'000),
        opened,
        entry(JournalEntry::Kind::Quit, 41, 2'100'000'000),
        entry(JournalEntry::Kind::End, 41, 2'200'000'000),
    };
    {
        // The inner block destroys the writer before the reader opens the same file.
        JournalWriter writer(file, start);
        ASSERT_EQ(writer.open(), "");
        writer.begin(form.form.scene());
        for (const JournalEntry& line : written) {
            writer.write(line);
        }
        // Times count from the start given to the constructor, in nanoseconds: 3 ms later is
        // 3,000,000.
        EXPECT_EQ(writer.nanosecondsAt(start + std::chrono::milliseconds(3)), 3'000'000);
    }

    JournalReader reader(file, sceneGeometry(form.form.playfield()));
    EXPECT_EQ(reader.begin(), form.form.scene());
    for (const JournalEntry& expected : written) {
        const auto read = reader.next();
        ASSERT_TRUE(read.has_value());
        expectSameEntry(*read, expected);
    }
    EXPECT_FALSE(reader.next().has_value());
    // The reader returns nothing both at a proper end and at a cut line; this flag tells the two
    // apart.
    EXPECT_FALSE(reader.truncated());
}

// A journal whose header and first lines are fine; `lines` follow them.
std::filesystem::path journalWith(const TemporaryDirectory& folder, const ZumbrelForm& form,
                                  const std::string& lines) {
    const auto file = folder.path() / "session.journal";
    {
        // The writer has to be gone before the file is opened again for appending, so that the
        // extra text lands after its lines.
        JournalWriter writer(file, Clock::now());
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a path.
        EXPECT_EQ(writer.open(), "");
        writer.begin(form.scene());
        writer.write(route(ControlId::start, ControlEvent::Click, -1, {}, 0, 1000));
    }
    std::ofstream(file, std::ios::app) << lines;
    return file;
}

TEST(Journal, ALastLineCutShortEndsTheJournalThere) {
    const TemporaryDirectory folder;
    LoadedForm form;
    const auto file = journalWith(folder, form.form,
                                  R"({"tick":5,"at":9000,"kind":"undo"})"
                                  "\n"
                                  R"({"tick":6,"at)");
    JournalReader reader(file, sceneGeometry(form.form.playfield()));
    reader.begin();
    // Two whole entries come first, the start click from journalWith and the undo; the third line
    // breaks off inside a key and has no line end.
    ASSERT_TRUE(reader.next().has_value());
    ASSERT_TRUE(reader.next().has_value());
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.truncated());
}

struct BadLineCase {
    const char* name;
    const char* line;
    // A piece of the expected message, not the whole of it.
    const char* problem;
};

// In TicksGoingBack the first line repeats tick 0 and is accepted; only the -1 after it is
// refused. The last two cases differ in where they fail: 1e999 does not fit a double at all, while
// 1e9 is a proper number but too large for a coordinate.
const BadLineCase badLineCases[] = {
    {"NotJson", "tick 5 undo\n", "not a journal line"},
    {"UnknownKind",
     R"({"tick":5,"at":0,"kind":"dance"})"
     "\n",
     "\"dance\" is not an entry"},
    {"UnknownControl",
     R"({"tick":5,"at":0,"kind":"click","control":"Command99","index":-1})"
     "\n",
     "Command99"},
    {"IndexOutOfRange",
     R"({"tick":5,"at":0,"kind":"mousedown","control":"Picture2","index":3,"button":1,"x":1,"y":1})"
     "\n",
     "index"},
    {"TicksGoingBack",
     R"({"tick":0,"at":0,"kind":"undo"})"
     "\n"
     R"({"tick":-1,"at":0,"kind":"undo"})"
     "\n",
     "tick"},
    {"NumberBeyondADouble",
     R"({"tick":5,"at":0,"kind":"mousedown","control":"Picture1","index":-1,"button":1,"x":1e999,"y":1})"
     "\n",
     "number overflow"},
    {"HugeCoordinate",
     R"({"tick":5,"at":0,"kind":"mousedown","control":"Picture1","index":-1,"button":1,"x":1e9,"y":1})"
     "\n",
     "x"},
};

class BadJournalLine : public testing::TestWithParam<BadLineCase> {};

TEST_P(BadJournalLine, IsRefusedWithItsLineNumber) {
    const TemporaryDirectory folder;
    LoadedForm form;
    // The extra line keeps the bad one from being the last, where it might pass for a line cut
    // short.
    const auto file = journalWith(folder, form.form, std::string(GetParam().line) + "{}\n");
    JournalReader reader(file, sceneGeometry(form.form.playfield()));
    reader.begin();
    // Takes the good start click that journalWith wrote, so that the loop begins at the appended
    // lines.
    reader.next();
    try {
        while (reader.next()) {
        }
        FAIL() << "the journal was read to its end";
    } catch (const SceneFileError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only there, so the message has to begin
        // with the file and the line.
        EXPECT_EQ(message.rfind(file.string() + ": line ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadJournalLine, testing::ValuesIn(badLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Journal, RefusesAFileThatIsNotAJournal) {
    const TemporaryDirectory folder;
    LoadedForm form;
    const auto scene = folder.path() / "scene.zumbrel";
    std::ofstream(scene) << R"({"format":"zumbrel-scene","version":1})"
                         << "\n";
    const auto later = folder.path() / "later.journal";
    std::ofstream(later) << R"({"format":"zumbrel-journal","version":3,"scene":{}})"
                         << "\n";
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {scene, "not a Zumbrel journal"},
        {later, "version 3"},
        {folder.path(), "not a regular file"},
    };
    for (const auto& [path, problem] : cases) {
        JournalReader reader(path, sceneGeometry(form.form.playfield()));
        try {
            reader.begin();
            // Unlike FAIL, this lets the loop go on to the remaining cases.
            ADD_FAILURE() << path << " was taken";
        } catch (const SceneFileError& error) {
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace zumbrel
