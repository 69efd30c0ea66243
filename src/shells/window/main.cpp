#include "music/tables.h"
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

int runWindow(zumbrel::MidiBackend& midiOutput) {
    zumbrel::ZumbrelWindow window(midiOutput);
    // Until start-up is over, SIGTERM and SIGINT end the process at once: nothing has sounded
    // yet, so there is nothing to silence.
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
    if (!zumbrel::displayAvailable()) {
        std::cerr << zumbrel::noDisplayMessage << std::endl;
        return 1;
    }
    zumbrel::reportUnreachableDisplay();
    QApplication application(argc, argv);
    zumbrel::endDisplayWatch();
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput = zumbrel::makeMidiOutput();
    return runWindow(*midiOutput);
}
