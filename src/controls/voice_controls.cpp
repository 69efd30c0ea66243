/*
 * Applies clicks on the per-voice control arrays, where the index picks the ball, the MIDI channel
 * and the caption. Speed, volume, fade, solo and chord mode are set on the ball, while a program
 * goes straight out as a MIDI message. The instrument, solo and chord handlers read the old
 * caption to find the new value, so those texts are state as well as display.
 */
#include "app/form.h"

#include "playfield/number_rules.h"

#include <charconv>
#include <cmath>

namespace zumbrel {

namespace {

// The speed bars give 5 to 125 twips per tick across their width.
float speedFromBar(float x, float width) {
    // On a bar 200 wide, x = 50 gives 5 + 30 = 35.
    return 5.0f + 120.0f * x / width;
}

// A bar value from 0 to 126: the floor of 127 x / W.
std::int16_t barValue127(float x, float width) {
    // On a bar 254 wide, x = 253 gives floor(126.5) = 126; only x equal to the width would reach
    // 127.
    return static_cast<std::int16_t>(std::floor(127.0f * x / width));
}

// The instrument label's caption is the only record of a voice's program.
int readInstrumentCaption(const std::string& caption) {
    std::size_t start = caption.find_first_not_of(' ');
    int value = 0;
    if (start != std::string::npos) {
        std::from_chars(caption.data() + start, caption.data() + caption.size(), value);
    }
    return value;
}

std::int16_t channelOfControl(int index) {
    // Controls count from 0 and channels from 1, so control 0 plays on channel 1.
    return static_cast<std::int16_t>(index + 1);
}

} // namespace

void ZumbrelForm::picture2MouseDown(int index, std::int16_t, std::int16_t, float x, float) {
    setBallSpeed(voiceForControl(index), speedFromBar(x, barWidth("Picture2", index)));
}

void ZumbrelForm::picture3MouseDown(int index, std::int16_t, std::int16_t, float x, float) {
    const std::int16_t program = barValue127(x, barWidth("Picture3", index));
    midiOut_.sendProgramChange(program, channelOfControl(index));
    // Must follow the program sent, since instMouseDown takes its next step from this number.
    captions_.inst.at(static_cast<std::size_t>(index)) = std::to_string(program);
}

void ZumbrelForm::instMouseDown(int index, std::int16_t button, std::int16_t, float, float) {
    std::string& caption = captions_.inst.at(static_cast<std::size_t>(index));
    int value = readInstrumentCaption(caption);
    if (button == rightButton) {
        ++value;
    } else if (button == leftButton) {
        --value;
    }
    // Steps stop at the ends of MIDI's program range: a right click at 127 sends 127 again.
    if (value > 127) {
        value = 127;
    }
    if (value < 0) {
        value = 0;
    }
    caption = std::to_string(value);
    midiOut_.sendProgramChange(static_cast<std::int16_t>(value), channelOfControl(index));
}

void ZumbrelForm::picture4MouseDown(int index, std::int16_t, std::int16_t, float x, float) {
    Ball& ball = voiceForControl(index);
    ball.volume = barValue127(x, barWidth("Picture4", index));
    // Clears the direction volMouseDown set, so that no fade is left pending on the volume just
    // picked.
    ball.fadeStep = 0;
    captions_.vol.at(static_cast<std::size_t>(index)) = std::to_string(ball.volume);
}

void ZumbrelForm::volMouseDown(int index, std::int16_t button, std::int16_t, float, float) {
    // The left button stores 1, which the control hints call a fade out; any other button stores
    // -1, a fade in.
    voiceForControl(index).fadeStep = button == leftButton ? 1 : -1;
}

void ZumbrelForm::command3Click(int index) {
    std::string& caption = captions_.command3.at(static_cast<std::size_t>(index));
    // Any text other than "Poly" counts as solo, so the click then goes back to Poly.
    const bool toSolo = caption == "Poly";
    caption = toSolo ? "Solo" : "Poly";
    voiceForControl(index).solo = toSolo ? 1 : 0;
}

void ZumbrelForm::command7Click(int index) {
    std::string& caption = captions_.command7.at(static_cast<std::size_t>(index));
    // Compares with the exact word written below; changing only one of the two would leave the
    // button stuck.
    const bool toChord = caption == "Note";
    caption = toChord ? "Chord" : "Note";
    voiceForControl(index).chordMode = toChord ? 1 : 0;
}

} // namespace zumbrel
