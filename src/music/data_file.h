#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace zumbrel {

// Far above any real table (the shipped ones are a few kilobytes), low enough that a wrong file
// is refused before it takes noticeable time or memory.
inline constexpr std::size_t dataFileSizeLimit = 1024 * 1024;

// The whole text of a data file. Only a regular file of at most `dataFileSizeLimit` bytes is
// read; a named pipe, a device or a directory is refused without waiting on it. Throws
// DataFileError naming the file and what is wrong with it.
std::string readDataFile(const std::filesystem::path& file);

struct FileReadRules {
    std::string name;          // how messages name the file
    std::size_t sizeLimit = 0; // bytes
    std::string tooLargeFor;   // ends "the file is larger than N KiB, far too large ..."
};

// The same for any small file the program reads whole, under the given rules.
std::string readRegularFile(const std::filesystem::path& file, const FileReadRules& rules);

} // namespace zumbrel
