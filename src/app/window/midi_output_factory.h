#pragma once

#include "music/midi_backend.h"

#include <memory>
#include <string>

namespace zumbrel {

// The MIDI output the program plays through: the built-in synthesiser with the given
// SoundFont, or with the default one when the name is empty.
std::unique_ptr<MidiBackend> makeMidiOutput(const std::string& soundFont);

// Runs after the window has gone and before the process ends, so that the output can still
// play what it was last sent (the closing note-off sweep).
void letMidiOutputFinish(MidiBackend& output);

} // namespace zumbrel
