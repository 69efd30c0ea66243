#include "audio/synth_engine.h"
#include "base/replacing_file.h"
#include "link/link_session.h"
#include "music/midi_file_writer.h"
#include "music/session_recorder.h"
#include "music/tables.h"
#include "osc/osc_input.h"
#include "scene/autosave.h"
#include "scene/journal.h"
#include "session/clock_following.h"
#include "session/controller_input.h"
#include "session/link_timing.h"
#include "shells/launch/command_line.h"
#include "shells/window/control_options.h"
#include "shells/window/desktop_identity.h"
#include "shells/window/display_check.h"
#include "shells/window/link_options.h"
#include "shells/window/midi_output_factory.h"
#include "shells/window/quit_signals.h"
#include "shells/window/scene_files.h"
#include "shells/window/scene_options.h"
#include "shells/window/sound_options.h"
#include "shells/window/zumbrel_window.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>

#include <iostream>
#include <optional>

namespace {

constexpr int exitUsageError = 2;
using Clock = std::chrono::steady_clock;

// What one run of the window keeps, besides what it plays.
struct Launch {
    zumbrel::CommonOptions options;
    zumbrel::SceneOptions scenes;
    zumbrel::LinkOptions link;
    zumbrel::JournalWriter* journal = nullptr;
    std::optional<zumbrel::SceneState> startScene; // a file given or the autosave
    std::string startFile;
    std::optional<Clock::time_point> endedAt;     // set when the window has closed
    zumbrel::ClockInbox* followedClock = nullptr; // --follow-clock: what midi_in hears
    zumbrel::SoundOptions sound;
    zumbrel::ControlOptions control;
    // A MIDI controller: what midi_in hears of it, what control_out sends it, its bindings.
    zumbrel::MidiMessageInbox* controlIn = nullptr;
    zumbrel::MidiMessageInbox* controlOut = nullptr;
    zumbrel::ControllerBindings bindings;
    std::filesystem::path controllerFile;
    // --osc: what the network asks, and the notes played, told to subscribers.
    zumbrel::OscInbox* oscInbox = nullptr;
    zumbrel::OscReceiver* oscReceiver = nullptr;
    zumbrel::NoteTap* noteTap = nullptr;
};

// The controller's bindings, read before anything else starts; a file that cannot be used
// gives one line and no bindings at all.
void readControllerBindings(Launch& launch) {
    launch.controllerFile = launch.control.controllerFile.empty()
                                ? zumbrel::defaultControllerFile()
                                : std::filesystem::path(launch.control.controllerFile);
    if (launch.controllerFile.empty()) {
        return;
    }
    try {
        launch.bindings = zumbrel::readControllerFile(launch.controllerFile);
    } catch (const zumbrel::ControllerFileError& error) {
        std::cerr << "zumbrel: " << error.what()
                  << "; starting with no controller bindings (a binding learnt now replaces the "
                     "file)"
                  << std::endl;
    }
}

// Reads the scene the session starts from, a file from the command line or the autosave,
// before anything else starts. The exit status when the file cannot be used, which has been
// reported in one line.
std::optional<int> readStartScene(Launch& launch) {
    const zumbrel::SceneOptions& scenes = launch.scenes;
    std::filesystem::path file = scenes.sceneFile;
    if (scenes.resume) {
        file = zumbrel::autosaveFile();
        if (file.empty() || !std::filesystem::exists(file)) {
            std::cerr << "zumbrel: --resume: no session was autosaved"
                      << (file.empty() ? "" : " in " + file.string()) << "; starting a new one"
                      << std::endl;
            return std::nullopt;
        }
    }
    if (file.empty()) {
        return std::nullopt;
    }
    try {
        launch.startScene = zumbrel::readSceneFile(file, zumbrel::laidOutSceneGeometry());
        launch.startFile = file.string();
        return std::nullopt;
    } catch (const zumbrel::SceneFileError& error) {
        std::cerr << "zumbrel: " << error.what() << std::endl;
        return 1;
    }
}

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
int runWindow(zumbrel::MidiBackend& midiOutput, Launch& launch) {
    // Until start-up is over, SIGTERM and SIGINT end the process at once: nothing has sounded
    // yet, so there is nothing to silence.
    std::filesystem::path dataFolder;
    try {
        dataFolder = zumbrel::findDataFolderOfThisProgram(launch.options);
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error);
    }
    zumbrel::ZumbrelWindow window(midiOutput, dataFolder);
    window.session().setVoiceChannels(launch.options.voiceChannels);
    try {
        window.load();
    } catch (const zumbrel::DataFileError& error) {
        return reportDataFileError(error);
    }
    zumbrel::SceneFiles sceneFiles(window, zumbrel::autosaveFile());
    // One thing keeps the toy's time: a followed clock leaves no place for Link.
    std::optional<zumbrel::LinkTiming> linkTiming;
    if (launch.followedClock == nullptr) {
        linkTiming.emplace(window.session(), midiOutput, launch.link, zumbrel::LinkSession::maker(),
                           std::cerr);
        window.addKeyBinding({QKeySequence(Qt::CTRL | Qt::Key_L)},
                             QStringLiteral("Join or leave the tempo shared on the network (Link)"),
                             [&linkTiming] { linkTiming->setJoined(!linkTiming->joined()); });
    }
    if (launch.journal != nullptr) {
        window.session().startJournal(*launch.journal);
    }
    // Made after the window, so gone before it: it hands the ticks back as it goes.
    std::unique_ptr<zumbrel::ClockFollowing> following;
    if (launch.followedClock != nullptr) {
        following = std::make_unique<zumbrel::ClockFollowing>(
            *launch.followedClock, midiOutput, launch.sound.ticksPerBeat,
            launch.sound.audio == "auto", std::cerr);
        following->attach(window.session());
    }
    zumbrel::ControllerInput controller(*launch.controlIn, launch.controlOut, launch.bindings,
                                        launch.controllerFile, std::cerr);
    window.session().addInput(&controller);
    window.setControllerInput(&controller);
    window.answerDoorbell(launch.controlIn->doorbell());
    // Taken away again on every way out, before the controller goes.
    struct InputTaken {
        zumbrel::ZumbrelWindow& window;
        zumbrel::ControllerInput& controller;
        ~InputTaken() {
            window.setControllerInput(nullptr);
            window.session().removeInput(&controller);
        }
    } inputTaken{window, controller};
    std::optional<zumbrel::OscInput> osc;
    if (launch.oscInbox != nullptr) {
        osc.emplace(*launch.oscInbox, *launch.oscReceiver, launch.options.voiceChannels, std::cerr);
        window.session().addInput(&*osc);
        launch.noteTap->setListener(&*osc);
        window.answerDoorbell(launch.oscInbox->doorbell());
    }
    struct OscTaken {
        zumbrel::ZumbrelWindow& window;
        std::optional<zumbrel::OscInput>& osc;
        zumbrel::NoteTap* noteTap;
        ~OscTaken() {
            if (osc) {
                noteTap->setListener(nullptr);
                window.session().removeInput(&*osc);
            }
        }
    } oscTaken{window, osc, launch.noteTap};
    if (launch.startScene) {
        sceneFiles.openRead(*launch.startScene, QString::fromStdString(launch.startFile));
    }
    const zumbrel::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &zumbrel::QuitSignals::received, &window,
                     &zumbrel::ZumbrelWindow::sayByeBye);
    window.show();
    const int status = QApplication::exec();
    launch.endedAt = Clock::now();
    window.session().apply(zumbrel::Action::end(), *launch.endedAt);
    return status;
}

