#pragma once

#include <string>

namespace CLI {
class App;
}

namespace zumbrel {

// The window program's options for where its sound goes and what it keeps of it.
struct SoundOptions {
    std::string recordFile;     // empty: no recording
    std::string soundFont;      // empty: the first default that loads
    std::string audio = "auto"; // auto, pulse, pipewire, jack or none
    bool autoconnect = true;
    std::string midiConnect;
    bool synth = true;
    bool clock = false;
    int ticksPerBeat = 4; // a tick is a sixteenth note by default
    bool followClock = false;
    bool controllerGiven = false; // --controller: bindings of a MIDI controller on midi_in
};

void addSoundOptions(CLI::App& app, SoundOptions& options);

// Whether an option asks for what only JACK gives: a MIDI port (the clock sent or followed, a
// connection of midi_out, a controller) or JACK's own audio ports. `--audio auto` then keeps to
// JACK (else PulseAudio) and leaves PipeWire's own stream out.
bool needsJack(const SoundOptions& options);

// What is wrong with options that each parse but do not go together; empty when nothing is.
std::string soundOptionsProblem(const SoundOptions& options);

// The SoundFont option alone, which the script driver shares.
void addSoundFontOption(CLI::App& app, std::string& soundFont);

} // namespace zumbrel
