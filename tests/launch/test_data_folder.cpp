// Where the programs find their data files: the order of the folders, both files from one
// folder, a folder given with --data as the only one tried, and the errors that say what is
// missing where.
#include "music/tables.h"
#include "shells/launch/data_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace zumbrel;

namespace {

namespace fs = std::filesystem;

// Every test gets its own temporary directory with four empty sibling folders, one for each place
// the search can look in. A test fills them with put or putBoth, wraps their paths in a
// DataFolderPlaces and checks which folder is chosen or what the error says.
class DataFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and root_ may only be taken from it after the call.
        std::string pattern = (fs::temp_directory_path() / "zumbrel-data-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* name : {"given", "current", "installed", "source"}) {
            fs::create_directory(root_ / name);
        }
    }
    // Google Test runs this after a failed assertion in the test body too, so a failing test
    // leaves no folders behind.
    void TearDown() override { fs::remove_all(root_); }

    // Only builds the path; nothing is created, so it also serves for paths that are merely
    // compared.
    fs::path folder(const std::string& name) const { return root_ / name; }

    // The temporary stream is closed at the end of the statement, so the file is on disk when this
    // returns. Its content is no real table, which is enough because no test here loads a file
    // written by it.
    void put(const std::string& name, const char* file) const {
        std::ofstream(folder(name) / file) << "x\n";
    }

    DataFolderPlaces allPlaces() const {
        return {folder("given"), folder("current"), folder("installed"), folder("source")};
    }

    // An empty first place stands for a run without --data.
    DataFolderPlaces placesWithoutGiven() const {
        return {std::nullopt, folder("current"), folder("installed"), folder("source")};
    }

    void putBoth(const std::string& name) const {
        put(name, scalesFileName);
        put(name, chordsFileName);
    }

    fs::path root_;
};

// Without --data: the first of the current directory, the installed data and the source tree
// that holds both files.
struct SearchCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    std::vector<std::string> withBoth;   // folders holding both files
    std::vector<std::string> withScales; // folders holding scales.dat alone
    const char* expected;
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface only adds GetParam. TestWithParam would bring in a second testing::Test base
// beside the one from DataFolderTest.
class DataFolderOrderTest : public DataFolderTest,
                            public testing::WithParamInterface<SearchCase> {};

