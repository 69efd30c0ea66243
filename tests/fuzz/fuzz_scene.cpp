// libFuzzer target: the scene reader on arbitrary file contents. A refusal (SceneFileError) is
// a correct answer; a crash, a sanitizer report or a hang is a finding. A scene read is also
// written again and must read back the same.
#include "form/layout.h"
#include "playfield/playfield.h"
#include "scene/scene_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const zumbrel::SceneGeometry& playfieldGeometry() {
    static const zumbrel::SceneGeometry geometry = [] {
        const zumbrel::Rect& box = zumbrel::controlLayout("Picture1").rect;
        const zumbrel::Playfield playfield(static_cast<float>(box.width),
                                           static_cast<float>(box.height));
        return zumbrel::sceneGeometry(playfield);
    }();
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
