#pragma once

#include <string>

namespace zumbrel {

// A file written whole or not at all: the contents go to a temporary file beside the target,
// which then takes the target's name in one step, so that an existing file is replaced only
// by a complete one. Opening creates the temporary file at once, which also proves early that
// the folder can be written. A file never committed leaves nothing behind.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; an error text naming the target, empty on success.
    std::string open();
    // Writes the contents and puts them in the target's place; an error text, empty on success.
    std::string commit(const std::string& contents);

    const std::string& target() const { return target_; }

private:
    void discard();

    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
};

} // namespace zumbrel
