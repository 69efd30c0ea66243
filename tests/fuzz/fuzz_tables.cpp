// libFuzzer target: the scale and chord loaders on arbitrary file contents. A refusal
// (DataFileError) is a correct answer; a crash, a sanitizer report or a hang is a finding.
#include "music/tables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a regular file without touching the disk.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size)
        : descriptor_(::memfd_create("fuzz-table", MFD_CLOEXEC)) {
        std::size_t written = 0;
        while (descriptor_ >= 0 && written < size) {
            const ssize_t count = ::write(descriptor_, data + written, size - written);
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
    }
    ~MemoryFile() { ::close(descriptor_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

private:
    int descriptor_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryFile file(data, size);
    try {
        const zumbrel::LoadedScales scales = zumbrel::loadScales(file.path(), 5);
        (void)scales;
    } catch (const zumbrel::DataFileError&) {
    }
    try {
        const zumbrel::ChordTable chords = zumbrel::loadChords(file.path());
        (void)chords;
    } catch (const zumbrel::DataFileError&) {
    }
    return 0;
}
