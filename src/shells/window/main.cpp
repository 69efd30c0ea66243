#include "music/tables.h"
#include "shells/launch/command_line.h"
#include "shells/window/desktop_identity.h"
#include "shells/window/display_check.h"
#include "shells/window/midi_output_factory.h"
#include "shells/window/quit_signals.h"
#include "shells/window/zumbrel_window.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace {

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
    const int status = QApplication::exec();
    zumbrel::letMidiOutputFinish(midiOutput);
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    zumbrel::endAtOnceOnQuitSignals();
    zumbrel::CommonOptions options;
    CLI::App commandLine{"Zumbrel: a sound toy of bouncing balls that play notes.", "zumbrel"};
    zumbrel::addCommonOptions(commandLine, options);
    if (const std::optional<int> status =
            zumbrel::parseCommandLine(commandLine, argc, argv, std::cout, std::cerr)) {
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
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput = zumbrel::makeMidiOutput();
    return runWindow(*midiOutput, options);
}
