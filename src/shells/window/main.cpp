#include "music/tables.h"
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
    const int status = QApplication::exec();
    zumbrel::letMidiOutputFinish(midiOutput);
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    zumbrel::QuitSignals quitSignals;
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput = zumbrel::makeMidiOutput();
    return runWindow(*midiOutput, quitSignals);
}
