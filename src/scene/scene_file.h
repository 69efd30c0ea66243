#pragma once

#include "form/scene_state.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zumbrel {

inline constexpr std::string_view sceneFileSuffix = ".zumbrel";
inline constexpr int sceneVersion = 1;
// Far above the largest scene (a field painted all over is a few hundred kilobytes), low
// enough that a wrong file is refused before it takes noticeable time or memory.
inline constexpr std::size_t sceneFileSizeLimit = 8 * 1024 * 1024;
// Far beyond any session of clicks; the sequence is put in place by drawing it again.
inline constexpr std::uint64_t mostRandomDraws = 100'000'000;

// A scene that cannot be opened; the message names the file and the field or line.
class SceneFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a scene must fit: the playfield's raster in pixels and its size in twips.
struct SceneGeometry {
    int rasterWidth = 0;
    int rasterHeight = 0;
    int widthTwips = 0;
    int heightTwips = 0;
};

SceneGeometry sceneGeometry(const Playfield& playfield);
// The geometry of the playfield as the window lays it out.
SceneGeometry laidOutSceneGeometry();

// The scene as the text of a scene file: pretty-printed JSON, keys in a fixed order, the same
// in every locale, ending in a line break.
std::string encodeScene(const SceneState& scene);

// The scene a file's text holds, every field checked. Throws SceneFileError with a message
// that starts with `fileName`.
SceneState decodeScene(std::string_view text, const SceneGeometry& geometry,
                       const std::string& fileName);

// Reads a scene file: a regular file of at most sceneFileSizeLimit bytes.
SceneState readSceneFile(const std::filesystem::path& file, const SceneGeometry& geometry);

// Writes a scene file through a temporary file beside it; an error text, empty on success.
std::string writeSceneFile(const std::filesystem::path& file, const SceneState& scene);

} // namespace zumbrel
