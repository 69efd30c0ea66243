// Which files the tables are read from: only regular files, and none beyond the size limit.
#include "music/data_file.h"
#include "music/tables.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace zumbrel;

namespace {

const std::filesystem::path goodTables =
    std::filesystem::path(ZUMBREL_FIXTURE_DIR) / "tables" / "good";

// Binary mode keeps the bytes as they are on disk, which matters because the padded files are
// built to an exact size.
std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The good scales followed by commas (items that are never read) up to `size` bytes.
void writePaddedScales(const std::filesystem::path& file, std::size_t size) {
    std::string text = readWhole(goodTables / scalesFileName);
    // resize() would also cut a text longer than size, so size must be at least the length of the
    // good file for the scales to survive.
    text.resize(size, ',');
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(DataFileKinds, OnlyARegularFileIsReadAndTheMessageSaysWhatTheFileIs) {
    struct Case {
        const char* what;
        // Creates the thing under test at the given path, where nothing exists yet.
        std::function<void(const std::filesystem::path&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"a directory", [](const auto& file) { std::filesystem::create_directory(file); },
         "scales.dat: cannot be read (it is a directory)"},
        // Opening a pipe without a writer would wait for good, were it opened in blocking mode.
        {"a named pipe", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "scales.dat: cannot be read (it is a named pipe (FIFO))"},
        {"a link to /dev/zero",
         [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
         "scales.dat: cannot be read (it is a character device)"},
        {"a link to /dev/null",
         [](const auto& file) { std::filesystem::create_symlink("/dev/null", file); },
         "scales.dat: cannot be read (it is a character device)"},
        {"one byte over the limit",
         [](const auto& file) { writePaddedScales(file, dataFileSizeLimit + 1); },
         "scales.dat: the file is larger than 1024 KiB, far too large for a table"},
        {"a link to a missing file",
         [](const auto& file) { std::filesystem::create_symlink("nowhere.dat", file); },
         "scales.dat: cannot be opened (No such file or directory)"},
    };
    for (const Case& c : cases) {
        // Each case needs its own directory, because all of them create an entry with the same
        // name, scales.dat.
        const TemporaryDirectory temporary;
        const std::filesystem::path file = temporary.path() / scalesFileName;
        c.make(file);
        try {
            loadScales(file, 5);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const DataFileError& error) {
            // The whole message is compared. It starts with the bare file name and not the path,
            // so the changing temporary directory does not appear in it.
            EXPECT_EQ(std::string(error.what()), c.message) << c.what;
        }
    }
}

// The limit is inclusive: a file of exactly dataFileSizeLimit bytes loads, while the case above
// with one byte more is refused. Links are followed, so what counts is the kind of file at their
// end.
TEST(DataFileKinds, AFileOfExactlyTheLimitAndALinkToAGoodFileLoad) {
    const TemporaryDirectory temporary;
    // The two files get a directory each so that both can carry the usual name scales.dat.
    const std::filesystem::path padded = temporary.path() / "padded" / scalesFileName;
    std::filesystem::create_directory(padded.parent_path());
    writePaddedScales(padded, dataFileSizeLimit);
    const std::filesystem::path linked = temporary.path() / "linked" / scalesFileName;
    std::filesystem::create_directory(linked.parent_path());
    // A relative target would be looked up from the link's own directory, so the fixture directory
    // has to be an absolute path.
    std::filesystem::create_symlink(goodTables / scalesFileName, linked);

    const LoadedScales expected = loadScales(goodTables / scalesFileName, 5);
    for (const auto& file : {padded, linked}) {
        const LoadedScales loaded = loadScales(file, 5);
        EXPECT_EQ(loaded.table, expected.table) << file;
        EXPECT_EQ(loaded.names, expected.names) << file;
    }
    // Equal tables alone would not show that the padding was there; the size proves that the file
    // reached the limit and was read to its end.
    EXPECT_EQ(readDataFile(padded).size(), dataFileSizeLimit);
}