// Runs the window with every message also kept, and writes them out when the session has
// ended cleanly (every way out of the window comes back here). The file is created first, so
// that a folder that cannot be written is found before the window opens.
int runRecordedWindow(zumbrel::MidiBackend& midiOutput, Launch& launch,
                      const std::string& recordFile, Clock::time_point sessionStart) {
    zumbrel::ReplacingFile file(recordFile);
    if (const std::string error = file.open(); !error.empty()) {
        std::cerr << "zumbrel: --record: " << error << std::endl;
        return exitUsageError;
    }
    zumbrel::SessionRecorder recorder(midiOutput, Clock::now, sessionStart);
    const int status = runWindow(recorder, launch);
    if (status != 0) {
        return status;
    }
    std::string error;
    const std::string contents =
        zumbrel::encodeMidiFile(recorder.closedRecording(launch.endedAt), error);
    if (error.empty()) {
        error = file.commit(contents);
    }
    if (!error.empty()) {
        std::cerr << "zumbrel: --record: " << error << std::endl;
        return 1;
    }
    return 0;
}

// Runs the session, with its journal when one was asked for; the journal's times and the
// recording's count from the same moment.
int runSession(zumbrel::MidiBackend& midiOutput, Launch& launch, const std::string& recordFile) {
    const Clock::time_point sessionStart = Clock::now();
    std::optional<zumbrel::JournalWriter> journal;
    if (!launch.scenes.journalFile.empty()) {
        journal.emplace(launch.scenes.journalFile, sessionStart);
        if (const std::string error = journal->open(); !error.empty()) {
            std::cerr << "zumbrel: --journal: " << error << std::endl;
            return exitUsageError;
        }
        launch.journal = &*journal;
    }
    return recordFile.empty() ? runWindow(midiOutput, launch)
                              : runRecordedWindow(midiOutput, launch, recordFile, sessionStart);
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
    Launch launch;
    zumbrel::SoundOptions sound;
    CLI::App commandLine{"Zumbrel: a sound toy of bouncing balls that play notes.", "zumbrel"};
    zumbrel::addCommonOptions(commandLine, launch.options);
    zumbrel::addSceneOptions(commandLine, launch.scenes);
    zumbrel::addSoundOptions(commandLine, sound);
    zumbrel::addLinkOptions(commandLine, launch.link);
    zumbrel::addControlOptions(commandLine, launch.control);
    if (const std::optional<int> status =
            zumbrel::parseCommandLine(commandLine, argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    if (const std::string problem = zumbrel::soundOptionsProblem(sound); !problem.empty()) {
        std::cerr << "zumbrel: " << problem << std::endl;
        return exitUsageError;
    }
    launch.link.ticksPerBeat = sound.ticksPerBeat;
    if (sound.followClock && (launch.link.join || launch.link.startStop)) {
        std::cerr << "zumbrel: --follow-clock cannot be used with --link or --link-start-stop: "
                     "only one can keep the toy's time"
                  << std::endl;
        return exitUsageError;
    }
    if (const std::optional<int> status = checkSoundFont(sound.soundFont)) {
        return *status;
    }
    if (const std::optional<int> status = readStartScene(launch)) {
        return *status;
    }
    readControllerBindings(launch);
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
    zumbrel::ClockInbox clockInbox;
    sound.controllerGiven = !launch.control.controllerFile.empty();
    launch.sound = sound;
    launch.followedClock = sound.followClock ? &clockInbox : nullptr;
    zumbrel::MidiMessageInbox controlIn;
    zumbrel::MidiMessageInbox controlOut;
    launch.controlIn = &controlIn;
    launch.controlOut = &controlOut;
    const std::unique_ptr<zumbrel::MidiBackend> midiOutput =
        zumbrel::makeMidiOutput(sound, launch.followedClock, &controlIn, &controlOut);
    zumbrel::NoteTap noteTap(*midiOutput);
    zumbrel::OscInbox oscInbox;
    std::optional<zumbrel::OscReceiver> oscReceiver;
    if (launch.control.oscPort) {
        oscReceiver.emplace(oscInbox, std::cerr);
        if (const std::string error =
                oscReceiver->listen(launch.control.oscHost, *launch.control.oscPort);
            !error.empty()) {
            std::cerr << "zumbrel: " << error << std::endl;
            return exitUsageError;
        }
        launch.oscInbox = &oscInbox;
        launch.oscReceiver = &*oscReceiver;
        launch.noteTap = &noteTap;
    }
    const int status = runSession(noteTap, launch, sound.recordFile);
    zumbrel::letMidiOutputFinish(*midiOutput);
    return status;
}
