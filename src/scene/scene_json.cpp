/*
 * Turns a complete scene into one JSON object and builds a scene back from such an object. Reading
 * starts with checkFormat, so a foreign or newer file is refused before its other fields are
 * judged. After that a helper reads one section at a time through a JsonFields, which carries the
 * path that error messages name. The SceneGeometry passed in comes from the running program and
 * decides which raster size and ball positions are acceptable. The scene is built in a local, so a
 * FieldError leaves the caller without a half-read one.
 */
#include "scene/scene_json.h"

#include "playfield/colour.h"
#include "scene/raster_rows.h"

namespace zumbrel {

namespace {

constexpr std::string_view sceneFormatName = "zumbrel-scene";
constexpr std::int32_t longestInterval = 60'000;

// The flat pixel buffer goes out as a palette and rows. The encoder's result is a local used for
// nothing else, so both lists are moved into the JSON rather than copied.
OrderedJson playfieldToJson(const SceneState& scene) {
    RasterRows raster = encodeRasterRows(scene.pixels, scene.rasterWidth);
    return OrderedJson{
        {"width", scene.rasterWidth},
        {"height", scene.rasterHeight},
        {"fillStyle", scene.fillStyle == FillStyle::Solid ? "solid" : "transparent"},
        {"fillColour", scene.fillColour},
        {"ballsDrawn", scene.ballsDrawn},
        {"palette", std::move(raster.palette)},
        {"rows", std::move(raster.rows)},
    };
}

// The views returned point into the strings of the JSON document, so that document must outlive
// them. `size` is handed to fields.array, while `maxSize` is a ceiling checked here, before memory
// is reserved for the list.
std::vector<std::string_view> texts(const JsonFields& fields, std::string_view key,
                                    std::size_t size, std::size_t maxSize) {
    const auto& list = fields.array(key, size);
    if (list.size() > maxSize) {
        throw FieldError(fields.pathOf(key), "holds " + std::to_string(list.size()) +
                                                 " entries, more than the " +
                                                 std::to_string(maxSize) + " it can have");
    }
    std::vector<std::string_view> result;
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) {
            throw FieldError(fields.pathOf(key, i), "must be text, not " + shownValue(list[i]));
        }
        // get_ref yields the string held in the document. A get<std::string>() would make a
        // temporary here and leave the view dangling.
        result.emplace_back(list[i].get_ref<const std::string&>());
    }
    return result;
}

void readPlayfield(const JsonFields& fields, const SceneGeometry& geometry, SceneState& scene) {
    const auto width = fields.integer("width", 0, INT32_MAX);
    const auto height = fields.integer("height", 0, INT32_MAX);
    // The stored size must equal the geometry's exactly; nothing is scaled or cropped. Since this
    // comes before the pixel count is worked out, the limit below follows from the geometry and
    // not from a number in the file.
    if (width != geometry.rasterWidth || height != geometry.rasterHeight) {
        throw FieldError(fields.path(), "the raster is " + std::to_string(width) + " x " +
                                            std::to_string(height) +
                                            " pixels, but this playfield's is " +
                                            std::to_string(geometry.rasterWidth) + " x " +
                                            std::to_string(geometry.rasterHeight));
    }
    scene.rasterWidth = geometry.rasterWidth;
    scene.rasterHeight = geometry.rasterHeight;
    // word gives the index of the text it matched, so 0 means "solid". Reordering the list would
    // swap the meanings without a compile error.
    scene.fillStyle = fields.word("fillStyle", {"solid", "transparent"}) == 0
                          ? FillStyle::Solid
                          : FillStyle::Transparent;
    scene.fillColour = static_cast<Colour>(fields.integer("fillColour", 0, largestColour));
    scene.ballsDrawn = fields.boolean("ballsDrawn");
    const auto pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The palette's length is not known beforehand, so 0 is passed as its size and the pixel count
    // caps it: a raster of 4 x 3 pixels cannot use more than 12 colours.
    const auto palette = texts(fields, "palette", 0, pixelCount);
    // One text for each line of pixels.
    const auto rows = texts(fields, "rows", static_cast<std::size_t>(height), pixelCount);
    scene.pixels = decodeRasterRows(palette, rows, geometry.rasterWidth, fields.path());
}

void readIntroLabel(const JsonFields& fields, SceneState& scene) {
    scene.introClicks = static_cast<std::int16_t>(fields.integer("clicks", 0, 4));
    scene.introLabel.visible = fields.boolean("visible");
    // As with the fill style, index 0 is the first word listed, "left".
    scene.introLabel.alignment = fields.word("alignment", {"left", "centre"}) == 0
                                     ? TextAlignment::Left
                                     : TextAlignment::Centre;
    scene.introLabel.fontPoints = fields.real("fontPoints", 1.0, 100.0);
}

