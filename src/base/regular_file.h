#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zumbrel {

// A small file that the program reads whole could not be read; the message names the file as
// the rules say and what is wrong with it.
class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FileReadRules {
    std::string name;          // how messages name the file
    std::size_t sizeLimit = 0; // bytes
    std::string tooLargeFor;   // ends "the file is larger than N KiB, far too large ..."
};

// The whole text of a small file the program reads at once. Only a regular file of at most
// `rules.sizeLimit` bytes is read; a named pipe, a device or a directory is refused without
// waiting on it. Throws FileReadError.
std::string readRegularFile(const std::filesystem::path& file, const FileReadRules& rules);

} // namespace zumbrel
