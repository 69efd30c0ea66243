/*
 * Turns text files of 14-item records into fixed-size lookup tables for scales and chords. A
 * reader object splits the file and checks that enough items are there before the first record is
 * used, then converts items on demand. The loaders fill a local table and hand it over only at the
 * end, so an exception leaves no half-filled result. Table rows count from 1, like the record
 * numbers in the error texts.
 */
#include "music/tables.h"

#include "music/data_file.h"
#include "music/data_items.h"

#include <vector>

namespace zumbrel {

namespace {

constexpr int itemsPerRecord = 14; // a name, then 13 integers
constexpr int scalesWithChords = 5;
constexpr int chordsPerScale = 4;

// Errors from readDataFile() pass through as they are; only a splitting error is reworded here, to
// carry the file's name.
std::vector<std::string> readItems(const std::filesystem::path& file) {
    const std::string text = readDataFile(file);
    const std::string fileName = file.filename().string();
    try {
        return splitDataItems(text);
    } catch (const std::invalid_argument& error) {
        throw DataFileError(fileName + ": " + error.what());
    }
}

// Walks the records of one file and words its errors.
class RecordReader {
public:
    RecordReader(const std::filesystem::path& file, int recordCount)
        : fileName_(file.filename().string()), items_(readItems(file)) {
        // Items after the last needed record are ignored.
        const std::size_t needed = static_cast<std::size_t>(recordCount) * itemsPerRecord;
        if (items_.size() < needed) {
            // With 30 items there are 30 / 14 = 2 whole records, so record 3 is reported.
            const auto incomplete = static_cast<int>(items_.size() / itemsPerRecord) + 1;
            throw DataFileError(fileName_ + ", record " + std::to_string(incomplete) +
                                ": the file ends before the record is complete (" +
                                std::to_string(recordCount) + " records of " +
                                std::to_string(itemsPerRecord) + " items are needed)");
        }
    }

    const std::string& name(int record) const { return item(record, 1); }

    // Value `index` (1 to 13) of a record, that is its item index + 1.
    std::int16_t value(int record, int index) const {
        const std::string& text = item(record, index + 1);
        const auto parsed = parseInt16Item(text);
        if (!parsed) {
            fail(record, "item " + std::to_string(index + 1) + " \"" + text +
                             "\" is not a whole number from -32768 to 32767");
        }
        return *parsed;
    }

    [[noreturn]] void fail(int record, const std::string& what) const {
        throw DataFileError(fileName_ + ", record " + std::to_string(record) + " (" + name(record) +
                            "): " + what);
    }

private:
    const std::string& item(int record, int itemNumber) const {
        // Both numbers count from 1: record 2, item 1 lies at 1 * 14 + 1 - 1 = 14.
        return items_[static_cast<std::size_t>(record - 1) * itemsPerRecord + itemNumber - 1];
    }

    std::string fileName_;
    std::vector<std::string> items_;
};

} // namespace

LoadedScales loadScales(const std::filesystem::path& file, int scaleCount) {
    // The table has ten rows and row 0 is not filled here, so 9 is the largest count that fits; a
    // larger one would write past the end below.
    if (scaleCount < 0 || scaleCount >= static_cast<int>(ScaleTable{}.size())) {
        throw std::out_of_range("scale count " + std::to_string(scaleCount) +
                                " does not fit the scale table");
    }
    const RecordReader reader(file, scaleCount);
    LoadedScales loaded;
    for (int scale = 1; scale <= scaleCount; ++scale) {
        for (int j = 1; j <= 13; ++j) {
            loaded.table[scale][j] = reader.value(scale, j);
        }
        bool anyMember = false;
        for (int j = 1; j <= 11; ++j) {
            anyMember = anyMember || loaded.table[scale][j] != 0;
        }
        if (!anyMember) {
            reader.fail(scale, "values 1 to 11 are all 0, so no note would belong to the scale");
        }
        if (loaded.table[scale][1] == 0) {
            reader.fail(scale, "value 1 is 0, but it must be non-zero so that a downward "
                               "search for a scale note always ends");
        }
        // Only rows 1 to 5 have a caption slot; the names of later scales are dropped.
        if (scale < static_cast<int>(loaded.names.size())) {
            loaded.names[scale] = reader.name(scale);
        }
    }
    return loaded;
}

ChordTable loadChords(const std::filesystem::path& file) {
    const RecordReader reader(file, scalesWithChords * chordsPerScale);
    ChordTable table{};
    int record = 0;
    for (int scale = 1; scale <= scalesWithChords; ++scale) {
        for (int chord = 1; chord <= chordsPerScale; ++chord) {
            ++record;
            std::size_t slot = 0;
            // Value 1 stands for semitone 0, so flags at values 1, 5 and 8 give the offsets 0, 4
            // and 7, followed by three zeros. Anything other than 1 counts as not set.
            for (int semitone = 0; semitone <= 12; ++semitone) {
                if (reader.value(record, semitone + 1) != 1) {
                    continue;
                }
                // Tested before the write, so a seventh flag is reported instead of landing
                // outside the six slots.
                if (slot == table[scale][chord].size()) {
                    reader.fail(record, "more than six flags are 1, but a chord has room "
                                        "for six notes");
                }
                table[scale][chord][slot++] = static_cast<std::int16_t>(semitone);
            }
        }
    }
    return table;
}

} // namespace zumbrel
