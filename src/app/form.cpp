/*
 * Sets up the form's state, starts it and joins its handlers and ball hooks to the free functions
 * that do the work. Construction sizes the playfield from the layout; formLoad then fills the
 * balls, tables and captions and opens the MIDI output. The hooks hand the form's shared music
 * state on to the note and conductor code.
 */
#include "app/form.h"

#include "controls/intro_text.h"
#include "playfield/obstacle_tools.h"

namespace zumbrel {

namespace {

const Rect& playfieldRect() {
    return controlLayout("Picture1").rect;
}

} // namespace

ZumbrelForm::ZumbrelForm(MidiBackend& midiBackend, FormHost& host,
                         std::filesystem::path dataDirectory)
    : midiBackend_(midiBackend), host_(host), dataDirectory_(std::move(dataDirectory)),
      playfield_(static_cast<float>(playfieldRect().width),
                 static_cast<float>(playfieldRect().height)),
      midiOut_(midiBackend_) {}

void ZumbrelForm::formLoad() {
    initBall(voices_[1], playfield_, random_, 50, red, 1, 90);
    initBall(voices_[2], playfield_, random_, 50, green, 2, 90);
    initBall(voices_[3], playfield_, random_, 50, cyan, 3, 90);
    initBall(conductor_, playfield_, random_, 50, white, 0, 90);
    // These values replace what initBall left, so they come after it and before the two updates,
    // which are to see 7 and 7.
    conductor_.dy = 7;
    conductor_.dx = 7;
    updateSpeeds(conductor_);
    updateSigns(conductor_);

    music_.currentScale = 1;
    // This runs the scale's Click handler while scaleTable_ still has its default contents.
    selectOption1(1);
    captions_.trans = std::string(1, '0');
    music_.pitchOffset = 0;
    music_.keyBarShift = 0;
    music_.offsetBarShift = 0;
    music_.conductorMode = ConductorMode::None;

    // Both files are read whole and checked before anything of them is used.
    const LoadedScales scales = loadScales(dataDirectory_ / scalesFileName, 5);
    scaleTable_ = scales.table;
    // Entry 0 keeps its built-in caption "Chromatic"; the file supplies names for 1 to 5.
    for (int i = 1; i <= 5; ++i) {
        captions_.option1[static_cast<std::size_t>(i)] = scales.names[static_cast<std::size_t>(i)];
    }
    chordTable_ = loadChords(dataDirectory_ / chordsFileName);

    midiOut_.openMidiOut();
    captions_.label2 = introText();
}

void ZumbrelForm::command5Click() {
    midiOut_.silenceAll();
}

void ZumbrelForm::command10Click() {
    if (ended_) {
        return;
    }
    midiOut_.silenceAll();
    // Set before the host is called, so a tick or second click arriving during endProgram returns
    // at once.
    ended_ = true;
    timer_.enabled = false;
    host_.endProgram();
}

void ZumbrelForm::picture1MouseDown(std::int16_t button, std::int16_t, float x, float y) {
    if (button == leftButton) {
        drawBlock(playfield_, random_, x, y, blockSize);
    } else {
        // Any button but the left one erases, the middle one included.
        drawEraseBox(playfield_, random_, x, y);
    }
}

void ZumbrelForm::command8Click() {
    seedBlocks(playfield_, random_);
}

void ZumbrelForm::command4Click() {
    drawBorderBlocks(playfield_, random_);
}

void ZumbrelForm::command2Click() {
    clearPlayfield(playfield_);
}

void ZumbrelForm::playBounce(Ball& ball) {
    // Unqualified, the name would find this one-argument method instead of the free function.
    zumbrel::playBounce(ball, NoteContext{music_, scaleTable_, chordTable_, midiOut_});
}

void ZumbrelForm::applyConductorHit(Ball& ball, Axis axis) {
    zumbrel::applyConductorHit(ball, axis, music_.conductorMode, playfield_.width(),
                               playfield_.height(), *this);
}

void ZumbrelForm::showVolume(const Ball& ball) {
    // Channels 1 to 3 map to captions 0 to 2; at() throws std::out_of_range for any other channel.
    captions_.vol.at(static_cast<std::size_t>(ball.channel - 1)) = std::to_string(ball.volume);
}

float ZumbrelForm::barWidth(std::string_view name, int index) {
    return static_cast<float>(controlLayout(name, index).rect.width);
}

float ZumbrelForm::barHeight(std::string_view name) {
    return static_cast<float>(controlLayout(name).rect.height);
}

} // namespace zumbrel
