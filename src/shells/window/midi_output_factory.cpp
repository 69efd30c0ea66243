#include "shells/window/midi_output_factory.h"

#include "audio/fluid_synth_output.h"
#include "audio/jack_output.h"

#include <iostream>

namespace zumbrel {

std::unique_ptr<MidiBackend> makeMidiOutput(const SoundOptions& options) {
    if (options.audio == "none") {
        return std::make_unique<NullMidiBackend>();
    }
    if (options.audio == "jack" || options.audio == "auto") {
        auto jack = std::make_unique<JackOutput>(JackOptions{options.soundFont, options.synth,
                                                             options.autoconnect,
                                                             options.midiConnect, options.clock});
        if (jack->connect()) {
            return jack;
        }
        if (options.audio == "jack") {
            std::cerr << "no JACK server: playing silently" << std::endl;
            return std::make_unique<NullMidiBackend>();
        }
    }
    if (!options.synth) {
        // Without JACK there is no MIDI port: muting the synthesiser leaves nothing to hear.
        return std::make_unique<NullMidiBackend>();
    }
    return std::make_unique<FluidSynthOutput>(options.soundFont);
}

void letMidiOutputFinish(MidiBackend& output) {
    // The synthesiser renders on its own thread: give it the moment it needs to play the
    // closing sweep, so that no note is cut off mid-sound or left ringing by the exit.
    output.drain();
}

} // namespace zumbrel
