#include "app/window/midi_output_factory.h"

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

void letMidiOutputFinish(MidiBackend&) {
    // Nothing to wait for yet: every message has been handed over by the time the window goes.
}

} // namespace zumbrel
