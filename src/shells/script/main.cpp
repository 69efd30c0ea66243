// zumbrel-script: runs the toy without a window or sound device on a virtual clock, driven by
// a script of clicks, mouse presses and waits, and prints what it sends and what it shows.

#include "audio/synth_engine.h"
#include "music/midi_file_writer.h"
#include "music/note_tracker.h"
#include "music/tables.h"
#include "scene/journal.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "shells/launch/command_line.h"
#include "shells/script/journal_replay.h"
#include "shells/script/script_midi_backend.h"
#include "shells/script/script_runner.h"
#include "shells/script/wav_renderer.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <optional>

namespace {

// Exit status when the data files cannot be used; a failing sound font, script, journal or output
// file gives exitRunError.
constexpr int exitDataFileError = 1;
constexpr int exitRunError = 2;

struct Options {
    zumbrel::CommonOptions common;
    // A dash stands for standard input; the file names below stay empty unless given, and empty
    // means not asked for.
    std::string script = "-";
    std::string replayFile;
    std::string midiFile;
    std::string wavFile;
    std::string soundFont;
};

// Writes the files asked for on the command line; false after reporting a failure.
bool writeOutputFiles(const Options& options, const zumbrel::script::ScriptMidiBackend& midi,
                      std::int64_t endTime) {
    using namespace zumbrel::script;
    // The MIDI file comes first, and a failure there returns at once, so no WAV file is rendered
    // after it.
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
        // The WAV file gets the messages as they were sent, without the closing of notes done for
        // the MIDI file.
        if (const std::string error =
                renderWav(midi.messages(), endTime, options.wavFile, options.soundFont);
            !error.empty()) {
            std::cerr << "--wav: " << error << '\n';
            return false;
        }
    }
    return true;
}

// The session after start-up on the driver's MIDI output and virtual clock; nothing when the
// data files cannot be used, which has been reported.
std::unique_ptr<zumbrel::Session> startSession(const Options& options, zumbrel::MidiBackend& midi,
                                               const zumbrel::SteppedClock& clock) {
    using namespace zumbrel;
    // The try block covers both finding the folder and loading from it, so either failure ends in
    // the same message and a null session. Exceptions of other types pass through to the caller.
    try {
        auto session = std::make_unique<Session>(midi, findDataFolderOfThisProgram(options.common),
                                                 clock.source());
        session->setVoiceChannels(options.common.voiceChannels);
        session->load();
        return session;
    } catch (const DataFileError& error) {
        std::cerr << error.what() << '\n';
        return nullptr;
    }
}

// Plays a window session's journal back on virtual time and writes its files.
int replayJournal(const Options& options) {
    using namespace zumbrel;
    using namespace zumbrel::script;
    // Messages are kept only when an output file will need them after the run; otherwise they are
    // just printed.
    const bool keepMessages = !options.midiFile.empty() || !options.wavFile.empty();
    // The clock and the MIDI output are declared before the session built on them, so they are
    // destroyed after it.
    SteppedClock clock;
    ScriptMidiBackend midi(std::cout, keepMessages, clock.source());
    const std::unique_ptr<Session> session = startSession(options, midi, clock);
    if (!session) {
        return exitDataFileError;
    }
    // The reader takes the geometry of the session's playfield, so the session has to be started
    // before the journal is opened.
    JournalReader reader(options.replayFile, sceneGeometry(session->form().playfield()));
    JournalReplay replay(*session, clock);
    try {
        replay.run(reader);
    } catch (const SceneFileError& error) {
        // Flushing first puts the output printed so far ahead of the error text when both streams
        // go to the same place.
        std::cout.flush();
        std::cerr << "--replay: " << error.what() << '\n';
        return exitRunError;
    }
    std::cout.flush();
    if (reader.truncated()) {
        std::cerr << "--replay: " << options.replayFile << ": the last line was cut short; "
                  << "replayed up to line " << reader.lineNumber() - 1 << '\n';
    }
    return writeOutputFiles(options, midi, replay.endTime()) ? 0 : exitRunError;
}

int runProgram(const Options& options) {
    using namespace zumbrel;
    using namespace zumbrel::script;

    // The sound font is checked before anything is played, so a bad file fails at once instead of
    // after a long run. This happens even when no WAV file was asked for.
    if (!options.soundFont.empty()) {
        if (const std::string problem = soundFontProblem(options.soundFont); !problem.empty()) {
            std::cerr << "--soundfont: " << problem << '\n';
            return exitRunError;
        }
    }

    if (!options.replayFile.empty()) {
        return replayJournal(options);
    }

    // Declared outside the branch because the stream reference below may refer to it for the rest
    // of the function.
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
    SteppedClock clock;
    ScriptMidiBackend midi(std::cout, keepMessages, clock.source());
    const std::unique_ptr<Session> session = startSession(options, midi, clock);
    if (!session) {
        return exitDataFileError;
    }
    ScriptRunner runner(*session, clock, std::cout);
    const RunResult result = runner.run(script);
    std::cout.flush();
    // A failed script writes no output files, though what it printed before the failing line stays
    // printed.
    if (result.outcome == RunOutcome::Failed) {
        std::cerr << "line " << result.failedLine << ": " << result.error << '\n';
        return exitRunError;
    }
    // The performance ends where the virtual clock stands after the script, so a wait at the end
    // lengthens the output files.
    return writeOutputFiles(options, midi, virtualMilliseconds(clock.now())) ? 0 : exitRunError;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before any input or output on the standard streams.
    std::ios::sync_with_stdio(false);

    Options options;
    CLI::App app{"Runs Zumbrel headless on a virtual clock, driven by a script.", "zumbrel-script"};
    zumbrel::addCommonOptions(app, options.common);
    auto* script =
        app.add_option("SCRIPT", options.script, "script file; standard input when absent or '-'");
    // Excluding the positional script makes the parser refuse a command line with both, so
    // runProgram() never has to choose between them.
    app.add_option("--replay", options.replayFile,
                   "play a journal written by 'zumbrel --journal' back, instead of a script")
        ->type_name("JOURNAL")
        ->excludes(script);
    app.add_option("--mid", options.midiFile, "write the MIDI messages as a Standard MIDI File");
    app.add_option("--wav", options.wavFile,
                   "render the performance through the built-in synthesiser to a WAV file");
    app.add_option("--soundfont", options.soundFont,
                   "render the WAV file with this SoundFont (SF2 or SF3) instead of the default")
        ->type_name("FILE");
    // A status means the program ends here with that value; the options are used only when there
    // is none.
    if (const std::optional<int> status =
            zumbrel::parseCommandLine(app, argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    return runProgram(options);
}
