#include "app/window/midi_output_factory.h"

#include "music/synth/fluid_synth_output.h"

namespace zumbrel {

std::unique_ptr<MidiBackend> makeMidiOutput(const std::string& soundFont) {
    return std::make_unique<FluidSynthOutput>(soundFont);
}

void letMidiOutputFinish(MidiBackend& output) {
    // The synthesiser renders on its own thread: give it the moment it needs to play the
    // closing sweep, so that no note is cut off mid-sound or left ringing by the exit.
    output.drain();
}

} // namespace zumbrel
