#include "shells/window/midi_output_factory.h"

#ifdef ZUMBREL_WITH_SYNTH
#include "music/fluid_synth_output.h"
#endif

namespace zumbrel {

std::unique_ptr<MidiBackend> makeMidiOutput() {
#ifdef ZUMBREL_WITH_SYNTH
    return std::make_unique<FluidSynthOutput>();
#else
    return std::make_unique<NullMidiBackend>();
#endif
}

void letMidiOutputFinish([[maybe_unused]] MidiBackend& output) {
#ifdef ZUMBREL_WITH_SYNTH
    // The synthesiser renders on its own thread: give it the moment it needs to play the
    // closing sweep, so that no note is cut off mid-sound or left ringing by the exit.
    if (auto* synth = dynamic_cast<FluidSynthOutput*>(&output)) {
        synth->drain();
    }
#endif
}

} // namespace zumbrel
