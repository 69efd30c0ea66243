#include "music/tables.h"
#include "shells/launch/command_line.h"
#include "shells/window/desktop_identity.h"
#include "shells/window/midi_output_factory.h"
#include "shells/window/quit_signals.h"
#include "shells/window/zumbrel_window.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace {

// A data file that cannot be used ends the program before the window is shown.
int reportDataFileError(const zumbrel::DataFileError& error, zumbrel::QuitSignals& quitSignals) {
    std::cerr << error.what() << std::endl;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zumbrel"),
                    QString::fromStdString(error.what()), QMessageBox::Ok);
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &box, &QMessageBox::reject);
    box.exec();
    return 1;
}

int runWindow(zumbrel::MidiBackend& midiOutput, zumbrel::QuitSignals& quitSignals,
              const zumbrel::CommonOptions& options) {
    std::filesystem::path dataFolder;
    try {
        dataFolder = zumbrel::findDataFolderOfThisProgram(options);
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error, quitSignals);
    }
    zumbrel::ZumbrelWindow window(midiOutput, dataFolder);
    try {
        window.load();
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error, quitSignals);
    }
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &window,
                     &zumbrel::ZumbrelWindow::sayByeBye);
    window.show();
    const int status = QApplication::exec();
    zumbrel::letMidiOutputFinish(midiOutput);
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    zumbrel::CommonOptions options;
    CLI::App commandLine{"Zumbrel: a sound toy of bouncing balls that play notes.", "zumbrel"};
    zumbrel::addCommonOptions(commandLine, options);
    if (const std::optional<int> status =
            zumbrel::parseCommandLine(commandLine, argc, argv, std::cout, std::cerr)) {
        return *status;
    }

    // The toolkit sees no arguments: the command line is the program's alone, and the
    // toolkit's own settings come from its environment variables.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    zumbrel::presentAsDesktopApplication();
    zumbrel::QuitSignals quitSignals;
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput = zumbrel::makeMidiOutput();
    return runWindow(*midiOutput, quitSignals, options);
}
