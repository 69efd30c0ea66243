/*
 * Binds the command-line options for sound and recording to the caller's strings; a later parse
 * writes into them, so both must outlive it, and an option not given leaves its string unchanged.
 */
#include "app/window/sound_options.h"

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
}

} // namespace zumbrel
