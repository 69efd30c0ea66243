#include "shells/window/midi_output_factory.h"

#include "audio/jack_driver.h"
#include "audio/live_output.h"
#include "audio/pipewire_driver.h"
#include "audio/pulse_driver.h"

namespace zumbrel {

std::unique_ptr<MidiBackend> makeMidiOutput(const SoundOptions& options, ClockInbox* clockIn,
                                            MidiMessageInbox* controlIn,
                                            MidiMessageInbox* controlOut) {
    if (options.audio == "none") {
        return std::make_unique<NullMidiBackend>();
    }
    const bool jack = options.audio == "jack" || options.audio == "auto";
    // Without JACK there is no MIDI port: muting the synthesiser leaves nothing to hear.
    const bool pulse = options.synth && (options.audio == "pulse" || options.audio == "auto");
    std::vector<std::unique_ptr<AudioDriver>> drivers;
    // PipeWire's own stream has no MIDI port either: `auto` plays through it when a PipeWire
    // server answers and no JACK server does, unless an option asks for what only JACK gives;
    // then it keeps to PulseAudio (under PipeWire, its PulseAudio service).
    const bool pipewire = options.synth && (options.audio == "pipewire" ||
                                            (options.audio == "auto" && !needsJack(options)));
    if (jack) {
        drivers.push_back(std::make_unique<JackDriver>(
            JackPorts{options.autoconnect, options.midiConnect, clockIn, controlIn, controlOut}));
    }
    if (pipewire) {
        drivers.push_back(std::make_unique<PipeWireDriver>());
    }
    if (pulse) {
        drivers.push_back(std::make_unique<PulseDriver>());
    }
    if (drivers.empty()) {
        return std::make_unique<NullMidiBackend>();
    }
    LiveOutputOptions live{options.soundFont, options.synth, options.clock};
    live.ticksPerBeat = options.ticksPerBeat;
    if (options.audio == "pipewire") {
        live.noServerLine = "no PipeWire server: playing silently";
    } else if (!pulse) {
        live.noServerLine = "no JACK server: playing silently";
    }
    return std::make_unique<LiveOutput>(std::move(drivers), std::move(live));
}

void letMidiOutputFinish(MidiBackend& output) {
    // The synthesiser renders on its own thread: give it the moment it needs to play the
    // closing sweep, so that no note is cut off mid-sound or left ringing by the exit.
    output.drain();
}

} // namespace zumbrel
