/*
 * Follows a played session from the words sent to the MIDI output to the bytes of a file on disk.
 * The recorder passes words on and stamps them with a time, the note tracker works out which notes
 * are still open, and the encoder turns the closed list into a MIDI file. The replacing file then
 * swaps new contents in for old ones only when committed. Words keep the status in the low byte,
 * then the two data bytes: 0x00643C91 is a note-on (0x91) for key 0x3C with velocity 0x64.
 */
#include "base/replacing_file.h"
#include "music/midi_file_writer.h"
#include "music/note_tracker.h"
#include "music/session_recorder.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zumbrel;
using namespace std::chrono_literals;

namespace {

// Uses a new tracker for each list, so no open note carries over from one case to the next.
std::vector<std::uint32_t> offsFor(const std::vector<std::uint32_t>& words) {
    NoteTracker tracker;
    for (const std::uint32_t word : words) {
        tracker.track(word);
    }
    return tracker.closingNoteOffs();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which the comparisons with expected contents then report.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test an empty folder of its own. The process id and the test name are both part of
// its name, so test programs running side by side do not meet in the same folder.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zumbrel-recording-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a run that was broken off may have left a folder of this
        // name with files in it that would upset the entry counts.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Removing an entry needs write permission in the folder that holds it, so the owner's
        // rights are restored before the cleanup.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder_);
    }
    // The order of a directory iterator is unspecified, so callers compare the number of names or
    // a list of one.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::filesystem::path folder_;
};

} // namespace

TEST(NoteTracker, ClosesEachNoteStillSoundingOncePerStrike) {
    struct Case {
        const char* label;
        std::vector<std::uint32_t> words;
        std::vector<std::uint32_t> offs;
    };
    // The tracker counts strikes per channel and key: two note-ons and one note-off for key 0x3C
    // leave one strike open and call for one more note-off. Data bytes end at 0x7F, so key 0x82 or
    // velocity 0x80 makes no note, and neither does a word with anything in its top byte.
    const Case cases[] = {
        {"nothing played", {}, {}},
        {"a note and its note-off", {0x00643C91, 0x00643C81}, {}},
        {"velocity 0 is a note-off", {0x00643C91, 0x00003C91}, {}},
        {"a note left sounding", {0x00643C91}, {0x00003C81}},
        {"a key struck twice needs two note-offs",
         {0x00643C92, 0x00503C92, 0x00003C82},
         {0x00003C82}},
        {"channels and keys apart, in channel then key order",
         {0x00644093, 0x00643C91, 0x00644091},
         {0x00003C81, 0x00004081, 0x00004083}},
        {"a note-off without a note changes nothing", {0x00003C81, 0x00643C81}, {}},
        {"controllers close nothing in a file", {0x00643C91, 0x00007BB1, 0x000078B1}, {0x00003C81}},
        {"words MIDI cannot carry are not notes", {0x00648291, 0x00803C91, 0x01643C91}, {}},
        {"the sweep's channel 16 wraps to a note-off of channel 1", {0x00643C90, 0x00003C90}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offsFor(c.words), c.offs) << c.label;
    }
}

TEST(NoteTracker, ClosedMessagesEndWithTheNoteOffsAtTheEndTime) {
    const std::vector<TimedMessage> played{{10, 0x00643C91}, {20, 0x000005C1}, {30, 0x00644091}};
    // The program change 0x000005C1 is kept but opens nothing, so two note-offs are added, both at
    // 500 and in key order.
    const std::vector<TimedMessage> closed = withNotesClosed(played, 500);
    const std::vector<TimedMessage> expected{
        {10, 0x00643C91}, {20, 0x000005C1}, {30, 0x00644091}, {500, 0x00003C81}, {500, 0x00004081}};
    ASSERT_EQ(closed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(closed[i].time, expected[i].time) << i;
        EXPECT_EQ(closed[i].word, expected[i].word) << i;
    }
    // An end before the last message does not put the note-offs before their notes.
    EXPECT_EQ(withNotesClosed(played, 5).back().time, 30);
}

TEST(MidiFileEncoding, HeaderTempoDeltasAndEndOfTrack) {
    std::string error;
    // The third message has velocity 0x80, which MIDI cannot carry. It is left out without an
    // error, and the next delta is counted from the last message written: 16584 - 200 = 16384.
    const std::string bytes = encodeMidiFile(
        {{0, 0x00643C91}, {200, 0x000005C1}, {200, 0x00803C91}, {16584, 0x00003C81}}, error);
    ASSERT_TRUE(error.empty()) << error;
    // The length is passed because the bytes contain zeros, at which a string built from the bare
    // literal would end. 0x01F4 is 500 pulses to a quarter note, and with the tempo 0x07A120 =
    // 500000 microseconds a pulse lasts 1 ms.
    const std::string header("MThd\0\0\0\x06\0\0\0\x01\x01\xF4", 14);
    // Deltas have 7 bits to a byte, with the top bit set on all but the last: 200 = 1 * 128 + 72
    // becomes 81 48, and 16384 = 128 * 128 becomes 81 80 00.
    const std::string track("\x00\xFF\x51\x03\x07\xA1\x20" // tempo: 1 pulse = 1 ms
                            "\x00\x91\x3C\x64"             // note at 0
                            "\x81\x48\xC1\x05"             // 200 ms later, program 5
                            "\x81\x80\x00\x81\x3C\x00"     // 16384 ms later, note-off
                            "\x00\xFF\x2F\x00",
                            25);
    std::string length("\0\0\0\0", 4);
    // The length field is big-endian, and the track's 25 bytes fit in its last byte.
    length[3] = static_cast<char>(track.size());
    EXPECT_EQ(bytes, header + "MTrk" + length + track);
}

