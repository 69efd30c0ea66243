#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zumbrel {

// The folders that may hold "scales.dat" and "chords.dat", in the order they are searched. A
// folder named on the command line is the only one searched.
struct DataFolderPlaces {
    std::optional<std::filesystem::path> given; // named on the command line
    std::filesystem::path currentDirectory;
    std::filesystem::path installed; // <prefix>/share/zumbrel beside the installed program
    std::optional<std::filesystem::path> sourceTree; // data/ of the sources, for a build-tree run
};

// One folder to search and why it is searched, for the error that lists them.
struct DataFolderCandidate {
    std::filesystem::path folder;
    const char* reason;
};

// The given folder alone when there is one; otherwise the current directory, the installed
// data and the source tree.
std::vector<DataFolderCandidate> dataSearchOrder(const DataFolderPlaces& places);

// The first folder that holds both data files, so the two always come from the same place.
// Throws DataFileError naming the given folder and the file it lacks, or, without one, every
// folder searched and the --data option.
std::filesystem::path findDataFolder(const DataFolderPlaces& places);

// Where a program at `executable` looks: the installed data folder lies at
// `installedFromBin` relative to the program's folder; a program whose folder is `buildBin`
// also looks in `sourceData`.
DataFolderPlaces dataFolderPlaces(std::optional<std::filesystem::path> given,
                                  const std::filesystem::path& currentDirectory,
                                  const std::filesystem::path& executable,
                                  const std::filesystem::path& installedFromBin,
                                  const std::filesystem::path& buildBin,
                                  const std::filesystem::path& sourceData);

} // namespace zumbrel
