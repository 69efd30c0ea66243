/*
 * Reads a table's text and rethrows FileReadError as DataFileError with its message, sparing
 * callers the reader's own type.
 */
#include "music/data_file.h"

#include "base/regular_file.h"

namespace zumbrel {

std::string readDataFile(const std::filesystem::path& file) {
    try {
        return readRegularFile(file, {file.filename().string(), dataFileSizeLimit, "for a table"});
    } catch (const FileReadError& error) {
        throw DataFileError(error.what());
    }
}

} // namespace zumbrel
