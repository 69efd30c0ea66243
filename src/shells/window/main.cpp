#include "audio/synth_engine.h"
#include "music/midi_file_writer.h"
#include "music/replacing_file.h"
#include "music/session_recorder.h"
#include "music/tables.h"
#include "shells/launch/command_line.h"
#include "shells/window/desktop_identity.h"
#include "shells/window/display_check.h"
#include "shells/window/midi_output_factory.h"
#include "shells/window/quit_signals.h"
#include "shells/window/sound_options.h"
#include "shells/window/zumbrel_window.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>
#include <optional>

namespace {

constexpr int exitUsageError = 2;

// A data file that cannot be used ends the program before the window is shown.
int reportDataFileError(const zumbrel::DataFileError& error) {
    std::cerr << error.what() << std::endl;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zumbrel"),
                    QString::fromStdString(error.what()), QMessageBox::Ok);
    const zumbrel::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &box, &QMessageBox::reject);
    box.exec();
    return 1;
}

// Runs the window until the session ends; the output may still be playing its last sounds.
int runWindow(zumbrel::MidiBackend& midiOutput, const zumbrel::CommonOptions& options) {
    // Until start-up is over, SIGTERM and SIGINT end the process at once: nothing has sounded
    // yet, so there is nothing to silence.
    std::filesystem::path dataFolder;
    try {
        dataFolder = zumbrel::findDataFolderOfThisProgram(options);
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error);
    }
    zumbrel::ZumbrelWindow window(midiOutput, dataFolder);
    try {
        window.load();
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error);
    }
    const zumbrel::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &window,
                     &zumbrel::ZumbrelWindow::sayByeBye);
    window.show();
    return QApplication::exec();
}

// Runs the window with every message also kept, and writes them out when the session has
// ended cleanly (every way out of the window comes back here). The file is created first, so
// that a folder that cannot be written is found before the window opens.
int runRecordedWindow(zumbrel::MidiBackend& midiOutput, const zumbrel::CommonOptions& options,
                      const std::string& recordFile) {
    zumbrel::ReplacingFile file(recordFile);
    if (const std::string error = file.open(); !error.empty()) {
        std::cerr << "zumbrel: --record: " << error << std::endl;
        return exitUsageError;
    }
    zumbrel::SessionRecorder recorder(midiOutput);
    const int status = runWindow(recorder, options);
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

// A SoundFont given on the command line that cannot be played ends the program before its
// window opens; empty when the program goes on.
std::optional<int> checkSoundFont(const std::string& soundFont) {
    if (soundFont.empty()) {
        return std::nullopt;
    }
    if (const std::string problem = zumbrel::soundFontProblem(soundFont); !problem.empty()) {
        std::cerr << "zumbrel: --soundfont: " << problem << std::endl;
        return exitUsageError;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    zumbrel::endAtOnceOnQuitSignals();
    zumbrel::CommonOptions options;
    zumbrel::SoundOptions sound;
    CLI::App commandLine{"Zumbrel: a sound toy of bouncing balls that play notes.", "zumbrel"};
    zumbrel::addCommonOptions(commandLine, options);
    zumbrel::addSoundOptions(commandLine, sound);
    if (const std::optional<int> status =
            zumbrel::parseCommandLine(commandLine, argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    if (const std::optional<int> status = checkSoundFont(sound.soundFont)) {
        return *status;
    }
    if (!zumbrel::displayAvailable()) {
        std::cerr << zumbrel::noDisplayMessage << std::endl;
        return 1;
    }

    // The toolkit sees no arguments: the command line is the program's alone, and the
    // toolkit's own settings come from its environment variables.
    zumbrel::reportUnreachableDisplay();
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    zumbrel::endDisplayWatch();
    zumbrel::presentAsDesktopApplication();
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput = zumbrel::makeMidiOutput(sound);
    const int status = sound.recordFile.empty()
                           ? runWindow(*midiOutput, options)
                           : runRecordedWindow(*midiOutput, options, sound.recordFile);
    zumbrel::letMidiOutputFinish(*midiOutput);
    return status;
}