TEST_P(DataFolderOrderTest, FirstFolderWithBothFilesWins) {
    const SearchCase& c = GetParam();
    for (const std::string& name : c.withBoth) {
        putBoth(name);
    }
    for (const std::string& name : c.withScales) {
        put(name, scalesFileName);
    }
    // In HalfFilledFolderSkipped, current and installed hold the scales file alone, so both are
    // passed over and source, the last in order, is the answer.
    EXPECT_EQ(findDataFolder(placesWithoutGiven()), folder(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Order, DataFolderOrderTest,
    testing::Values(
        SearchCase{"CurrentBeforeInstalled", {"current", "installed", "source"}, {}, "current"},
        SearchCase{"InstalledBeforeSource", {"installed", "source"}, {}, "installed"},
        SearchCase{"SourceLast", {"source"}, {}, "source"},
        SearchCase{"HalfFilledFolderSkipped", {"source"}, {"current", "installed"}, "source"}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// All four folders are complete, so nothing but their rank can decide.
TEST_F(DataFolderTest, GivenFolderWinsOverEveryOther) {
    for (const char* name : {"given", "current", "installed", "source"}) {
        putBoth(name);
    }
    EXPECT_EQ(findDataFolder(allPlaces()), folder("given"));
}

// A folder given with --data that lacks a file is an error even when every other folder holds
// both: the tables must be the ones asked for.
struct GivenCase {
    const char* name;
    std::vector<const char*> present; // files in the given folder
    std::vector<const char*> missing; // the files the error must name
};

void PrintTo(const GivenCase& c, std::ostream* os) {
    *os << c.name;
}

class GivenFolderTest : public DataFolderTest, public testing::WithParamInterface<GivenCase> {};

// The other three folders are complete, so a search that fell back to them would return a path and
// reach FAIL. FAIL returns from the test without throwing, so the handler below sees only the
// search's own error.
TEST_P(GivenFolderTest, IncompleteGivenFolderIsTheOnlyOneTried) {
    const GivenCase& c = GetParam();
    for (const char* name : {"current", "installed", "source"}) {
        putBoth(name);
    }
    for (const char* file : c.present) {
        put("given", file);
    }
    try {
        const fs::path chosen = findDataFolder(allPlaces());
        FAIL() << "the incomplete given folder was passed over for " << chosen;
    } catch (const DataFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(folder("given").string()), std::string::npos) << message;
        EXPECT_NE(message.find("--data"), std::string::npos) << message;
        for (const char* file : {scalesFileName, chordsFileName}) {
            const bool named = message.find(file) != std::string::npos;
            // Comparing with a string_view compares the text; two plain char pointers would be
            // compared by address.
            const bool isMissing = std::find(c.missing.begin(), c.missing.end(),
                                             std::string_view(file)) != c.missing.end();
            // Checks both directions: in the Chords case the message has to name the chords file
            // and must not name the scales file, which is there.
            EXPECT_EQ(named, isMissing) << file << " in: " << message;
        }
        // The folders are siblings, so none of these paths can turn up as a part of the given
        // folder's path.
        for (const char* other : {"current", "installed", "source"}) {
            EXPECT_EQ(message.find(folder(other).string()), std::string::npos)
                << "the error names a folder that was not tried: " << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Missing, GivenFolderTest,
                         testing::Values(GivenCase{"Chords", {scalesFileName}, {chordsFileName}},
                                         GivenCase{"Scales", {chordsFileName}, {scalesFileName}},
                                         GivenCase{"Both", {}, {scalesFileName, chordsFileName}}),
                         [](const testing::TestParamInfo<GivenCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DataFolderTest, GivenFolderIsTheWholeSearchOrder) {
    const std::vector<DataFolderCandidate> order = dataSearchOrder(allPlaces());
    ASSERT_EQ(order.size(), 1U);
    EXPECT_EQ(order[0].folder, folder("given"));
}

TEST_F(DataFolderTest, UnreadableFileStillChoosesItsFolder) {
    // A broken file must reach the loader, which says precisely what is wrong with it.
    put("installed", scalesFileName);
    put("installed", chordsFileName);
    // A directory under the scales file's name exists but cannot be read as a table. The installed
    // folder is sound, so a search that tried to read the files would choose that one instead.
    fs::create_directory(folder("current") / scalesFileName);
    put("current", chordsFileName);
    const fs::path chosen = findDataFolder(placesWithoutGiven());
    EXPECT_EQ(chosen, folder("current"));
    EXPECT_THROW(loadScales(chosen / scalesFileName, 5), DataFileError);
}

TEST_F(DataFolderTest, ErrorNamesEveryFolderAndTheOption) {
    // One file in one folder leaves every place incomplete, so the search has to fail after trying
    // all three.
    put("current", chordsFileName);
    try {
        findDataFolder(placesWithoutGiven());
        FAIL() << "no folder holds both files, yet one was chosen";
    } catch (const DataFileError& error) {
        const std::string message = error.what();
        for (const char* name : {"current", "installed", "source"}) {
            EXPECT_NE(message.find(folder(name).string()), std::string::npos) << name;
        }
        EXPECT_NE(message.find("--data"), std::string::npos);
        EXPECT_NE(message.find(scalesFileName), std::string::npos);
        EXPECT_NE(message.find(chordsFileName), std::string::npos);
    }
}

TEST_F(DataFolderTest, OptionalPlacesAreLeftOutWhenAbsent) {
    const DataFolderPlaces places{std::nullopt, folder("current"), folder("installed"),
                                  std::nullopt};
    const std::vector<DataFolderCandidate> order = dataSearchOrder(places);
    // Stops the test here if the size is wrong, since the lines below index the vector.
    ASSERT_EQ(order.size(), 2U);
    EXPECT_EQ(order[0].folder, folder("current"));
    EXPECT_EQ(order[1].folder, folder("installed"));
}

TEST_F(DataFolderTest, InstalledFolderLiesBesideTheProgram) {
    fs::create_directories(folder("installed") / "bin");
    // The relative path is resolved from the program's directory: installed/bin, then
    // ../share/zumbrel, gives installed/share/zumbrel. Paths compare element by element, so the
    // result may not keep the "..". The program does not lie in build-bin, which leaves the source
    // tree out.
    const DataFolderPlaces places = dataFolderPlaces(
        std::nullopt, folder("current"), folder("installed") / "bin" / "zumbrel",
        "../share/zumbrel", folder("source") / "build-bin", folder("source") / "data");
    EXPECT_EQ(places.installed, folder("installed") / "share" / "zumbrel");
    EXPECT_FALSE(places.sourceTree) << "an installed program must not read the source tree";
}

// Here the program's directory equals the build's bin directory, and that is what brings the
// source data in.
TEST_F(DataFolderTest, BuildTreeProgramAlsoSearchesTheSourceData) {
    const fs::path buildBin = folder("source") / "build" / "bin";
    fs::create_directories(buildBin);
    const DataFolderPlaces places =
        dataFolderPlaces(folder("given"), folder("current"), buildBin / "zumbrel",
                         "../share/zumbrel", buildBin, folder("source") / "data");
    ASSERT_TRUE(places.sourceTree);
    EXPECT_EQ(*places.sourceTree, folder("source") / "data");
    EXPECT_EQ(places.given, folder("given"));
    EXPECT_EQ(places.currentDirectory, folder("current"));
}

} // namespace