void readMusic(const JsonFields& fields, SceneState& scene) {
    // The four shifts share one range, the one the key and offset bars are scaled for: from 12
    // down to 12 - 24 = -12.
    const auto shift = [&](std::string_view key) {
        return static_cast<std::int16_t>(fields.integer(key, -12, 12));
    };
    scene.music.currentScale = static_cast<std::int16_t>(fields.integer("currentScale", 0, 5));
    scene.music.keyShift = shift("keyShift");
    scene.music.pitchOffset = shift("pitchOffset");
    scene.music.keyBarShift = shift("keyBarShift");
    scene.music.offsetBarShift = shift("offsetBarShift");
    // A cast to an enumeration checks nothing, so the range has to be enforced on the number
    // first.
    scene.music.conductorMode = static_cast<ConductorMode>(fields.integer("conductorMode", 0, 4));
}

// The list holds the three voices first and the conductor last, the order in which sceneToJson
// pushes them. Entry 0 must be on channel 1, entry 2 on channel 3 and the conductor on 0, so
// records in the wrong order are refused.
void readBalls(const JsonFields& fields, const SceneGeometry& geometry, SceneState& scene) {
    const auto& balls = fields.array("balls", 4);
    const BallBounds bounds{geometry.widthTwips, geometry.heightTwips};
    for (std::size_t i = 0; i < 3; ++i) {
        scene.voices[i] = ballFromJson(JsonFields(balls[i], fields.pathOf("balls", i)), bounds,
                                       static_cast<std::int16_t>(i + 1));
    }
    scene.conductor = ballFromJson(JsonFields(balls[3], fields.pathOf("balls", 3)), bounds, 0);
}

void checkFormat(const JsonFields& fields) {
    const auto& format = fields.value("format");
    // The type is tested first because get_ref throws the JSON library's own type error on
    // anything but a string, and that would not name the field as FieldError does.
    if (!format.is_string() || format.get_ref<const std::string&>() != sceneFormatName) {
        throw FieldError("format", "must be \"" + std::string(sceneFormatName) + "\", not " +
                                       shownValue(format) + ": this is not a Zumbrel scene");
    }
    const auto& version = fields.value("version");
    if (!version.is_number_integer() || version.get<std::int64_t>() < 1) {
        throw FieldError("version", "must be a whole number from 1, not " + shownValue(version));
    }
    // Versions from 1 up to sceneVersion pass. Raising sceneVersion therefore still lets older
    // files through, and the readers below must cope with them.
    if (version.get<std::int64_t>() > sceneVersion) {
        throw FieldError("version", "the scene is of version " + shownValue(version) +
                                        ", written by a later Zumbrel; this one reads version " +
                                        std::to_string(sceneVersion));
    }
}

} // namespace

OrderedJson sceneToJson(const SceneState& scene) {
    OrderedJson balls = OrderedJson::array();
    for (const Ball& voice : scene.voices) {
        balls.push_back(ballToJson(voice));
    }
    balls.push_back(ballToJson(scene.conductor));
    const MusicState& music = scene.music;
    // The JSON library makes an object of a braced list when its entries are all pairs that begin
    // with a text, which is why the nested sections need their double braces.
    return OrderedJson{
        {"format", sceneFormatName},
        {"version", sceneVersion},
        {"randomDraws", scene.randomDraws},
        {"timer", {{"enabled", scene.timer.enabled}, {"interval", scene.timer.interval}}},
        {"music",
         {{"currentScale", music.currentScale},
          {"keyShift", music.keyShift},
          {"pitchOffset", music.pitchOffset},
          {"keyBarShift", music.keyBarShift},
          {"offsetBarShift", music.offsetBarShift},
          {"conductorMode", static_cast<int>(music.conductorMode)}}},
        {"selectedScale", scene.selectedScale},
        {"introLabel",
         {{"clicks", scene.introClicks},
          {"visible", scene.introLabel.visible},
          {"alignment", scene.introLabel.alignment == TextAlignment::Centre ? "centre" : "left"},
          {"fontPoints", scene.introLabel.fontPoints}}},
        {"captions", captionsToJson(scene.captions)},
        {"balls", std::move(balls)},
        {"playfield", playfieldToJson(scene)},
    };
}

SceneState sceneFromJson(const nlohmann::json& json, const SceneGeometry& geometry) {
    // The empty path marks the root, so paths in error messages start at the top-level key.
    const JsonFields fields(json, "");
    checkFormat(fields);
    SceneState scene;
    // The range starts at 0, so the change to an unsigned type keeps the value.
    scene.randomDraws =
        static_cast<std::uint64_t>(fields.integer("randomDraws", 0, mostRandomDraws));
    const JsonFields timer = fields.object("timer");
    scene.timer.enabled = timer.boolean("enabled");
    scene.timer.interval = static_cast<std::int32_t>(timer.integer("interval", 0, longestInterval));
    readMusic(fields.object("music"), scene);
    scene.selectedScale = static_cast<int>(fields.integer("selectedScale", 0, 5));
    readIntroLabel(fields.object("introLabel"), scene);
    scene.captions = captionsFromJson(fields.object("captions"));
    // The balls are a list directly under the root, so this takes the root's fields, unlike the
    // sections held in objects of their own.
    readBalls(fields, geometry, scene);
    readPlayfield(fields.object("playfield"), geometry, scene);
    return scene;
}

} // namespace zumbrel
