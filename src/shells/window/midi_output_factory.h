#pragma once

#include "base/message_inbox.h"
#include "music/midi_backend.h"
#include "shells/window/sound_options.h"
#include "time/clock_inbox.h"

#include <memory>
#include <string>

namespace zumbrel {

// The MIDI output the program plays through, as the options ask: the live output over JACK
// (only a server that runs already), else the built-in synthesiser through PipeWire's own
// stream (unless an option needs JACK), else through PulseAudio, else nothing. Which server answers
// is found out on the output's own thread, never here. With `clockIn`, the JACK client also has a
// MIDI input port whose clock messages go there; with `controlIn`, that port's channel
// messages go there, and with `controlOut` a port of its own, control_out, sends what that
// inbox holds.
std::unique_ptr<MidiBackend> makeMidiOutput(const SoundOptions& options,
                                            ClockInbox* clockIn = nullptr,
                                            MidiMessageInbox* controlIn = nullptr,
                                            MidiMessageInbox* controlOut = nullptr);

// Runs after the window has gone and before the process ends, so that the output can still
// play what it was last sent (the closing note-off sweep).
void letMidiOutputFinish(MidiBackend& output);

} // namespace zumbrel
