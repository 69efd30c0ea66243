// libFuzzer target: the scene reader on arbitrary file contents. A refusal (SceneFileError) is
// a correct answer; a crash, a sanitizer report or a hang is a finding. A scene read is also
// written again and must read back the same.
#include "scene/scene_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const zumbrel::SceneGeometry& playfieldGeometry() {
    static const zumbrel::SceneGeometry geometry = zumbrel::laidOutSceneGeometry();
    return geometry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const zumbrel::SceneState scene =
            zumbrel::decodeScene(text, playfieldGeometry(), "fuzz.zumbrel");
        const std::string written = zumbrel::encodeScene(scene);
        if (zumbrel::decodeScene(written, playfieldGeometry(), "again.zumbrel") != scene) {
            std::abort();
        }
    } catch (const zumbrel::SceneFileError&) {
    }
    return 0;
}
