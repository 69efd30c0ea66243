#pragma once

#include "music/midi_backend.h"
#include "shells/window/sound_options.h"

#include <memory>
#include <string>

namespace zumbrel {

// The MIDI output the program plays through, as the options ask: the live output over JACK
// (only a server that runs already), else the built-in synthesiser through PulseAudio, else
// nothing. Which server answers is found out on the output's own thread, never here.
std::unique_ptr<MidiBackend> makeMidiOutput(const SoundOptions& options);

// Runs after the window has gone and before the process ends, so that the output can still
// play what it was last sent (the closing note-off sweep).
void letMidiOutputFinish(MidiBackend& output);

} // namespace zumbrel
