/*
 * Brings the form to its starting state in two stages. The constructor keeps its collaborators and
 * sizes the playfield from the layout table; load() then sets up the balls, the musical state, the
 * scale and chord tables, the MIDI output and the introduction.
 */
#include "form/form.h"

#include "form/intro_text.h"

namespace zumbrel {

namespace {

const Rect& playfieldRect() {
    return controlLayout(ControlId::playfield).rect;
}

} // namespace

// midiOut_ is built from the member midiBackend_, so the class must declare midiBackend_ first:
// declaration order decides, not the order of this list.
ZumbrelForm::ZumbrelForm(MidiBackend& midiBackend, FormHost& host,
                         std::filesystem::path dataDirectory)
    : midiBackend_(midiBackend), host_(host), dataDirectory_(std::move(dataDirectory)),
      playfield_(static_cast<float>(playfieldRect().width),
                 static_cast<float>(playfieldRect().height)),
      midiOut_(midiBackend_) {}

void ZumbrelForm::load() {
    initBall(voices_[1], playfield_, random_, 50, red, 1, 90);
    initBall(voices_[2], playfield_, random_, 50, green, 2, 90);
    initBall(voices_[3], playfield_, random_, 50, cyan, 3, 90);
    initBall(conductor_, playfield_, random_, 50, white, 0, 90);
    conductor_.dy = 7;
    conductor_.dx = 7;
    updateSpeeds(conductor_);
    updateSigns(conductor_);

    music_.currentScale = 1;
    chooseScale(1);
    captions_.trans = std::string(1, '0');
    music_.pitchOffset = 0;
    music_.keyBarShift = 0;
    music_.offsetBarShift = 0;
    music_.conductorMode = ConductorMode::None;

    // Both files are read whole and checked before anything of them is used.
    const LoadedScales scales = loadScales(dataDirectory_ / scalesFileName, 5);
    scaleTable_ = scales.table;
    // Names and option captions are both indexed by scale number, 1 to 5; element 0 is not touched
    // here.
    for (int i = 1; i <= 5; ++i) {
        captions_.option1[static_cast<std::size_t>(i)] = scales.names[static_cast<std::size_t>(i)];
    }
    chordTable_ = loadChords(dataDirectory_ / chordsFileName);

    // Opened after both tables have loaded, so an exception from either leaves the output
    // unopened.
    midiOut_.openMidiOut();
    captions_.label2 = introText();
}

} // namespace zumbrel
