/*
 * Declares the sound options on a command-line parser and judges combinations that parsing alone
 * lets through. Parsing writes straight into the caller's SoundOptions, which must therefore
 * outlive it, and an option that is not given leaves its default there. needsJack and
 * soundOptionsProblem read the struct once it is filled.
 */
#include "shells/window/sound_options.h"

#include <CLI/CLI.hpp>

namespace zumbrel {

void addSoundFontOption(CLI::App& app, std::string& soundFont) {
    app.add_option("--soundfont", soundFont,
                   "play with this SoundFont (SF2 or SF3) instead of the General MIDI default")
        ->type_name("FILE");
}

void addSoundOptions(CLI::App& app, SoundOptions& options) {
    app.add_option("--record", options.recordFile,
                   "write every message of the session to this Standard MIDI File when it ends")
        ->type_name("FILE.mid");
    addSoundFontOption(app, options.soundFont);
    app.add_option("--audio", options.audio,
                   "where the sound goes: jack (a JACK server that runs already), pulse, pipewire, "
                   "none, or auto (JACK when a server runs, else PipeWire's own stream when a "
                   "PipeWire server answers, else PulseAudio; with an option that only JACK "
                   "honours, JACK else PulseAudio)")
        ->type_name("auto|pulse|pipewire|jack|none")
        ->check(CLI::IsMember({"auto", "pulse", "pipewire", "jack", "none"}));
    // The field starts true and the flag turns it off, so a callback writes false where a plain
    // flag would store true. It holds options by reference and runs during parsing.
    app.add_flag_callback(
        "--no-autoconnect", [&options] { options.autoconnect = false; },
        "JACK: leave the audio ports unconnected");
    app.add_option("--midi-connect", options.midiConnect,
                   "JACK: connect the MIDI output port midi_out to this JACK port")
        ->type_name("PORT");
    app.add_flag_callback(
        "--no-synth", [&options] { options.synth = false; },
        "mute the built-in synthesiser (no SoundFont is loaded): only midi_out plays");
    app.add_flag("--clock", options.clock,
                 "JACK: send MIDI clock, Start and Stop on midi_out at the toy's tempo");
    // A value outside 1 to 8 fails the parse. The check's own description is emptied because the
    // type name already shows the range in the help.
    app.add_option("--ticks-per-beat", options.ticksPerBeat,
                   "how many ticks make a beat, for the MIDI clock and shared tempo (default 4: a "
                   "tick is a sixteenth note)")
        ->type_name("1-8")
        ->check(CLI::Range(1, 8).description(""));
    app.add_flag("--follow-clock", options.followClock,
                 "JACK: follow the MIDI clock, Start, Continue and Stop that come in on the port "
                 "midi_in (a beat of --ticks-per-beat ticks); the tempo strip has no effect");
}

// With every default this is false: autoconnect counts only once it is switched off.
bool needsJack(const SoundOptions& options) {
    return options.clock || options.followClock || !options.midiConnect.empty() ||
           !options.autoconnect || options.controllerGiven;
}

// --follow-clock passes with --audio auto, and needsJack is true for that pair.
std::string soundOptionsProblem(const SoundOptions& options) {
    if (options.followClock &&
        (options.audio == "pulse" || options.audio == "pipewire" || options.audio == "none")) {
        return "--follow-clock needs JACK, and --audio " + options.audio + " has no MIDI input";
    }
    return {};
}

} // namespace zumbrel
