#include "app/window/midi_output_factory.h"
#include "app/window/quit_signals.h"
#include "app/window/sound_options.h"
#include "app/window/zumbrel_window.h"
#include "music/midi_file_writer.h"
#include "music/replacing_file.h"
#include "music/session_recorder.h"
#include "music/synth/synth_engine.h"
#include "music/tables.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>
#include <optional>

namespace {

constexpr int exitUsageError = 2;

// A data file that cannot be used ends the program before the window is shown.
int reportDataFileError(const zumbrel::DataFileError& error, zumbrel::QuitSignals& quitSignals) {
    std::cerr << error.what() << std::endl;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zumbrel"),
                    QString::fromStdString(error.what()), QMessageBox::Ok);
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &box, &QMessageBox::reject);
    box.exec();
    return 1;
}

// Runs the window until the session ends; the output may still be playing its last sounds.
int runWindow(zumbrel::MidiBackend& midiOutput, zumbrel::QuitSignals& quitSignals) {
    zumbrel::ZumbrelWindow window(midiOutput);
    try {
        window.load();
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error, quitSignals);
    }
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &window,
                     &zumbrel::ZumbrelWindow::sayByeBye);
    window.show();
    return QApplication::exec();
}

// Runs the window with every message also kept, and writes them out when the session has
// ended cleanly (every way out of the window comes back here). The file is created first, so
// that a folder that cannot be written is found before the window opens.
int runRecordedWindow(zumbrel::MidiBackend& midiOutput, zumbrel::QuitSignals& quitSignals,
                      const std::string& recordFile) {
    zumbrel::ReplacingFile file(recordFile);
    if (const std::string error = file.open(); !error.empty()) {
        std::cerr << "zumbrel: --record: " << error << std::endl;
        return exitUsageError;
    }
    zumbrel::SessionRecorder recorder(midiOutput);
    const int status = runWindow(recorder, quitSignals);
    if (status != 0) {
        return status;
    }
    std::string error;
    const std::string contents = zumbrel::encodeMidiFile(recorder.closedRecording(), error);
    if (error.empty()) {
        error = file.commit(contents);
    }
    if (!error.empty()) {
        std::cerr << "zumbrel: --record: " << error << std::endl;
        return 1;
    }
    return 0;
}

// Empty when the program goes on; otherwise its exit status.
std::optional<int> parseCommandLine(int argc, char* argv[], zumbrel::SoundOptions& options) {
    CLI::App commandLine{"Zumbrel: a sound toy of bouncing balls that play notes.", "zumbrel"};
    zumbrel::addSoundOptions(commandLine, options);
    try {
        commandLine.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = commandLine.exit(error);
        return status == 0 ? 0 : exitUsageError;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    zumbrel::SoundOptions options;
    if (const std::optional<int> status = parseCommandLine(argc, argv, options)) {
        return *status;
    }
    if (!options.soundFont.empty()) {
        if (const std::string problem = zumbrel::soundFontProblem(options.soundFont);
            !problem.empty()) {
            std::cerr << "zumbrel: --soundfont: " << problem << std::endl;
            return exitUsageError;
        }
    }
    // The toolkit sees no arguments: the command line is the program's alone.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    zumbrel::QuitSignals quitSignals;
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput = zumbrel::makeMidiOutput(options);
    const int status = options.recordFile.empty()
                           ? runWindow(*midiOutput, quitSignals)
                           : runRecordedWindow(*midiOutput, quitSignals, options.recordFile);
    zumbrel::letMidiOutputFinish(*midiOutput);
    return status;
}
