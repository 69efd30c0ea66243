/*
 * Carries scenes between memory, JSON text and disk. Reading loads the text, parses it and hands
 * the JSON to sceneFromJson; file, syntax and field errors are each caught at their own step and
 * rethrown as SceneFileError. Writing encodes the scene and passes it to a ReplacingFile, and
 * reports failure through a returned text.
 */
#include "scene/scene_file.h"

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "form/layout.h"
#include "music/tables.h"
#include "scene/scene_json.h"

#include <algorithm>

namespace zumbrel {

namespace {

// "line L, column C" of a byte position counted from 1, as an editor shows it.
std::string lineAndColumn(std::string_view text, std::size_t byte) {
    const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const std::string_view before = text.substr(0, end);
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = end - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own reason, without its error number and position.
std::string parseReason(const std::string& message) {
    // The library's message puts its reason after "column N: ". If that wording is not found, the
    // whole message is kept.
    const std::size_t column = message.find("column ");
    const std::size_t reason =
        column == std::string::npos ? std::string::npos : message.find(": ", column);
    return reason == std::string::npos ? message : message.substr(reason + 2);
}

// Where the number the parser could not hold stands, and the number: its message quotes it
// but gives no place.
std::string numberTooLarge(std::string_view text, const std::string& message) {
    const std::size_t open = message.find('\'');
    const std::size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
    if (close == std::string::npos) {
        return "a number too large to read";
    }
    const std::string number = message.substr(open + 1, close - open - 1);
    // This finds the first place where the same characters occur. The offset counts from 0 and
    // lineAndColumn from 1, hence the + 1.
    const std::size_t at = text.find(number);
    const std::string place =
        at == std::string_view::npos ? "" : lineAndColumn(text, at + 1) + ": ";
    return place + "the number " + number + " is too large to read";
}

} // namespace

SceneGeometry sceneGeometry(const Playfield& playfield) {
    return {playfield.rasterWidth(), playfield.rasterHeight(), static_cast<int>(playfield.width()),
            static_cast<int>(playfield.height())};
}

SceneGeometry laidOutSceneGeometry() {
    const Rect& box = controlLayout(ControlId::playfield).rect;
    // A temporary Playfield is built so that these numbers come from the same calculation as those
    // of a live one.
    return sceneGeometry(Playfield(static_cast<float>(box.width), static_cast<float>(box.height)));
}

std::string encodeScene(const SceneState& scene) {
    return sceneToJson(scene).dump(2) + "\n";
}

SceneState decodeScene(std::string_view text, const SceneGeometry& geometry,
                       const std::string& fileName) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw SceneFileError(fileName + ": " + lineAndColumn(text, error.byte) +
                             ": not a scene file, or an incomplete one (" +
                             parseReason(error.what()) + ")");
    } catch (const nlohmann::json::out_of_range& error) {
        throw SceneFileError(fileName + ": " + numberTooLarge(text, error.what()));
    }
    try {
        return sceneFromJson(json, geometry);
    } catch (const FieldError& error) {
        // The FieldError text already starts with the field's path, so the result reads like
        // "name: balls[2].volume: problem".
        throw SceneFileError(fileName + ": " + error.what());
    }
}

SceneState readSceneFile(const std::filesystem::path& file, const SceneGeometry& geometry) {
    std::string text;
    try {
        text = readRegularFile(file, {file.string(), sceneFileSizeLimit, "for a scene"});
    } catch (const FileReadError& error) {
        throw SceneFileError(error.what());
    }
    return decodeScene(text, geometry, file.string());
}

std::string writeSceneFile(const std::filesystem::path& file, const SceneState& scene) {
    ReplacingFile replacing(file.string());
    // Nothing is encoded or committed unless open() succeeded; its error text goes to the caller
    // unchanged.
    if (std::string error = replacing.open(); !error.empty()) {
        return error;
    }
    return replacing.commit(encodeScene(scene));
}

} // namespace zumbrel
