/*
 * Builds a JSON snapshot of the form by reading its accessors, changing nothing. The balls,
 * captions and music, playfield and label values are gathered into a single object.
 */
#include "shells/script/state_dump.h"

#include "scene/state_json.h"

namespace zumbrel::script {

using Json = nlohmann::ordered_json;

Json stateToJson(const ZumbrelForm& form) {
    Json balls = Json::array();
    // Voices are numbered from 1. The conductor is appended after them, so it is the last element
    // of the array, at index voiceCount.
    for (int number = 1; number <= ZumbrelForm::voiceCount; ++number) {
        balls.push_back(ballToJson(form.voice(number)));
    }
    balls.push_back(ballToJson(form.conductor()));

    const MusicState& music = form.music();
    const Playfield& playfield = form.playfield();
    const IntroLabelState& label = form.introLabel();
    // An ordered_json keeps its keys as listed, so moving an entry changes the dumped text. Enums
    // are written as their integer values, so renumbering one changes it too.
    return Json{
        {"balls", std::move(balls)},
        {"currentScale", music.currentScale},
        {"keyShift", music.keyShift},
        {"pitchOffset", music.pitchOffset},
        {"keyBarShift", music.keyBarShift},
        {"offsetBarShift", music.offsetBarShift},
        {"conductorMode", static_cast<int>(music.conductorMode)},
        {"introClicks", form.introClicks()},
        {"timer", Json{{"enabled", form.timer().enabled}, {"interval", form.timer().interval}}},
        {"fillStyle", static_cast<int>(playfield.fillStyle())},
        {"fillColour", playfield.fillColour()},
        {"label2Visible", label.visible},
        {"label2Alignment", label.alignment == TextAlignment::Centre ? "centre" : "left"},
        {"label2FontPoints", label.fontPoints},
        {"selectedScale", form.selectedScale()},
        {"captions", captionsToJson(form.captions())},
    };
}

} // namespace zumbrel::script
