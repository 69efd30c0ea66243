#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zumbrel {

// A text file written a line at a time, each line handed to the system at once, so that a
// program that ends without warning keeps every line written before. After a line fails, the
// file takes no more.
class LineFile {
public:
    explicit LineFile(std::filesystem::path file);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Creates the file, or empties it; an error text naming it, empty on success.
    std::string create();
    // Writes `text` and a line break; false when the line did not go out (nothing was created,
    // or this or an earlier line failed).
    bool writeLine(std::string_view text);

    bool failed() const { return failure_ != 0; }
    // The error number of the line that failed, 0 while none has.
    int failure() const { return failure_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
    int failure_ = 0;
};

} // namespace zumbrel
