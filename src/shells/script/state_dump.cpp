#include "shells/script/state_dump.h"

namespace zumbrel::script {

namespace {

using Json = nlohmann::ordered_json;

Json ballToJson(const Ball& ball) {
    return Json{{"x", ball.x},
                {"y", ball.y},
                {"dx", ball.dx},
                {"dy", ball.dy},
                {"radius", ball.radius},
                {"colour", ball.colour},
                {"signX", ball.signX},
                {"signY", ball.signY},
                {"speedX", ball.speedX},
                {"speedY", ball.speedY},
                {"probeStepX", ball.probeStepX},
                {"probeStepY", ball.probeStepY},
                {"channel", ball.channel},
                {"volume", ball.volume},
                {"fadeStep", ball.fadeStep},
                {"solo", ball.solo},
                {"lastNote", ball.lastNote},
                {"chordMode", ball.chordMode},
                {"filled", ball.filled},
                {"fillColour", ball.fillColour}};
}

Json captionsToJson(const FormCaptions& captions) {
    Json json = Json::object();
    for (const CaptionField& field : captionFields(captions)) {
        const std::string name(field.control);
        if (field.isArray) {
            json[name] = std::vector<std::string>(field.texts.begin(), field.texts.end());
        } else {
            json[name] = field.texts.front();
        }
    }
    return json;
}

} // namespace

Json stateToJson(const ZumbrelForm& form) {
    Json balls = Json::array();
    for (int number = 1; number <= ZumbrelForm::voiceCount; ++number) {
        balls.push_back(ballToJson(form.voice(number)));
    }
    balls.push_back(ballToJson(form.conductor()));

    const MusicState& music = form.music();
    const Playfield& playfield = form.playfield();
    const IntroLabelState& label = form.introLabel();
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