TEST(MidiFileEncoding, OrdersByTimeKeepingTheSendingOrderOfEqualTimes) {
    std::string error;
    // The two messages at time 5 strike and release the same key. A sort that swapped equal times
    // would put the release first and leave the note sounding.
    const std::string swapped =
        encodeMidiFile({{5, 0x00643C91}, {3, 0x00643E91}, {5, 0x00003C81}}, error);
    const std::string ordered =
        encodeMidiFile({{3, 0x00643E91}, {5, 0x00643C91}, {5, 0x00003C81}}, error);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(swapped, ordered);
}

TEST(MidiFileEncoding, RefusesTimesTheFormatCannotHold) {
    std::string error;
    // A delta has at most four bytes of 7 bits, so it ends at 2^28 - 1 = 268435455 ms. 2^40 is far
    // beyond that, and the encoder must return no bytes and say why.
    EXPECT_TRUE(encodeMidiFile({{std::int64_t{1} << 40, 0x00643C91}}, error).empty());
    EXPECT_FALSE(error.empty());
}

TEST_F(ScratchFolder, ReplacingFileLeavesTheOldFileUntilCommitAndNoTemporaryAfter) {
    const std::filesystem::path target = folder_ / "take.mid";
    std::ofstream(target) << "old";
    {
        // The inner block ends the object's life before the folder is listed, so the checks below
        // also cover what its destructor leaves behind.
        ReplacingFile file(target.string());
        ASSERT_EQ(file.open(), "");
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(entries().size(), 2u); // the target and the temporary beside it
        ASSERT_EQ(file.commit("new contents"), "");
    }
    EXPECT_EQ(readFile(target), "new contents");
    EXPECT_EQ(entries(), std::vector<std::string>{"take.mid"});
}

TEST_F(ScratchFolder, ReplacingFileNeverCommittedLeavesTheOldFileAlone) {
    const std::filesystem::path target = folder_ / "take.mid";
    std::ofstream(target) << "old";
    {
        // Opened but never committed: leaving the block must remove the temporary and not touch
        // the target.
        ReplacingFile file(target.string());
        ASSERT_EQ(file.open(), "");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"take.mid"});
}

TEST_F(ScratchFolder, ReplacingFileNamesTheTargetWhenItsFolderCannotBeWritten) {
    struct Case {
        const char* label;
        std::filesystem::path target;
    };
    // The folder serves two cases, once as a target that is itself a folder and once as a parent
    // in which no temporary can be created.
    std::filesystem::create_directories(folder_ / "locked");
    std::filesystem::permissions(folder_ / "locked", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    const bool asRoot = ::geteuid() == 0; // root writes into any folder
    for (const Case& c : {Case{"missing folder", folder_ / "missing" / "take.mid"},
                          Case{"a folder as the target", folder_ / "locked"},
                          Case{"read-only folder", folder_ / "locked" / "take.mid"}}) {
        if (asRoot && std::string(c.label) == "read-only folder") {
            continue;
        }
        ReplacingFile file(c.target.string());
        const std::string error = file.open();
        // The message has to name the path the caller asked for, not that of the temporary file.
        EXPECT_NE(error.find(c.target.string()), std::string::npos) << c.label << ": " << error;
    }
}

TEST(SessionRecorder, StampsMessagesWithDueTimeOrSendingTimeAndPassesThemOn) {
    // The recorder's clock reads this variable by reference, so assigning to it moves the time and
    // the test never waits.
    SessionRecorder::Clock::time_point now{};
    RecordingMidiBackend output;
    SessionRecorder recorder(output, [&now] { return now; });
    const auto start = now;

    recorder.openDefaultOutput();
    now = start + 120ms;
    recorder.sendShortMessage(0x000005C1); // a click: no due time
    // A due time takes the place of the clock until it is cleared: the tick is sent at 262 ms but
    // recorded at 250, so a late timer does not shift the notes in the file.
    recorder.setDueTime(start + 250ms);
    now = start + 262ms;
    recorder.sendShortMessage(0x00643C91); // a tick: its nominal time
    recorder.setDueTime(std::nullopt);
    now = start + 1500ms;
    recorder.sendShortMessage(0x00643E91);
    now = start + 2000ms;

    EXPECT_EQ(output.openCount, 1);
    EXPECT_EQ(output.messages, (std::vector<std::uint32_t>{0x000005C1, 0x00643C91, 0x00643E91}));
    // The end time is the clock's reading at this call, so the two notes still open are closed at
    // 2000 ms.
    const std::vector<TimedMessage> recording = recorder.closedRecording();
    const std::vector<std::pair<std::int64_t, std::uint32_t>> expected{{120, 0x000005C1},
                                                                       {250, 0x00643C91},
                                                                       {1500, 0x00643E91},
                                                                       {2000, 0x00003C81},
                                                                       {2000, 0x00003E81}};
    ASSERT_EQ(recording.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recording[i].time, expected[i].first) << i;
        EXPECT_EQ(recording[i].word, expected[i].second) << i;
    }
    // The closing note-offs go to the file only: the output has had its own silence sweep.
    EXPECT_EQ(output.messages.size(), 3u);
}
