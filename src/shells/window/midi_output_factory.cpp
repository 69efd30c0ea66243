#include "shells/window/midi_output_factory.h"

#include "audio/jack_driver.h"
#include "audio/live_output.h"
#include "audio/pipewire_driver.h"
#include "audio/pulse_driver.h"

namespace zumbrel {

namespace {

// Options that only a JACK client can honour: with any of them, `auto` never settles on
// PipeWire's own stream, whose place is JACK's when one runs.
bool asksForJack(const SoundOptions& options) {
    return options.clock || options.followClock || !options.midiConnect.empty() ||
           !options.autoconnect;
}

} // namespace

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
    // PipeWire's own stream has no MIDI port either. Under `auto` it comes after JACK (a JACK
    // server that runs is the user's choice) and before PulseAudio (under PipeWire that is
    // its PulseAudio service, a detour for the same server).
    const bool pipewire = options.synth && (options.audio == "pipewire" ||
                                            (options.audio == "auto" && !asksForJack(options)));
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
