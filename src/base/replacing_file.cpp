/*
 * Fills a temporary file made by mkstemp, syncs and closes it, then renames it over the target.
 * The descriptor and the temporary name record what is still pending: commit() opens by itself
 * when nothing is open, and discard() releases both after a failed commit, before a new open() and
 * at destruction.
 */
#include "base/replacing_file.h"

#include "base/descriptor_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumbrel {

namespace {

std::string describe(const std::string& what, const std::string& file, int error) {
    return what + " '" + file + "': " + std::strerror(error);
}

} // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

std::string ReplacingFile::open() {
    discard();
    const std::filesystem::path target(target_);
    std::error_code error;
    // Found here rather than at the rename, after all the work is done. A target that does not
    // exist yet gives false and passes.
    if (std::filesystem::is_directory(target, error)) {
        return describe("cannot write", target_, EISDIR);
    }
    // Hidden and beside the target: the final rename then stays on one file system.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict inside libstdc++ for
    // "." + std::string.
    std::string hiddenName = ".";
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    const std::string pattern = (folder / hiddenName).string();
    // mkstemp overwrites the six X's in place, so it needs a writable copy that ends in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor_ = ::mkstemp(name.data());
    if (descriptor_ < 0) {
        return describe("cannot write", target_, errno);
    }
    temporary_ = name.data();
    // mkstemp makes the file private; the recording gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor_, 0666 & ~mask);
    return {};
}

std::string ReplacingFile::commit(const std::string& contents) {
    if (descriptor_ < 0) {
        if (std::string error = open(); !error.empty()) {
            return error;
        }
    }
    // Synced before the rename, so that the target's name does not move to contents still waiting
    // in memory. A failed write skips the sync.
    const bool written = writeAll(descriptor_, contents) && ::fsync(descriptor_) == 0;
    // Saved at once, because close() and the unlink in discard() can change errno.
    const int writeError = errno;
    const bool closed = ::close(descriptor_) == 0;
    // Reset even when close() failed: a second close could hit a number that another file has been
    // given since.
    descriptor_ = -1;
    if (!written || !closed) {
        discard();
        return describe("cannot write", target_, written ? EIO : writeError);
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int renameError = errno;
        discard();
        return describe("cannot replace", target_, renameError);
    }
    // After the rename this name is no longer ours, so the destructor must not unlink it.
    temporary_.clear();
    return {};
}

void ReplacingFile::discard() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace zumbrel
