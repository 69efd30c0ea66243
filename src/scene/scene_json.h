#pragma once

#include "form/scene_state.h"
#include "scene/json_fields.h"
#include "scene/scene_file.h"
#include "scene/state_json.h"

namespace zumbrel {

// The scene as a JSON object, keys in the file's order ("format" and "version" first).
OrderedJson sceneToJson(const SceneState& scene);
// The scene a JSON object holds; throws FieldError naming the field that is wrong.
SceneState sceneFromJson(const nlohmann::json& json, const SceneGeometry& geometry);

} // namespace zumbrel
