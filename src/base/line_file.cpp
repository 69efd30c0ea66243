/*
 * Sends each line through writeAll with its line break attached, on a descriptor kept from
 * create() until destruction. The first failure is stored and turns every later line away.
 */
#include "base/line_file.h"

#include "base/descriptor_io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zumbrel {

LineFile::LineFile(std::filesystem::path file) : file_(std::move(file)) {}

LineFile::~LineFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::string LineFile::create() {
    // The process's umask narrows 0666, so a mask of 022 gives 0644.
    descriptor_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor_ < 0) {
        return "cannot create '" + file_.string() + "': " + std::strerror(errno);
    }
    return {};
}

bool LineFile::writeLine(std::string_view text) {
    if (descriptor_ < 0 || failed()) {
        return false;
    }
    // Joined first, so that text and break can go out in a single write.
    std::string line(text);
    line += '\n';
    if (!writeAll(descriptor_, line)) {
        // A write of nothing sets no error number of its own.
        failure_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

} // namespace zumbrel
