/*
 * Copies the form's live state into a SceneState value and puts such a value back, so that play
 * can go on from it. scene() and restoreScene() mirror each other field by field, and a field
 * handled in just one of them would break the round trip. openScene() wraps the restore in the
 * MIDI messages that bring the sound output in line with it.
 */
#include "form/form.h"

#include <algorithm>
#include <stdexcept>

namespace zumbrel {

SceneState ZumbrelForm::scene() const {
    SceneState scene;
    scene.rasterWidth = playfield_.rasterWidth();
    scene.rasterHeight = playfield_.rasterHeight();
    scene.pixels = playfield_.pixels();
    scene.fillStyle = playfield_.fillStyle();
    scene.fillColour = playfield_.fillColour();
    scene.ballsDrawn = ballsDrawn_;
    // voices_ is used from index 1 and the scene's array from 0, so voices_[3] lands in
    // scene.voices[2].
    for (int i = 1; i <= voiceCount; ++i) {
        scene.voices[static_cast<std::size_t>(i - 1)] = voices_[static_cast<std::size_t>(i)];
    }
    scene.conductor = conductor_;
    scene.music = music_;
    scene.selectedScale = selectedOption_;
    scene.timer = timer_;
    scene.introLabel = introLabel_;
    scene.introClicks = introClicks_;
    scene.captions = captions_;
    scene.randomDraws = random_.drawCount();
    return scene;
}

void ZumbrelForm::restoreScene(const SceneState& scene) {
    // Checked before the first assignment, so a scene of another size throws with the form
    // unchanged.
    if (scene.rasterWidth != playfield_.rasterWidth() ||
        scene.rasterHeight != playfield_.rasterHeight()) {
        throw std::invalid_argument("a scene of another playfield size");
    }
    playfield_.replacePixels(scene.pixels);
    playfield_.setFillStyle(scene.fillStyle);
    playfield_.setFillColour(scene.fillColour);
    ballsDrawn_ = scene.ballsDrawn;
    for (int i = 1; i <= voiceCount; ++i) {
        voices_[static_cast<std::size_t>(i)] = scene.voices[static_cast<std::size_t>(i - 1)];
    }
    conductor_ = scene.conductor;
    music_ = scene.music;
    selectedOption_ = scene.selectedScale;
    timer_ = scene.timer;
    introLabel_ = scene.introLabel;
    introClicks_ = scene.introClicks;
    captions_ = scene.captions;
    random_.skipTo(scene.randomDraws);
    // The recorded edits belong to the raster just replaced, so undoing them here would mix two
    // pictures.
    history_.clear();
}

void ZumbrelForm::openScene(const SceneState& scene) {
    midiOut_.silenceAll();
    restoreScene(scene);
    // Comes after the restore because the programs are read from the captions that it puts back.
    sendInstruments();
}

void ZumbrelForm::sendInstruments() {
    for (int voice = 0; voice < voiceCount; ++voice) {
        // Only the value sent is clamped, not the caption: one that reads as 200 goes out as 127.
        // Voices 0 to 2 use channels 1 to 3.
        const int program = readInstrumentCaption(captions_.inst[static_cast<std::size_t>(voice)]);
        midiOut_.sendProgramChange(static_cast<std::int16_t>(std::clamp(program, 0, 127)),
                                   static_cast<std::int16_t>(voice + 1));
    }
}

} // namespace zumbrel
