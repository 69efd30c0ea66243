// zumbrel-script: runs the toy without a window or sound device on a virtual clock, driven by
// a script of clicks, mouse presses and waits, and prints what it sends and what it shows.

#include "audio/synth_engine.h"
#include "form/form.h"
#include "music/midi_file_writer.h"
#include "music/note_tracker.h"
#include "music/tables.h"
#include "shells/launch/command_line.h"
#include "shells/script/script_midi_backend.h"
#include "shells/script/script_runner.h"
#include "shells/script/virtual_timer.h"
#include "shells/script/wav_renderer.h"

#include <fstream>
#include <iostream>
#include <optional>

namespace {

constexpr int exitDataFileError = 1;
constexpr int exitRunError = 2;

struct Options {
    zumbrel::CommonOptions common;
    std::string script = "-";
    std::string midiFile;
    std::string wavFile;
    std::string soundFont;
};

class ScriptHost final : public zumbrel::FormHost {
public:
    void endProgram() override {}
};

// Writes the files asked for on the command line; false after reporting a failure.
bool writeOutputFiles(const Options& options, const zumbrel::script::ScriptMidiBackend& midi,
                      std::int64_t endTime) {
    using namespace zumbrel::script;
    if (!options.midiFile.empty()) {
        // The file ends with every note closed: Poly notes are never released by the toy.
        if (const std::string error = zumbrel::writeMidiFile(
                zumbrel::withNotesClosed(midi.messages(), endTime), options.midiFile);
            !error.empty()) {
            std::cerr << "--mid: " << error << '\n';
            return false;
        }
    }
    if (!options.wavFile.empty()) {
        if (const std::string error =
                renderWav(midi.messages(), endTime, options.wavFile, options.soundFont);
            !error.empty()) {
            std::cerr << "--wav: " << error << '\n';
            return false;
        }
    }
    return true;
}

int runProgram(const Options& options) {
    using namespace zumbrel;
    using namespace zumbrel::script;

    if (!options.soundFont.empty()) {
        if (const std::string problem = soundFontProblem(options.soundFont); !problem.empty()) {
            std::cerr << "--soundfont: " << problem << '\n';
            return exitRunError;
        }
    }

    std::ifstream scriptFile;
    if (options.script != "-") {
        scriptFile.open(options.script);
        if (!scriptFile) {
            std::cerr << "cannot open script '" << options.script << "'\n";
            return exitRunError;
        }
    }
    std::istream& script = options.script == "-" ? std::cin : scriptFile;

    const bool keepMessages = !options.midiFile.empty() || !options.wavFile.empty();
    ScriptMidiBackend midi(std::cout, keepMessages);
    ScriptHost host;
    std::filesystem::path dataFolder;
    try {
        dataFolder = findDataFolderOfThisProgram(options.common);
    } catch (const DataFileError& error) {
        std::cerr << error.what() << '\n';
        return exitDataFileError;
    }
    ZumbrelForm form(midi, host, dataFolder);
    try {
        form.load();
    } catch (const DataFileError& error) {
        std::cerr << error.what() << '\n';
        return exitDataFileError;
    }

    VirtualTimer timer(form.timer(), [&form] { form.tick(); });
    midi.setClock(timer);
    ScriptRunner runner(form, timer, std::cout);
    const RunResult result = runner.run(script);
    std::cout.flush();
    if (result.outcome == RunOutcome::Failed) {
        std::cerr << "line " << result.failedLine << ": " << result.error << '\n';
        return exitRunError;
    }
    return writeOutputFiles(options, midi, timer.now()) ? 0 : exitRunError;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);

    Options options;
    CLI::App app{"Runs Zumbrel headless on a virtual clock, driven by a script.", "zumbrel-script"};
    zumbrel::addCommonOptions(app, options.common);
    app.add_option("SCRIPT", options.script, "script file; standard input when absent or '-'");
    app.add_option("--mid", options.midiFile, "write the MIDI messages as a Standard MIDI File");
    app.add_option("--wav", options.wavFile,
                   "render the performance through the built-in synthesiser to a WAV file");
    app.add_option("--soundfont", options.soundFont,
                   "render the WAV file with this SoundFont (SF2 or SF3) instead of the default")
        ->type_name("FILE");
    if (const std::optional<int> status =
            zumbrel::parseCommandLine(app, argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    return runProgram(options);
}
