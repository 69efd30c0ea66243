/*
 * Opens a file without blocking, checks its type and size on the open descriptor, then reads it to
 * the end into a buffer that may grow to one byte past the limit. A failed open, fstat or read, a
 * wrong type and an excess size are all thrown as FileReadError under the name the rules give.
 */
#include "base/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumbrel {

namespace {

// Called only after S_ISREG has failed, so the last text covers whatever the tests miss.
const char* kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe (FIFO)";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "something other than a regular file";
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    // Takes ownership of a descriptor already known to be valid; the destructor closes it without
    // a check.
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() { ::close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

std::string limitText(std::size_t limit) {
    // The division drops the remainder: a limit of 1536 bytes is shown as 1 KiB.
    return std::to_string(limit / 1024) + " KiB";
}

} // namespace

std::string readRegularFile(const std::filesystem::path& file, const FileReadRules& rules) {
    const std::string& fileName = rules.name;
    const std::size_t sizeLimit = rules.sizeLimit;
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        throw FileReadError(fileName + ": cannot be opened (" + std::strerror(errno) + ")");
    }
    const OpenFile opened(descriptor);
    struct stat status {};
    // Asks about the descriptor, not the path, so the file checked is the file read even if the
    // name is given to another meanwhile.
    if (::fstat(descriptor, &status) != 0) {
        throw FileReadError(fileName + ": cannot be read (" + std::strerror(errno) + ")");
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileReadError(fileName + ": cannot be read (it is " + kindOfFile(status.st_mode) +
                            ")");
    }
    const auto tooLarge = [&] {
        return FileReadError(fileName + ": the file is larger than " + limitText(sizeLimit) +
                             ", far too large " + rules.tooLargeFor);
    };
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > sizeLimit) {
        throw tooLarge();
    }
    // Room for the size found plus one byte, which tells whether the file grew meanwhile; a
    // growing file is read on, but never beyond one byte over the limit.
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        // With a limit of 100 and a size of 40, the buffer starts at 41 bytes, grows to 82 if the
        // file fills it, then to 101 and no further.
        if (length == text.size()) {
            if (text.size() > sizeLimit) {
                break;
            }
            text.resize(std::min(text.size() * 2, sizeLimit + 1));
        }
        const ssize_t count = ::read(descriptor, text.data() + length, text.size() - length);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileReadError(fileName + ": cannot be read (" + std::strerror(errno) + ")");
        }
        length += static_cast<std::size_t>(count);
    }
    // Catches a file that was within the limit at fstat but grew past it during the reading.
    if (length > sizeLimit) {
        throw tooLarge();
    }
    // Cuts off the unused zero bytes, the spare one included; an empty file gives an empty string.
    text.resize(length);
    return text;
}

} // namespace zumbrel
