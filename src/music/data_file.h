#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zumbrel {

// A data file that cannot be used; the message names the file, the record and the item.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Far above any real table (the shipped ones are a few kilobytes), low enough that a wrong file
// is refused before it takes noticeable time or memory.
inline constexpr std::size_t dataFileSizeLimit = 1024 * 1024;

// The whole text of a data file. Only a regular file of at most `dataFileSizeLimit` bytes is
// read; a named pipe, a device or a directory is refused without waiting on it. Throws
// DataFileError naming the file and what is wrong with it.
std::string readDataFile(const std::filesystem::path& file);

} // namespace zumbrel
