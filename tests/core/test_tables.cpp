/*
 * Checks how the scale and chord files are turned into tables, and how bad files are refused. Each
 * loader gets the path of one file, and loadScales also takes the number of records to read. The
 * good fixtures are compared entry by entry, then used as the reference for the same data in
 * another layout. Bad ones must end in a DataFileError whose text leads to the faulty item. The
 * last test goes through ZumbrelForm::load() to show that such an error comes before any MIDI
 * output is opened.
 */
#include "form/form.h"
#include "music/tables.h"
#include "support/recording_midi_backend.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zumbrel;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(ZUMBREL_FIXTURE_DIR) / "tables";

using Row = std::array<std::int16_t, 14>;

} // namespace

// A record is a name and thirteen values. Value 1 goes to entry 1 and value 13 to entry 13, so
// entry 0 stays 0 in every row. Scale 4 holds both limits of a 16-bit integer, which have to load
// unchanged.
TEST(ScaleTableLoading, StoresValueJAtEntryJAndNamesTheButtons) {
    const LoadedScales loaded = loadScales(fixtures / "good" / scalesFileName, 5);
    EXPECT_EQ(loaded.table[1], (Row{0, 1, 0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 7, 0}));
    EXPECT_EQ(loaded.table[2], (Row{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(loaded.table[3], (Row{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(loaded.table[4], (Row{0, 32767, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -32768}));
    EXPECT_EQ(loaded.table[5], (Row{0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}));
    // Rows are numbered from 1 like the scales, so row 0 and the rows past the fifth record must
    // keep their zeros.
    for (std::size_t untouched : {0u, 6u, 7u, 8u, 9u}) {
        EXPECT_EQ(loaded.table[untouched], Row{}) << "scale " << untouched;
    }
    const std::array<std::string, 6> names{"",      "Alpha", "Beta, with comma",
                                           "Gamma", "Delta", "Epsilon"};
    EXPECT_EQ(loaded.names, names);
}

TEST(ScaleTableLoading, ReadsOnlyTheRecordsAskedFor) {
    const LoadedScales all = loadScales(fixtures / "good" / scalesFileName, 5);
    const LoadedScales two = loadScales(fixtures / "good" / scalesFileName, 2);
    for (std::size_t scale = 0; scale < all.table.size(); ++scale) {
        // Rows 0 to 2 must match the full load, row 0 being empty in both; later rows stay zero
        // although the file has records for them.
        EXPECT_EQ(two.table[scale], scale <= 2 ? all.table[scale] : Row{}) << "scale " << scale;
    }
    EXPECT_EQ(two.names[2], "Beta, with comma");
    EXPECT_EQ(two.names[3], "");
    // Row 9 is the last one the table has, so a count of 10 is an error of the caller and is
    // reported as std::out_of_range, whatever the file holds.
    EXPECT_THROW(loadScales(fixtures / "good" / scalesFileName, 10), std::out_of_range);
}

// The thirteen flags of a record stand for semitones 0 to 12, and each flag equal to 1 puts its
// semitone into the next free slot. Flags on semitones 0, 4 and 7 give {0, 4, 7, 0, 0, 0}. Unused
// slots are 0 too, so a chord without flags looks the same as one with the root alone.
TEST(ChordTableLoading, FlagsOfExactlyOneFillSlotsInAscendingOrder) {
    const ChordTable chords = loadChords(fixtures / "good" / chordsFileName);
    struct Case {
        std::size_t scale;
        std::size_t chord;
        ChordShape shape;
    };
    const Case cases[] = {
        {1, 1, {0, 4, 7, 0, 0, 0}},  {1, 2, {0, 0, 0, 0, 0, 0}}, // no flag equal to 1
        {1, 3, {0, 12, 0, 0, 0, 0}},                             // flags 2, -1 and 100 add nothing
        {1, 4, {0, 2, 4, 5, 7, 9}},                              // six flags fill every slot
        {2, 1, {0, 1, 0, 0, 0, 0}},  {4, 4, {0, 12, 0, 0, 0, 0}},
        {5, 1, {0, 3, 7, 0, 0, 0}},  {5, 4, {0, 3, 10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chords[c.scale][c.chord], c.shape) << "scale " << c.scale << " chord " << c.chord;
    }
    for (std::size_t scale = 0; scale < chords.size(); ++scale) {
        // Chords are numbered 1 to 4 within a scale; the other columns must stay empty in every
        // row.
        for (std::size_t chord : {0u, 5u, 6u}) {
            EXPECT_EQ(chords[scale][chord], ChordShape{})
                << "scale " << scale << " chord " << chord;
        }
    }
    for (std::size_t chord = 0; chord < chords[0].size(); ++chord) {
        EXPECT_EQ(chords[0][chord], ChordShape{}) << "scale 0 chord " << chord;
    }
}

TEST(TableLoading, LayoutOverLinesAndLineEndsCarriesNoMeaning) {
    // The same items, one record per line with LF, and spread over CRLF lines with blanks.
    const LoadedScales plainScales = loadScales(fixtures / "good" / scalesFileName, 5);
    const LoadedScales spreadScales = loadScales(fixtures / "spread" / scalesFileName, 5);
    EXPECT_EQ(spreadScales.table, plainScales.table);
    EXPECT_EQ(spreadScales.names, plainScales.names);
    EXPECT_EQ(loadChords(fixtures / "spread" / chordsFileName),
              loadChords(fixtures / "good" / chordsFileName));
}

TEST(TableLoading, BadFilesAreRefusedWithAMessageNamingFileRecordAndItem) {
    enum class File { Scales, Chords };
    struct Case {
        std::string directory;
        File file;
        // Each of these parts has to occur somewhere in the message, so the wording between them
        // is free to change.
        std::vector<std::string> inMessage;
    };
    const Case cases[] = {
        {"no_such_directory", File::Scales, {"scales.dat: cannot be opened"}},
        {"no_such_directory", File::Chords, {"chords.dat: cannot be opened"}},
        {"scales_short", File::Scales, {"scales.dat, record 5:", "ends before"}},
        {"scales_not_number",
         File::Scales,
         {"scales.dat, record 3 (Eastern): item 7 \"x\" is not a whole number"}},
        {"scales_out_of_range",
         File::Scales,
         {"scales.dat, record 2 (Minor): item 14 \"40000\" is not a whole number",
          "-32768 to 32767"}},
        {"scales_fraction", File::Scales, {"scales.dat, record 1 (Major): item 2 \"1.0\""}},
        {"scales_no_members", File::Scales, {"scales.dat, record 2 (Minor):", "1 to 11"}},
        {"scales_no_first", File::Scales, {"scales.dat, record 4 (Pentatonic):", "value 1 is 0"}},
        {"scales_unclosed_quote", File::Scales, {"scales.dat: item 15", "never closed"}},
        {"chords_short", File::Chords, {"chords.dat, record 20:", "ends before"}},
        {"chords_seven_flags",
         File::Chords,
         {"chords.dat, record 6 (Too many):", "more than six flags"}},
        {"chords_bad_number",
         File::Chords,
         {"chords.dat, record 20 (Chord 20): item 14 \"1x\" is not a whole number"}},
    };
    // All five scale records are asked for, since some cases have their fault as late as record 5.
    // Item numbers count the name as item 1, which makes item 14 the last value of a record.
    for (const Case& c : cases) {
        const std::filesystem::path directory = fixtures / c.directory;
        try {
            if (c.file == File::Scales) {
                loadScales(directory / scalesFileName, 5);
            } else {
                loadChords(directory / chordsFileName);
            }
            // Reached only when the loader returned normally. The failure is recorded without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.directory << ": loaded without an error";
        } catch (const DataFileError& error) {
            const std::string message = error.what();
            for (const std::string& part : c.inMessage) {
                EXPECT_NE(message.find(part), std::string::npos)
                    << c.directory << ": \"" << message << "\" lacks \"" << part << '"';
            }
        }
    }
}

// On Linux a directory can be opened for reading and fails only when it is read, so a check of the
// opening alone would not catch this.
TEST(TableLoading, ADirectoryInPlaceOfAFileCannotBeRead) {
    const TemporaryDirectory temporary;
    std::filesystem::create_directory(temporary.path() / scalesFileName);
    std::filesystem::create_directory(temporary.path() / chordsFileName);
    try {
        loadScales(temporary.path() / scalesFileName, 5);
        ADD_FAILURE() << "a directory loaded as scales";
    } catch (const DataFileError& error) {
        // The whole text is compared here, which also shows that the message gives the file name
        // without its folder.
        EXPECT_EQ(std::string(error.what()), "scales.dat: cannot be read (it is a directory)");
    }
    EXPECT_THROW(loadChords(temporary.path() / chordsFileName), DataFileError);
}

TEST(TableLoading, StartUpStopsAtABadFileBeforeTheOutputOpens) {
    class Host final : public FormHost {
    public:
        // A refusal has to reach the caller as an exception; a call to end the program would fail
        // the test.
        void endProgram() override { ADD_FAILURE() << "start-up ended the program itself"; }
    };
    for (const char* directory : {"no_such_directory", "scales_no_first", "chords_seven_flags"}) {
        RecordingMidiBackend backend;
        Host host;
        ZumbrelForm form(backend, host, fixtures / directory);
        EXPECT_THROW(form.load(), DataFileError) << directory;
        EXPECT_EQ(backend.openCount, 0) << directory;
        EXPECT_TRUE(backend.messages.empty()) << directory;
    }
}
