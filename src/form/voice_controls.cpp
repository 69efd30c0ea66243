/*
 * Turns presses on a voice's controls into changes to its ball, its captions and its MIDI program.
 * Bars map the press position linearly across their width, while buttons step or toggle. Some
 * captions double as state: the program number and both toggles are read back from their text, so
 * rewording one changes behaviour. Voice numbers count from 0 here.
 */
#include "form/form.h"

#include "playfield/number_rules.h"

#include <cmath>

namespace zumbrel {

namespace {

// The speed bars give 5 to 125 twips per tick across their width.
float speedFromBar(float x, float width) {
    // Halfway across gives 5 + 60 = 65.
    return 5.0f + 120.0f * x / width;
}

// A bar value from 0 to 126: the floor of 127 x / W.
std::int16_t barValue127(float x, float width) {
    // A press at 635 on a bar 1270 wide gives floor(63.5) = 63.
    return static_cast<std::int16_t>(std::floor(127.0f * x / width));
}

std::int16_t channelOfControl(int voice) {
    return static_cast<std::int16_t>(voice + 1);
}

} // namespace

void ZumbrelForm::setVoiceSpeed(int voice, Press press) {
    setBallSpeed(voiceForControl(voice),
                 speedFromBar(press.x, barWidth(ControlId::voiceSpeed, voice)));
}

void ZumbrelForm::setVoiceProgram(int voice, Press press) {
    const std::int16_t program = barValue127(press.x, barWidth(ControlId::voiceInstrument, voice));
    midiOut_.sendProgramChange(program, channelOfControl(voice));
    captions_.inst.at(static_cast<std::size_t>(voice)) = std::to_string(program);
}

void ZumbrelForm::stepVoiceProgram(int voice, Press press) {
    std::string& caption = captions_.inst.at(static_cast<std::size_t>(voice));
    // Stepping starts from the number shown, so it carries on from a program chosen on the bar. A
    // button other than left or right leaves the number alone but still sends it again.
    int value = readInstrumentCaption(caption);
    if (press.button == rightButton) {
        ++value;
    } else if (press.button == leftButton) {
        --value;
    }
    if (value > 127) {
        value = 127;
    }
    if (value < 0) {
        value = 0;
    }
    caption = std::to_string(value);
    midiOut_.sendProgramChange(static_cast<std::int16_t>(value), channelOfControl(voice));
}

void ZumbrelForm::setVoiceVolume(int voice, Press press) {
    Ball& ball = voiceForControl(voice);
    ball.volume = barValue127(press.x, barWidth(ControlId::voiceVolume, voice));
    // Clears the step that startFade sets, so that a fade under way does not carry on from the
    // chosen volume.
    ball.fadeStep = 0;
    captions_.vol.at(static_cast<std::size_t>(voice)) = std::to_string(ball.volume);
}

void ZumbrelForm::startFade(int voice, Press press) {
    // Any button but the left gives -1, the middle one included.
    voiceForControl(voice).fadeStep = press.button == leftButton ? 1 : -1;
}

void ZumbrelForm::toggleSolo(int voice) {
    std::string& caption = captions_.command3.at(static_cast<std::size_t>(voice));
    // Any text other than "Poly" counts as solo and goes back to "Poly" with the flag at 0, so
    // caption and flag agree after each press.
    const bool toSolo = caption == "Poly";
    caption = toSolo ? "Solo" : "Poly";
    voiceForControl(voice).solo = toSolo ? 1 : 0;
}

void ZumbrelForm::toggleChord(int voice) {
    std::string& caption = captions_.command7.at(static_cast<std::size_t>(voice));
    // Works as toggleSolo does, with "Note" as the text that stands for the flag at 0.
    const bool toChord = caption == "Note";
    caption = toChord ? "Chord" : "Note";
    voiceForControl(voice).chordMode = toChord ? 1 : 0;
}

} // namespace zumbrel
