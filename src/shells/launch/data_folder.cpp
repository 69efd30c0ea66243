/*
 * Chooses the folder the data files are read from. dataFolderPlaces works out the candidates,
 * dataSearchOrder ranks them with a reason for each, and findDataFolder returns the first that
 * holds both files. When none does, the reasons go into the DataFileError that lists the folders
 * tried. A folder given with --data skips the search and is checked alone.
 */
#include "shells/launch/data_folder.h"

#include "music/tables.h"

#include <string>

namespace zumbrel {

namespace {

// The data files the folder lacks. Existence is enough: a file that is there but unusable
// gets its own precise error when it is read, rather than being skipped for an older copy
// elsewhere.
std::vector<const char*> missingDataFiles(const std::filesystem::path& folder) {
    std::vector<const char*> missing;
    for (const char* name : {scalesFileName, chordsFileName}) {
        // With an error code, a folder that cannot be looked into counts as lacking the file
        // instead of ending the search with an exception.
        std::error_code ignored;
        if (!std::filesystem::exists(folder / name, ignored)) {
            missing.push_back(name);
        }
    }
    return missing;
}

bool holdsDataFiles(const std::filesystem::path& folder) {
    return missingDataFiles(folder).empty();
}

// A folder named on the command line is the only one tried: the tables must be the ones
// asked for, never a copy found elsewhere.
std::filesystem::path checkGivenFolder(const std::filesystem::path& given) {
    const std::vector<const char*> missing = missingDataFiles(given);
    if (missing.empty()) {
        return given;
    }
    std::string lacks = missing[0];
    // missingDataFiles looks for two names, so `missing` holds one or two here. A third data file
    // would need a longer list than this joins.
    if (missing.size() > 1) {
        lacks += std::string(" and ") + missing[1];
    }
    throw DataFileError("The folder given with --data, " + given.string() + ", lacks " + lacks +
                        ".");
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // equivalent() compares the folders on disk, not their spelling, so a path through a symbolic
    // link still matches. A folder that does not exist gives an error and counts as different.
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

} // namespace

std::vector<DataFolderCandidate> dataSearchOrder(const DataFolderPlaces& places) {
    if (places.given) {
        return {{*places.given, "given with --data"}};
    }
    std::vector<DataFolderCandidate> order;
    order.push_back({places.currentDirectory, "current directory"});
    order.push_back({places.installed, "installed data"});
    if (places.sourceTree) {
        order.push_back({*places.sourceTree, "source tree"});
    }
    return order;
}

std::filesystem::path findDataFolder(const DataFolderPlaces& places) {
    if (places.given) {
        return checkGivenFolder(*places.given);
    }
    const std::vector<DataFolderCandidate> order = dataSearchOrder(places);
    for (const DataFolderCandidate& candidate : order) {
        // Both files must lie in the same folder: one that holds only the scales is passed over,
        // so tables from two places are never mixed.
        if (holdsDataFiles(candidate.folder)) {
            return candidate.folder;
        }
    }
    std::string message = std::string("Cannot find ") + scalesFileName + " and " + chordsFileName +
                          " together in any of these folders:\n";
    for (const DataFolderCandidate& candidate : order) {
        message += "  " + candidate.folder.string() + " (" + candidate.reason + ")\n";
    }
    message += "Name the folder that holds them with --data DIR.";
    throw DataFileError(message);
}

DataFolderPlaces dataFolderPlaces(std::optional<std::filesystem::path> given,
                                  const std::filesystem::path& currentDirectory,
                                  const std::filesystem::path& executable,
                                  const std::filesystem::path& installedFromBin,
                                  const std::filesystem::path& buildBin,
                                  const std::filesystem::path& sourceData) {
    const std::filesystem::path programFolder = executable.parent_path();
    DataFolderPlaces places;
    places.given = std::move(given);
    places.currentDirectory = currentDirectory;
    // This works on the text of the path alone: a program in /opt/toy/bin with "../share/toy"
    // gives /opt/toy/share/toy, whether or not that folder exists.
    places.installed = (programFolder / installedFromBin).lexically_normal();
    // The source tree is a candidate only for a program that runs from the build folder, so a copy
    // installed elsewhere does not pick up its files.
    if (!buildBin.empty() && sameFolder(programFolder, buildBin)) {
        places.sourceTree = sourceData;
    }
    return places;
}

} // namespace zumbrel
